"""kvam.minimize and kvam.solve_all: their arguments in SciPy's conventions,
the refusals naming the argument, exceptions that reach the caller, the
callback, Ctrl-C, and calls from several threads at once."""

import math
import os
import signal
import subprocess
import sys
import threading

import numpy as np
import pytest
import scipy.optimize

import kvam
from conftest import problem_path


def rosenbrock(x):
    return (1 - x[0]) ** 2 + 100 * (x[1] - x[0] ** 2) ** 2


DISK = {"type": "ineq", "fun": lambda x: 2 - x @ x}


def test_rosenbrock_in_a_disk():
    r = kvam.minimize(rosenbrock, [-1.2, 1], constraints=[DISK], options={"conver": 1e-10})
    assert isinstance(r, scipy.optimize.OptimizeResult)
    assert r.success and r.status == 0 and r.maxcv <= 1e-6
    assert r.fun == pytest.approx(0, abs=1e-6)
    assert r.x == pytest.approx([1, 1], abs=1e-3)
    assert r.nfev > 0 and r.nit > 0 and r.stop and r.message


def test_methods_lists_every_id_with_the_problems_it_takes():
    ms = kvam.methods()
    ids = [m["id"] for m in ms]
    assert "flexible-tolerance" in ids and "penalty/dfp" in ids and "powell" in ids
    assert len(set(ids)) == len(ids)
    for m in ms:
        assert set(m) >= {"id", "name", "general", "unconstrained", "equalities", "needs_box"}
    population = ms[ids.index("population")]
    assert population["general"] and population["needs_box"] and not population["equalities"]


def test_bounds_as_pairs_with_none_and_as_scipy_bounds_are_the_same():
    fun = lambda x: (x[0] - 3) ** 2 + (x[1] + 3) ** 2
    a = kvam.minimize(fun, [0, 0], bounds=[(None, 1), (-1, None)])
    b = kvam.minimize(fun, [0, 0], bounds=scipy.optimize.Bounds([-np.inf, -1], [1, np.inf]))
    assert a.x.tolist() == b.x.tolist() and a.fun == b.fun
    assert a.x == pytest.approx([1, -1], abs=1e-4)


def test_a_vector_constraint_is_as_many_scalar_ones():
    fun = lambda x: -x[0] - x[1]
    one = kvam.minimize(fun, [0, 0], constraints={"type": "ineq", "fun": lambda x: np.array([1 - x[0], 1 - x[1]])})
    two = kvam.minimize(fun, [0, 0], constraints=[{"type": "ineq", "fun": lambda x: 1 - x[0]},
                                                  {"type": "ineq", "fun": lambda x: 1 - x[1]}])
    assert one.x.tolist() == two.x.tolist()
    assert one.fun == pytest.approx(-2, abs=1e-4)


BAD = [
    (dict(x0=[[0, 0]]), "x0"),
    (dict(x0=[]), "x0"),
    (dict(x0=[0, math.nan]), "x0[1]"),
    (dict(x0=[0, math.inf]), "x0[1]"),
    (dict(x0=["a", 1]), "x0"),
    (dict(x0=[0.0] * 51), "at most 50"),
    (dict(bounds=[(0, 1)]), "bounds"),
    (dict(bounds=[(2, 1), (0, 1)]), "bounds[0]"),
    (dict(bounds=[(0, 1), (0, "x")]), "x[1]"),
    (dict(bounds=[(0, 1), 5]), "bounds[1]"),
    (dict(bounds=scipy.optimize.Bounds([0, 0, 0], [1, 1, 1])), "bounds"),
    (dict(constraints=[{"type": "le", "fun": lambda x: x[0]}]), "constraints[0]['type']"),
    (dict(constraints=[{"type": "eq"}]), "constraints[0]['fun']"),
    (dict(constraints=[DISK, 3]), "constraints[1]"),
    (dict(constraints=[{"type": "ineq", "fun": lambda x: np.ones((2, 2))}]), "constraints[0]['fun']"),
    (dict(constraints=[{"type": "ineq", "fun": lambda x: np.ones(101)}]), "at most 100"),
    (dict(options={"no-such-parameter": 1}), "no-such-parameter"),
    (dict(options={"max-evaluations": -1}), "max-evaluations"),
    (dict(options={"max-seconds": -1}), "max-seconds"),
    (dict(method="no-such-method"), "no-such-method"),
    (dict(fun=None), "fun"),
]


@pytest.mark.parametrize("change, says", BAD)
def test_wrong_arguments_are_value_errors_naming_the_argument(change, says):
    args = dict(fun=rosenbrock, x0=[0, 0])
    args.update(change)
    with pytest.raises(ValueError, match=".*".join(map(lambda s: s.replace("[", r"\[").replace("]", r"\]"), [says]))):
        kvam.minimize(**args)


def test_a_wrong_shape_returned_by_fun_is_a_value_error_naming_fun():
    with pytest.raises(ValueError, match="fun"):
        kvam.minimize(lambda x: x, [1.0, 2.0])
    with pytest.raises(ValueError, match=r"constraints\[0\]"):
        kvam.minimize(rosenbrock, [0, 0], constraints={"type": "ineq", "fun": lambda x: np.ones(1 + (x[0] != 0))})


