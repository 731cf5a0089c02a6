"""The six example problems: kvam.minimize with the method of each example's
answer file reaches the known optimum as SciPy's SLSQP does from the same
start; the problem file gives exactly what `kvam solve --json` gives, and the
same problem written as Python functions the same result within 1e-9."""

import numpy as np
import pytest
import scipy.optimize

import kvam
from conftest import EXAMPLES, max_violation, number, problem_path, solve_json


def start_of(ex):
    return ex["x0"] if ex["start"] == "half" else None


def solve_args(ex):
    args = ["--method", ex["method"]]
    for k, v in ex["options"].items():
        args += ["--set", f"{k}={v!r}" if isinstance(v, float) else f"{k}={v}"]
    if ex["start"] == "half":
        args += ["--start", ",".join(repr(float(v)) for v in ex["x0"])]
    return args


def test_each_example_reaches_its_optimum_as_slsqp_does(example):
    name, ex = example
    f_star = ex["f"]
    tol = 1e-4 * max(1.0, abs(f_star))
    r = kvam.minimize(ex["fun"], ex["x0"], method=ex["method"], bounds=ex["bounds"],
                      constraints=ex["constraints"], options=ex["options"])
    assert abs(r.fun - f_star) <= tol, (name, r.fun, r.stop)
    assert max_violation(ex, r.x) <= 1e-6
    assert r.maxcv <= 1e-6

    # SLSQP from the same start; from HS071's (0.5, 0.5, 0.5, 0.5), which
    # lies outside the bounds, it stops at f = 4 ("positive directional
    # derivative for linesearch"), so there from the problem's own start.
    x0 = ex.get("slsqp_x0", ex["x0"])
    s = scipy.optimize.minimize(ex["fun"], np.asarray(x0, dtype=float), method="SLSQP",
                                bounds=ex["bounds"], constraints=ex["constraints"],
                                options={"ftol": 1e-12, "maxiter": 1000})
    assert abs(s.fun - f_star) <= tol, (name, "SLSQP", s.fun)
    assert max_violation(ex, s.x) <= 1e-6


def test_the_problem_file_gives_what_kvam_solve_gives_bit_for_bit(example):
    name, ex = example
    status, j = solve_json(problem_path(name), *solve_args(ex))
    r = kvam.minimize(problem=problem_path(name), x0=start_of(ex), method=ex["method"], options=ex["options"])
    assert status == (0 if r.success else 4)
    assert r.x.tolist() == [number(v) for v in j["x"]]
    assert r.fun == number(j["objective"])
    assert r.constraints.tolist() == [number(v) for v in j["constraints"]]
    assert r.maxcv == number(j["max_violation"])
    for key in ("stop", "feasible", "success", "iterations", "stages", "evaluations", "objective_requests",
                "objective_evaluations", "constraint_evaluations", "derivative_evaluations", "parameters"):
        assert r[key] == j[key], key


def test_the_same_problem_as_python_functions_agrees_within_1e_9(example):
    name, ex = example
    f = kvam.minimize(problem=problem_path(name), x0=start_of(ex), method=ex["method"], options=ex["options"])
    p = kvam.minimize(ex["fun"], ex["x0"], method=ex["method"], bounds=ex["bounds"],
                      constraints=ex["constraints"], options=ex["options"])
    assert p.stop == f.stop
    assert p.fun == pytest.approx(f.fun, rel=1e-9, abs=1e-12)
    assert p.x == pytest.approx(f.x, rel=1e-9, abs=1e-12)


def test_hs071_from_the_command_line():
    ex = EXAMPLES["hs071"]
    status, j = solve_json(problem_path("hs071"), *solve_args(ex))
    assert status == 0
    assert abs(number(j["objective"]) - 17.0140173) <= 1e-4
    assert j["feasible"] and number(j["max_violation"]) <= 1e-6
