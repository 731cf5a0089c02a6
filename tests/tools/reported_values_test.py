"""Every method on every example problem (and on a problem where a report once
mixed two points): the value a run's final summary reports and the point it
prints under it belong together.  Some request of the run's trace lies at the
printed point (to the printed digits) and has the printed value there (to the
printed digits): the objective, or for the penalty method, whose summary gives
its penalized criterion, the objective of its "pure value" line where the
point violates the constraints.  Runs as tools/compare-methods runs them.
Arguments: the source folder and the built kvam."""

import argparse
import glob
import os
import re
import shutil
import sys
import tempfile

root, kvam = sys.argv[1], os.path.abspath(sys.argv[2])
sys.path.insert(0, os.path.join(root, "tools"))
import compare_methods as cm  # noqa: E402

failures = []


def number(text):
    """A number as the reports print it: D for E, and an exponent beyond 99
    written without its letter (0.1-319)."""
    t = text.replace("D", "E")
    t = re.sub(r"(\d)([+-]\d{3})$", r"\1E\2", t)
    return float(t)


def digits(text):
    """Significant digits of a printed 0.ddd...E+xx number."""
    m = re.search(r"0\.(\d+)", text)
    return len(m.group(1)) if m else 15


def same(value, printed):
    """Whether `value` rounds to the printed number, to its digits."""
    try:
        p = number(printed)
    except ValueError:
        return printed.strip().lower().lstrip("+") in (str(value).lower(), "infinity", "nan") and (
            value != value or abs(value) == float("inf"))
    if value != value:
        return p != p
    d = digits(printed)
    return float(f"{value:.{d - 1}e}") == float(f"{p:.{d - 1}e}")


def summary(path):
    """The last reported value and the printed point under it, as texts; the
    last "pure value" of the penalty method."""
    with open(path, "rb") as f:
        raw = cm.cp866(f.read())
    text = raw.translate(cm.LOOKALIKE)
    lines, rlines = text.splitlines(), raw.splitlines()
    at = None
    for i, l in enumerate(lines):
        if "ЗНАЧЕНИЕ ФУНКЦИИ КАЧЕСТВА" in l:
            at = i
    if at is None:
        return None, None, None
    value = rlines[at].split()[-1]
    point = []
    for l in rlines[at + 2:]:
        words = l.split()
        if not words:
            break
        try:
            [number(w) for w in words]
        except ValueError:
            break
        point.extend(words)
    pure = [r.split()[-1] for l, r in zip(lines, rlines) if "ЧИСТОЕ ЗНАЧЕНИЕ КРИТЕРИЯ КАЧЕСТВА" in l]
    return value, point, pure[-1] if pure else None


def check_run(problem, method, startup, work):
    res = cm.run_method(kvam, problem, method, startup, work, 120)
    label = f"{os.path.basename(problem)}: {method.name}"
    if res.get("status") != 0:
        failures.append(f"{label}: {res.get('note')}")
        return
    value, point, pure = summary(os.path.join(work, "rep.txt"))
    if value is None or not point:
        failures.append(f"{label}: no summary")
        return
    _, rows = cm.read_rows(os.path.join(work, "trace.csv"))
    n = len(point)
    at_point = [r for r in rows if all(same(float(r[6 + i]), point[i]) for i in range(n))]
    if not at_point:
        failures.append(f"{label}: no request at the reported point ({', '.join(point)})")
        return
    ok = False
    for r in at_point:
        f = float(r[4])
        violated = r[5] not in ("", "0") and float(r[5]) > 0.0
        if method.name.startswith("penalty/") and violated:
            ok = ok or (pure is not None and same(f, pure))
        else:
            ok = ok or same(f, value)
    if not ok:
        failures.append(f"{label}: reported {value} at ({', '.join(point)}), traced there "
                        + ", ".join(r[4] for r in at_point))


defaults = argparse.Namespace(size=1.0, conver=1e-8, pred=1000.0, coefficient=1.0, stages=10,
                              switch=0.2, trials=2000)
problems = sorted(glob.glob(os.path.join(root, "examples", "problems", "*.problem")))
# The method of gradients with the projective Newton base once reported the
# objective of one point beside the coordinates of two others here.
problems.append(os.path.join(root, "tests", "tools", "data", "mixed_point.problem"))
only = {problems[-1]: "method of gradients/projective Newton"}
tmp = tempfile.mkdtemp(prefix="kvam-reported-values-")
try:
    for k, problem in enumerate(problems):
        probe_dir = os.path.join(tmp, f"probe{k}")
        os.makedirs(probe_dir)
        name, n, neq, nineq, nfunc = cm.probe(kvam, problem, probe_dir)
        general = neq + nineq > 0
        boxed = nineq - nfunc == 2 * n
        startup = ["1", "2", "1", f"{n} {neq} {nineq} {nfunc}", "0"] if general else \
            ["1", "2", "2", "1", f"{n}", "0"]
        for i, m in enumerate(cm.methods_for(general, neq, boxed, defaults)):
            if problem in only and m.name != only[problem]:
                continue
            check_run(problem, m, startup, os.path.join(tmp, f"{k}-{i:02d}"))
finally:
    shutil.rmtree(tmp, ignore_errors=True)

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