class Marked(Exception):
    pass


@pytest.mark.parametrize("where", ["fun", "constraint", "callback"])
def test_an_exception_raised_in_a_python_function_reaches_the_caller(where):
    raised = Marked("from " + where)
    calls = {"n": 0}

    def fun(x):
        calls["n"] += 1
        if where == "fun" and calls["n"] == 5:
            raise raised
        return rosenbrock(x)

    def g(x):
        if where == "constraint" and calls["n"] >= 5:
            raise raised
        return 2 - x @ x

    def callback(r):
        if where == "callback":
            raise raised

    with pytest.raises(Marked) as e:
        kvam.minimize(fun, [-1.2, 1], constraints={"type": "ineq", "fun": g}, callback=callback)
    assert e.value is raised
    stopped_at = calls["n"]
    assert stopped_at < 50  # the run ended at once, nothing more was called


def test_the_callback_sees_each_iteration_and_true_ends_the_run():
    seen = []

    def callback(intermediate_result):
        seen.append(intermediate_result)

    whole = kvam.minimize(rosenbrock, [-1.2, 1], method="penalty/dfp", constraints=[DISK], callback=callback)
    # Once per iteration of each penalty stage: the counts start again at 0
    # in every stage and the requests only grow.
    assert len(seen) > whole.stages
    assert sum(1 for r in seen if r.nit == 0) >= whole.stages
    assert all(a.nfev < b.nfev for a, b in zip(seen, seen[1:]))
    assert all(isinstance(r.fun, float) and r.x.shape == (2,) for r in seen)
    assert len(seen) < whole.nfev / 3

    calls = []

    def stop_at_third(intermediate_result):
        calls.append(intermediate_result.nfev)
        return len(calls) == 3

    r = kvam.minimize(rosenbrock, [-1.2, 1], method="penalty/dfp", constraints=[DISK], callback=stop_at_third)
    assert len(calls) == 3
    assert r.stop == "cancelled" and not r.success and r.status == 3
    assert r.objective_requests <= calls[-1] + 1


def test_ctrl_c_ends_the_run_with_keyboard_interrupt():
    # A long run of a problem file (no Python function is called): the
    # interrupt comes from another thread after 0.3 s.
    timer = threading.Timer(0.3, lambda: os.kill(os.getpid(), signal.SIGINT))
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            kvam.minimize(problem=problem_path("ackley2"), method="gradient-random",
                          options={"trials": 10 ** 9, "max-seconds": 60})
    finally:
        timer.cancel()


def test_ctrl_c_ends_every_run_of_solve_all():
    timer = threading.Timer(0.3, lambda: os.kill(os.getpid(), signal.SIGINT))
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            kvam.solve_all(problem=problem_path("ackley2"), options={"trials": 10 ** 9, "max-seconds": 60}, jobs=4)
    finally:
        timer.cancel()


def test_several_threads_at_once_get_what_one_after_another_gets():
    jobs = [dict(fun=rosenbrock, x0=[-1.2, 1], constraints=[DISK]),
            dict(problem=problem_path("hs071"), method="penalty/dfp"),
            dict(problem=problem_path("booth")),
            dict(fun=lambda x: (x[0] - 1) ** 2 + (x[1] - 2) ** 4, x0=[0, 0], method="powell")] * 3
    alone = [kvam.minimize(**j) for j in jobs]
    together = [None] * len(jobs)

    def work(i):
        together[i] = kvam.minimize(**jobs[i])

    threads = [threading.Thread(target=work, args=(i,)) for i in range(len(jobs))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for a, b in zip(alone, together):
        assert a.x.tolist() == b.x.tolist() and a.fun == b.fun and a.nfev == b.nfev


def test_solve_all_runs_every_method_that_takes_the_problem_best_first():
    rs = kvam.solve_all(rosenbrock, [-1.2, 1], bounds=[(-2, 2), (-2, 2)], constraints=[DISK], jobs=4)
    ids = [r.method for r in rs]
    # The box and no equalities: the population search is among them.
    assert "flexible-tolerance" in ids and "gradient-random" in ids and "population" in ids
    assert len(set(ids)) == len(ids)
    key = [(not r.feasible, r.fun, r.evaluations) for r in rs]
    assert key == sorted(key)
    one = kvam.solve_all(rosenbrock, [-1.2, 1], bounds=[(-2, 2), (-2, 2)], constraints=[DISK], jobs=1)
    assert [(r.method, r.x.tolist(), r.fun) for r in one] == [(r.method, r.x.tolist(), r.fun) for r in rs]


def test_without_scipy_the_result_is_a_plain_attribute_dict():
    code = ("import sys; sys.modules['scipy'] = None\n"
            "import kvam\n"
            "r = kvam.minimize(lambda x: (x[0] - 2) ** 2, [0.0], method='powell')\n"
            "assert type(r).__name__ == 'OptimizeResult' and isinstance(r, dict)\n"
            "print(r.fun < 1e-8, r['x'][0] == r.x[0])\n")
    p = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, env=os.environ)
    assert p.returncode == 0, p.stderr
    assert p.stdout.split() == ["True", "True"]
