"""The cost of one evaluation of a Python objective through kvam.minimize,
above the callable itself.

Three timings of the same objective (Booth's function on its box, numpy
arrays in), each the best of REPEAT:
  loop    a Python loop calling the callable N times
  module  kvam.minimize of the callable: the gradient-random search ended
          after N objective requests
  file    the same run of the same problem as a problem file (the engine's own
          work per request, no Python)
The cost of the module per evaluation is (module - file) / N - loop / N.

    make bench-build && PYTHONPATH=build/release/python /usr/bin/python3 bench/python_call.py
"""

import os
import sys
import time

import numpy as np

import kvam

N = int(os.environ.get("N", "200000"))
REPEAT = int(os.environ.get("REPEAT", "5"))
root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
booth_file = os.path.join(root, "examples", "problems", "booth.problem")


def booth(x):
    return (x[0] + 2 * x[1] - 7) ** 2 + (2 * x[0] + x[1] - 5) ** 2


options = {"trials": 10 ** 9, "max-evaluations": N}


def best(f):
    """The least time of REPEAT calls, per evaluation (the loop: per call)."""
    times = []
    for _ in range(REPEAT):
        t0 = time.perf_counter()
        count = f()
        times.append((time.perf_counter() - t0) / count)
    return min(times)


def loop():
    x = np.array([0.0, 0.0])
    for _ in range(N):
        booth(x)
    return N


def module():
    r = kvam.minimize(booth, [0, 0], method="gradient-random", bounds=[(-10, 10)] * 2, options=options)
    assert r.stop == "max-evaluations" and r.nfev >= N, (r.stop, r.nfev)
    return r.nfev


def from_file():
    r = kvam.minimize(problem=booth_file, method="gradient-random", options=options)
    assert r.stop == "max-evaluations" and r.nfev >= N
    return r.nfev


t_loop, t_module, t_file = best(loop), best(module), best(from_file)
per = lambda t: t * 1e6
print(f"N = {N}, best of {REPEAT}")
print(f"loop    {per(t_loop):8.3f} us per call")
print(f"module  {per(t_module):8.3f} us per evaluation")
print(f"file    {per(t_file):8.3f} us per evaluation (the engine alone)")
print(f"module cost above the callable: {per(t_module - t_file - t_loop):.3f} us per evaluation")
sys.exit(0)
