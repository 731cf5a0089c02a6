"""Shared set-up of the Python module's tests: the built program, the
examples, and the six example problems as Python functions."""

import json
import math
import os
import subprocess

import numpy as np
import pytest

SOURCE = os.environ.get("KVAM_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
BINARY = os.environ.get("KVAM_BINARY", os.path.join(SOURCE, "build", "release", "kvam"))
PROBLEMS = os.path.join(SOURCE, "examples", "problems")


def problem_path(name):
    return os.path.join(PROBLEMS, name + ".problem")


def solve_json(problem, *args, cwd=None):
    """`kvam solve PROBLEM ARGS --json -`: (exit status, the result)."""
    p = subprocess.run([BINARY, "solve", problem, *args, "--json", "-"], capture_output=True, text=True,
                       cwd=cwd, timeout=120)
    assert p.stdout, p.stderr
    return p.returncode, json.loads(p.stdout, parse_constant=None)


def number(v):
    """A JSON number, or one of the strings "inf", "-inf", "nan"."""
    return float(v) if isinstance(v, str) else v


# The six example problems as Python functions, with the method and the
# settings of each example's answer file (examples/problems/*.answers) in the
# names of `kvam solve --set`, and the start the answer file chooses.
def _hs071():
    return dict(fun=lambda x: x[0] * x[3] * (x[0] + x[1] + x[2]) + x[2],
                bounds=[(1, 5)] * 4,
                constraints=[{"type": "ineq", "fun": lambda x: x[0] * x[1] * x[2] * x[3] - 25},
                             {"type": "eq", "fun": lambda x: x @ x - 40}],
                x0=[0.5] * 4, slsqp_x0=[1, 5, 5, 1], f=17.0140173)


EXAMPLES = {
    "hs071": dict(
        method="penalty/dfp",
        options={"size": 0.4, "conver": 1e-12, "step-mode": "standard", "derivative-accuracy": 1000,
                 "line-search": "scaled", "penalty-coefficient": 1, "penalty-stages": 10},
        start="half", **_hs071()),
    "hs028": dict(
        method="penalty/powell",
        options={"size": 0.1, "conver": 1e-12, "step-mode": "standard", "line-search": "scaled",
                 "penalty-coefficient": 1, "penalty-stages": 40},
        start="problem",
        fun=lambda x: (x[0] + x[1]) ** 2 + (x[1] + x[2]) ** 2,
        bounds=None,
        constraints=[{"type": "eq", "fun": lambda x: x[0] + 2 * x[1] + 3 * x[2] - 1}],
        x0=[-4, 1, 1], f=0.0),
    "rosenbrock_disk": dict(
        method="flexible-tolerance", options={"size": 1.0, "conver": 1e-10}, start="problem",
        fun=lambda x: (1 - x[0]) ** 2 + 100 * (x[1] - x[0] ** 2) ** 2,
        bounds=None,
        constraints=[{"type": "ineq", "fun": lambda x: 2 - x[0] ** 2 - x[1] ** 2}],
        x0=[-1.2, 1], f=0.0),
    "booth": dict(
        method="flexible-tolerance", options={"size": 1.0, "conver": 1e-10}, start="problem",
        fun=lambda x: (x[0] + 2 * x[1] - 7) ** 2 + (2 * x[0] + x[1] - 5) ** 2,
        bounds=[(-10, 10)] * 2, constraints=(), x0=[0, 0], f=0.0),
    "ackley2": dict(
        method="flexible-tolerance", options={"size": 1.0, "conver": 1e-6}, start="problem",
        fun=lambda x: (-20 * math.exp(-(0.2 * math.sqrt(1 / 2) * (x[0] ** 2 + x[1] ** 2)))
                       - math.exp((math.cos(2 * 3.141593 * x[0]) + math.cos(2 * 3.141593 * x[1])) / 2)
                       + 20 + 2.718282),
        bounds=[(-30, 30)] * 2, constraints=(), x0=[1, 1], f=1.7154096e-07),
    "trid10": dict(
        method="powell", options={"step-mode": "standard", "line-search": "scaled"}, start="half",
        fun=lambda x: float(np.sum((x - 1) ** 2) - np.sum(x[1:] * x[:-1])),
        bounds=None, constraints=(), x0=[0.5] * 10, f=-210.0),
}


@pytest.fixture(params=sorted(EXAMPLES))
def example(request):
    return request.param, EXAMPLES[request.param]


def max_violation(ex, x):
    """The largest violation of an example's constraints and bounds at x."""
    v = 0.0
    for c in ex["constraints"]:
        g = np.atleast_1d(c["fun"](np.asarray(x, dtype=float)))
        v = max(v, float(np.max(-g)) if c["type"] == "ineq" else float(np.max(np.abs(g))))
    for xi, (lo, hi) in zip(x, ex["bounds"] or []):
        v = max(v, lo - xi, xi - hi)
    return v
