"""Every method on every example problem (and on a problem where a report once
mixed two points): the value a run's final summary reports and the point it
prints under it belong together.  Some request of the run's trace lies at the
printed point (to the printed digits) and has the printed value there (to the
printed digits): the objective, or for the penalty method, whose summary gives
its penalized criterion, the objective of its "pure value" line where the
point violates the constraints.  Runs as tools/compare-methods runs them.
Arguments: the source folder and the built kvam."""

import argparse
import csv
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import types

root, kvam = sys.argv[1], os.path.abspath(sys.argv[2])

# ---- the dialogue runs of the methods, as tools/compare-methods made them ----
LOOKALIKE = str.maketrans("ABCEHKMOPTXY", "АВСЕНКМОРТХУ")


VM_NAMES = {1: "Broyden", 2: "projective Newton", 3: "Pearson 2", 4: "Pearson 3",
            5: "Davidon-Fletcher-Powell", 6: "steepest descent"}


class Failure(Exception):
    pass


class Method:
    """One run: its name (as the trace names it), the answer file's lines and
    the answers the method reads on the console."""

    def __init__(self, name, answers, console=()):
        self.name = name
        self.answers = list(answers)
        self.console = list(console)


def methods_for(general, neq, boxed, p):
    """Every method and base of the dialogue that suits the problem, with the
    documented parameters of tools/compare-methods --help."""
    acc = f"{p.size:g} {p.conver:g}"
    pred = f"{p.pred:g}"
    m = []
    # Answers of the gradient-random search's own questions: trials and the two
    # print steps; bounds set by the program; minimize, scale rule 3, no
    # gradient component; all coordinates at once; difficulty level 1.
    grs = [f"{p.trials} {p.trials} {p.trials}", "1", "1 3 0 0", "1", "1"]
    if general:
        m.append(Method("flexible tolerance", [acc, 1, 0, 2, 4]))
        # No equalities (the method refuses them) and a finite box (its trials
        # are drawn inside the bounds).  The feasible-start search is on.
        if neq == 0 and boxed:
            m.append(Method("gradient-random search", [acc, 2, 0, 2, 4], ["1"] + grs))
        stages = f"{p.coefficient:g} {p.stages}"
        for vm in range(1, 7):
            m.append(Method(f"penalty/{VM_NAMES[vm]}", [acc, 3, 0, 1, vm, 1, pred, 1, 2, stages, 4]))
        m.append(Method("penalty/Powell without extrapolation", [acc, 3, 0, 2, 1, 1, 2, stages, 4]))
        m.append(Method("penalty/Fletcher-Reeves", [acc, 3, 0, 3, 1, pred, 1, 2, stages, 4]))
        m.append(Method("penalty/Goldstein-Price", [acc, 3, 0, 4, 1, pred, 1, 2, stages, 4]))
        for vm in range(1, 7):
            m.append(Method(f"method of gradients/{VM_NAMES[vm]}",
                            [acc, 4, 0, vm, 1, pred, 2, f"{p.switch:g}", 4]))
    else:
        m.append(Method("flexible tolerance", [1, 2, 4]))
        if boxed:
            m.append(Method("gradient-random search", [2, 2, 4, grs[0]], grs[1:]))
        for mode, name in ((1, "without"), (2, "with")):
            m.append(Method(f"Powell {name} extrapolation", [3, 1, 1, 2, mode, 4]))
        for vm in range(1, 7):
            m.append(Method(VM_NAMES[vm], [4, vm, 1, pred, 1, 2, 4]))
        m.append(Method("Fletcher-Reeves", [5, 1, pred, 1, 2, 4]))
        m.append(Method("Goldstein-Price", [6, 1, pred, 1, 2, 4]))
    return m


def cp866(data):
    return data.decode("cp866", errors="replace")


def probe(kvam, problem, work):
    """The problem's name and sizes, as the program announces them."""
    r = subprocess.run([kvam, "--problem", problem], input=b"", cwd=work,
                       capture_output=True, timeout=60)
    out = cp866(r.stdout)
    m = re.search(r"ЗАДАЧА (.*) \(.*\): РАЗМЕРНОСТЬ - (\d+),(\d+),(\d+),(\d+)", out)
    if not m:
        err = r.stderr.decode("utf-8", errors="replace").strip()
        raise Failure(err or f"kvam did not load {problem}")
    n, neq, nineq, nfunc = (int(m.group(i)) for i in range(2, 6))
    return m.group(1), n, neq, nineq, nfunc


def read_rows(path):
    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    return rows[0], rows[1:]


def run_method(kvam, problem, method, startup, work, timeout):
    """One run in batch mode: the report into rep.txt, the answers from
    ans.txt, the method's console answers, then finish; traced."""
    os.makedirs(work)
    with open(os.path.join(work, "ans.txt"), "w", newline="\r\n") as f:
        for a in method.answers:
            f.write(f"{a}\n")
    lines = startup + ["0", "2", "rep.txt", "1", "ans.txt"] + method.console + ["0"]
    try:
        r = subprocess.run([kvam, "--problem", problem, "--trace", "trace.csv"],
                           input=("\n".join(lines) + "\n").encode(), cwd=work,
                           capture_output=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return {"status": None, "note": f"gave no result within {timeout:g} s"}
    return {"status": r.returncode, "note": f"kvam ended with status {r.returncode}"}


cm = types.SimpleNamespace(LOOKALIKE=LOOKALIKE, methods_for=methods_for, cp866=cp866, probe=probe,
                           read_rows=read_rows, run_method=run_method)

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
