"""tools/compare-methods on an example problem: one table row per method run,
each row what `kvam solve --method all` gives for that run (its count, its
objective requests, the trace's rows of the run), and the kept command run
again gives the same result and trace.  Arguments: the source folder and the
built kvam."""

import csv
import json
import os
import re
import shlex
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


def without_times(result):
    result.pop("seconds", None)
    for r in result.get("runs", []):
        r.pop("seconds", None)
    return result


tmp = tempfile.mkdtemp(prefix="kvam-compare-test-")
try:
    keep = os.path.join(tmp, "keep")
    plot = os.path.join(tmp, "plot.png")
    r = subprocess.run([tool, "--problem", problem, "--kvam", kvam, "--keep", keep, "-o", plot],
                       capture_output=True, text=True, timeout=600)
    check(r.returncode == 0, f"status {r.returncode}: {r.stderr}")
    lines = r.stdout.splitlines()
    check(lines[0].startswith("Booth: 2 variables"), f"first line {lines[0]!r}")
    head = next(i for i, l in enumerate(lines) if l.startswith("method "))
    columns = lines[head].split()
    rows = []
    for l in lines[head + 2:]:
        if not l.strip():
            break
        rows.append(l)
    with open(os.path.join(keep, "result.json"), encoding="utf-8") as f:
        result = json.load(f)
    runs = {run["name"]: run for run in result["runs"]}
    check(len(rows) == len(runs) and len(runs) >= 10, f"{len(rows)} rows, {len(runs)} runs")
    # Booth has bounds only: the general problem's methods, the
    # gradient-random search among them, in the order of the methods.
    # A run that ended otherwise than by its own test has its stop reason
    # after its name: "method of gradients/Pearson 2 (abandoned)".
    def name_of(cell):
        return re.sub(r" \([a-z-]+\)$", "", cell)

    names = [name_of(re.split(r"\s{2,}", l)[0]) for l in rows]
    for want in ("flexible tolerance", "gradient-random search", "penalty/Davidon-Fletcher-Powell",
                 "penalty/Powell without extrapolation", "method of gradients/steepest descent"):
        check(want in names, f"no row {want}")
    check(names[0] == "flexible tolerance", f"first row {names[0]}")
    with open(os.path.join(keep, "trace.csv"), newline="") as f:
        trace = list(csv.reader(f))[1:]
    for number, line in enumerate(rows, start=1):
        cells = re.split(r"\s{2,}", line.strip())
        cells[0] = name_of(cells[0])
        run = runs.get(cells[0])
        check(run is not None, f"row {cells[0]} is no run of the result")
        if run is None:
            continue
        got = dict(zip(columns[1:], cells[1:]))
        mine = [t for t in trace if t[0] == str(number)]
        check(mine and mine[0][1] == cells[0], f"{cells[0]}: trace run {number} is {mine[0][1] if mine else None}")
        check(got["evaluations"] == str(run["evaluations"]), f"{cells[0]}: evaluations {got['evaluations']}")
        # The population search's trace has one row per generation.
        traced = run["iterations"] if run["method"] == "population" else run["objective_requests"]
        check(got["requests"] == str(run["objective_requests"]) and len(mine) == traced,
              f"{cells[0]}: requests {got['requests']} vs {run['objective_requests']} and {len(mine)} rows")
        values = {float(t[4]) for t in mine}
        check(any(abs(float(got["objective"]) - v) <= 1e-9 * max(1.0, abs(v)) for v in values),
              f"{cells[0]}: objective {got['objective']} is no request's value")
    # The kept command run again: the same result (but the times) and trace.
    with open(os.path.join(keep, "command.txt")) as f:
        command = shlex.split(f.read())
    again = os.path.join(tmp, "again")
    os.makedirs(again)
    command = [again + "/" + os.path.basename(w) if w.startswith(keep) else w for w in command]
    r = subprocess.run(command, cwd=again, capture_output=True, timeout=300)
    check(r.returncode in (0, 4), f"repeated run: status {r.returncode}")
    with open(os.path.join(again, "result.json"), encoding="utf-8") as f:
        check(without_times(json.load(f)) == without_times(result), "repeated run: another result")
    with open(os.path.join(keep, "trace.csv"), "rb") as a, open(os.path.join(again, "trace.csv"), "rb") as b:
        check(a.read() == b.read(), "repeated run: trace.csv differs")
    with open(plot, "rb") as f:
        check(f.read(8) == b"\x89PNG\r\n\x1a\n", "the plot is no PNG")
    # A problem file that kvam refuses is told, with kvam's reason.
    bad = os.path.join(tmp, "bad.problem")
    with open(bad, "w") as f:
        f.write("variables 2\nobjective x1 +* x2\n")
    r = subprocess.run([tool, "--problem", bad, "--kvam", kvam], capture_output=True, text=True,
                       timeout=60, cwd=tmp)
    check(r.returncode == 2 and r.stderr.startswith("compare-methods: ") and "bad.problem" in r.stderr,
          f"bad problem: {r.returncode} {r.stderr}")
finally:
    shutil.rmtree(tmp, ignore_errors=True)
sys.exit(1 if failures else 0)
