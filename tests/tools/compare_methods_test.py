"""tools/compare-methods on an example problem: one table row per method run,
each row what that run alone gives (its report's count, its trace's rows and
result), and a run repeated by hand from its kept folder gives the same
report and trace.  Arguments: the source folder and the built kvam."""

import csv
import os
import re
import shutil
import subprocess
import sys
import tempfile

root, kvam = sys.argv[1], sys.argv[2]
tool = os.path.join(root, "tools", "compare-methods")
problem = os.path.join(root, "examples", "problems", "booth.problem")
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


tmp = tempfile.mkdtemp(prefix="kvam-compare-test-")
try:
    keep = os.path.join(tmp, "keep")
    plot = os.path.join(tmp, "plot.png")
    r = subprocess.run([tool, "--problem", problem, "--kvam", kvam, "--keep", keep, "-o", plot],
                       capture_output=True, text=True, timeout=600)
    check(r.returncode == 0, f"status {r.returncode}: {r.stderr}")
    lines = r.stdout.splitlines()
    head = next(i for i, l in enumerate(lines) if l.startswith("method "))
    columns = lines[head].split()
    rows = []
    for l in lines[head + 2:]:
        if not l.strip():
            break
        rows.append(l)
    runs = sorted(d for d in os.listdir(keep) if d.isdigit())
    check(len(rows) == len(runs) and len(runs) >= 10, f"{len(rows)} rows, {len(runs)} runs")
    # Booth has bounds only: the general problem's methods, the
    # gradient-random search among them.
    names = [re.split(r"\s{2,}", l)[0] for l in rows]
    for want in ("flexible tolerance", "gradient-random search", "penalty/Davidon-Fletcher-Powell",
                 "penalty/Powell without extrapolation", "method of gradients/steepest descent"):
        check(want in names, f"no row {want}")
    for line, run in zip(rows, runs):
        d = os.path.join(keep, run)
        cells = re.split(r"\s{2,}", line.strip())
        with open(os.path.join(d, "trace.csv"), newline="") as f:
            trace = list(csv.reader(f))[1:]
        check(trace and trace[0][1] == cells[0], f"{run}: trace method {trace[0][1] if trace else None}")
        with open(os.path.join(d, "rep.txt"), "rb") as f:
            report = f.read().decode("cp866")
        counts = re.findall(r"ЧИ[CС]Л[OО] [BВ]ЫЧИСЛЕННЫХ ФУНКЦИЙ[^-=\n]*-\s*(\d+)", report)
        got = dict(zip(columns[1:], cells[1:]))
        check(counts and got["evaluations"] == counts[-1], f"{run}: evaluations {got['evaluations']} vs {counts}")
        check(got["requests"] == str(len(trace)), f"{run}: requests {got['requests']} vs {len(trace)}")
        values = {float(t[4]) for t in trace}
        check(any(abs(float(got["objective"]) - v) <= 1e-9 * max(1.0, abs(v)) for v in values),
              f"{run}: objective {got['objective']} is no request's value")
    # The first run repeated by hand from its folder: the same report and trace.
    again = os.path.join(tmp, "again")
    os.makedirs(again)
    shutil.copy(os.path.join(keep, runs[0], "ans.txt"), again)
    with open(os.path.join(keep, runs[0], "stdin.txt"), "rb") as f:
        r = subprocess.run([kvam, "--problem", problem, "--trace", "trace.csv"], stdin=f, cwd=again,
                           capture_output=True, timeout=120)
    check(r.returncode == 0, f"repeated run: status {r.returncode}")
    for name in ("rep.txt", "trace.csv"):
        with open(os.path.join(keep, runs[0], name), "rb") as a, open(os.path.join(again, name), "rb") as b:
            check(a.read() == b.read(), f"repeated run: {name} differs")
    with open(plot, "rb") as f:
        check(f.read(8) == b"\x89PNG\r\n\x1a\n", "the plot is no PNG")
    # A problem file that kvam refuses is told, with kvam's reason.
    bad = os.path.join(tmp, "bad.problem")
    with open(bad, "w") as f:
        f.write("variables 2\nobjective x1 +* x2\n")
    r = subprocess.run([tool, "--problem", bad, "--kvam", kvam], capture_output=True, text=True,
                       timeout=60, cwd=tmp)
    check(r.returncode == 2 and r.stderr.startswith("compare-methods: "), f"bad problem: {r.returncode} {r.stderr}")
finally:
    shutil.rmtree(tmp, ignore_errors=True)
sys.exit(1 if failures else 0)
