"""Runs every method of kvam that suits a problem and compares them.

Each method runs in a program execution of its own, in batch mode from an
answer file made for it (start choice 4: the problem's start point), with
`--problem FILE --trace`, in a temporary folder.  The table gives the result
of each run as its own report and trace give it; the plot draws every run's
convergence from the traces.  Run through tools/compare-methods, which finds
a Python with matplotlib.
"""

import argparse
import csv
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plot_trace  # noqa: E402

# Latin letters that the system's texts mix into Cyrillic words, mapped to the
# Cyrillic letters they stand for, so that the reports can be searched.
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


def statements(problem):
    """The `optimum` statement of a problem file (value and optionally the
    point), or None; a problem library has none."""
    try:
        with open(problem, encoding="utf-8") as f:
            text = f.read()
    except (OSError, UnicodeDecodeError):
        return None
    for line in text.splitlines():
        words = line.split("#", 1)[0].split()
        if words and words[0] == "optimum":
            try:
                values = [float(w) for w in words[1:]]
            except ValueError:
                return None
            return values or None
    return None


def numbers_after(raw, lines, label):
    """The numbers on the raw lines after the last line holding `label` in
    `lines` (the same lines with the look-alike letters mapped)."""
    at = None
    for i, line in enumerate(lines):
        if label in line:
            at = i
    if at is None:
        return None
    values = []
    for line in raw[at + 1:]:
        words = line.split()
        try:
            row = [float(w.replace("D", "E")) for w in words]
        except ValueError:
            break
        if not row:
            break
        values.extend(row)
    return values


def read_report(path):
    with open(path, "rb") as f:
        raw = cp866(f.read())
    text = raw.translate(LOOKALIKE)
    counts = re.findall(r"ЧИСЛО ВЫЧИСЛЕННЫХ ФУНКЦИЙ[^-=\n]*-\s*(\d+)", text)
    point = numbers_after(raw.splitlines(), text.splitlines(), "КООРДИНАТЫ ВЕКТОРА ПОИСКА")
    stopped = "ПРЕКРАЩЕНА" in text
    return (int(counts[-1]) if counts else None), point, stopped


def read_rows(path):
    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    return rows[0], rows[1:]


def result_row(rows, point):
    """The trace row of the run's result: the last request at the reported
    point (the report gives 7 to 15 digits), preferring one whose
    constraints were evaluated there."""
    if not point:
        return None
    n = len(point)

    def near(row):
        try:
            x = [float(v) for v in row[6:6 + n]]
        except ValueError:
            return False
        return len(x) == n and all(abs(a - b) <= 1e-6 * max(1.0, abs(b)) for a, b in zip(x, point))

    found = None
    for row in reversed(rows):
        if near(row):
            if row[5] != "":
                return row
            found = found or row
    return found


def run_method(kvam, problem, method, startup, work, timeout):
    os.makedirs(work)
    with open(os.path.join(work, "ans.txt"), "w", newline="\r\n") as f:
        for a in method.answers:
            f.write(f"{a}\n")
    # One run: batch mode, the report into a file, answers from ans.txt, the
    # method's console answers, then finish.
    lines = startup + ["0", "2", "rep.txt", "1", "ans.txt"] + method.console + ["0"]
    # Kept with the run: `kvam --problem FILE --trace trace.csv < stdin.txt`
    # in a copy of the folder repeats it.
    with open(os.path.join(work, "stdin.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    t0 = time.perf_counter()
    try:
        r = subprocess.run([kvam, "--problem", problem, "--trace", "trace.csv"],
                           input=("\n".join(lines) + "\n").encode(), cwd=work,
                           capture_output=True, timeout=timeout)
        status = r.returncode
    except subprocess.TimeoutExpired:
        status = None
    wall = time.perf_counter() - t0
    res = {"method": method.name, "wall": wall, "status": status}
    if status is None:
        res["note"] = f"gave no result within {timeout:g} s"
        return res
    if status != 0 or not os.path.exists(os.path.join(work, "rep.txt")):
        res["note"] = f"kvam ended with status {status}"
        return res
    count, point, stopped = read_report(os.path.join(work, "rep.txt"))
    _, rows = read_rows(os.path.join(work, "trace.csv"))
    res.update(count=count, point=point, requests=len(rows),
               computed=sum(1 for r in rows if r[3] == "computed"))
    row = result_row(rows, point)
    if row is not None:
        res["objective"] = float(row[4])
        res["violation"] = float(row[5]) if row[5] != "" else None
    if stopped:
        res["note"] = "stopped"
    return res


def fmt(x, digits=10):
    if x is None:
        return "-"
    if isinstance(x, float) and (math.isnan(x) or math.isinf(x)):
        return str(x)
    return f"{x:.{digits}g}"


def table(results, optimum, constrained):
    head = ["method", "objective"]
    if constrained:
        head.append("violation")
    head += ["evaluations", "requests", "time s"]
    if optimum:
        head.append("f - f*")
        if len(optimum) > 1:
            head.append("|x - x*|")
    body = []
    for r in results:
        row = [r["method"], fmt(r.get("objective"))]
        if constrained:
            row.append(fmt(r.get("violation"), 3))
        row += [fmt(r.get("count")), fmt(r.get("requests")), f"{r['wall']:.3f}"]
        if optimum:
            f = r.get("objective")
            row.append(fmt(None if f is None else f - optimum[0], 3))
            if len(optimum) > 1:
                x = r.get("point")
                d = None
                if x and len(x) == len(optimum) - 1:
                    d = math.sqrt(sum((a - b) ** 2 for a, b in zip(x, optimum[1:])))
                row.append(fmt(d, 3))
        if r.get("note"):
            row[0] += f" ({r['note']})"
        body.append(row)
    widths = [max(len(str(c[i])) for c in [head] + body) for i in range(len(head))]
    out = []
    for k, row in enumerate([head] + body):
        cells = [str(c).ljust(widths[i]) if i == 0 else str(c).rjust(widths[i])
                 for i, c in enumerate(row)]
        out.append("  ".join(cells).rstrip())
        if k == 0:
            out.append("  ".join("-" * w for w in widths))
    return "\n".join(out)


def merged_trace(results, works, path):
    """One trace of all runs, numbered in the table's order."""
    header = None
    with open(path, "w", newline="", encoding="utf-8") as out:
        w = csv.writer(out, lineterminator="\r\n")
        for number, (r, work) in enumerate(zip(results, works), start=1):
            t = os.path.join(work, "trace.csv")
            if not os.path.exists(t):
                continue
            h, rows = read_rows(t)
            if header is None:
                header = h
                w.writerow(header)
            for row in rows:
                w.writerow([str(number)] + row[1:])
    return header is not None


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    p = argparse.ArgumentParser(
        prog="compare-methods",
        description="Runs every method and base of kvam that suits the problem, each from "
        "the problem's start point in a program execution of its own, prints one table of "
        "the results and draws all runs' convergence into one plot.",
        epilog="Evaluations is the count the method's own report gives; requests is the "
        "number of rows of its trace (README: the trace's rows and the reported counts).")
    p.add_argument("--problem", required=True, help="problem file or library (kvam --problem)")
    p.add_argument("-o", "--output", help="plot (.png or .svg; default: PROBLEM-methods.png here)")
    p.add_argument("--kvam", default=os.path.join(here, "..", "build", "release", "kvam"),
                   help="the program (default: build/release/kvam)")
    p.add_argument("--keep", metavar="DIR", help="keep every run's folder (answers, report, trace) in DIR")
    p.add_argument("--size", type=float, default=1.0, help="accuracy: initial approximation (default 1)")
    p.add_argument("--conver", type=float, default=1e-8, help="accuracy of the parameters (default 1e-8)")
    p.add_argument("--pred", type=float, default=1000.0, help="derivative accuracy (default 1000)")
    p.add_argument("--coefficient", type=float, default=1.0, help="penalty coefficient (default 1)")
    p.add_argument("--stages", type=int, default=10, help="penalty stages (default 10)")
    p.add_argument("--switch", type=float, default=0.2,
                   help="switching coefficient of the method of gradients (default 0.2)")
    p.add_argument("--trials", type=int, default=2000, help="trials of the gradient-random search (default 2000)")
    p.add_argument("--tolerance", type=float, default=1e-6,
                   help="feasibility tolerance of the plot (default 1e-6)")
    p.add_argument("--timeout", type=float, default=120.0, help="seconds a run may take (default 120)")
    a = p.parse_args(argv)

    kvam = os.path.abspath(a.kvam)
    problem = os.path.abspath(a.problem)
    if not os.access(kvam, os.X_OK):
        print(f"compare-methods: no program {kvam}: build it first (make build)", file=sys.stderr)
        return 2
    out = a.output or os.path.splitext(os.path.basename(problem))[0] + "-methods.png"
    if os.path.splitext(out)[1].lower() not in (".png", ".svg"):
        p.error(f"the plot must be .png or .svg: {out}")

    base = a.keep or tempfile.mkdtemp(prefix="kvam-compare-")
    if a.keep:
        os.makedirs(base, exist_ok=True)
    try:
        try:
            probe_dir = os.path.join(base, "probe")
            shutil.rmtree(probe_dir, ignore_errors=True)
            os.makedirs(probe_dir)
            name, n, neq, nineq, nfunc = probe(kvam, problem, probe_dir)
        except (Failure, subprocess.TimeoutExpired, OSError) as e:
            print(f"compare-methods: {e}", file=sys.stderr)
            return 2
        general = neq + nineq > 0
        # Every variable bounded on both sides: two bound constraints each.
        boxed = nineq - nfunc == 2 * n
        # Start-up: the dialogue system, objective and constraints separately,
        # the problem type, the sizes (every constraint the problem has), no
        # model run.
        if general:
            startup = ["1", "2", "1", f"{n} {neq} {nineq} {nfunc}", "0"]
        else:
            startup = ["1", "2", "2", "1", f"{n}", "0"]
        optimum = statements(problem)
        results, works = [], []
        for i, m in enumerate(methods_for(general, neq, boxed, a), start=1):
            work = os.path.join(base, f"{i:02d}")
            shutil.rmtree(work, ignore_errors=True)
            results.append(run_method(kvam, problem, m, startup, work, a.timeout))
            works.append(work)
        print(f"{name}: {n} variables, {neq} equalities, {nineq} inequalities "
              f"({nineq - nfunc} of them bounds); from the problem's start point")
        if optimum:
            print("known optimum: f* = " + fmt(optimum[0])
                  + ("" if len(optimum) == 1 else ", x* = (" + ", ".join(fmt(v) for v in optimum[1:]) + ")"))
        print()
        print(table(results, optimum, general))
        merged = os.path.join(base, "all.csv")
        if merged_trace(results, works, merged):
            runs = plot_trace.read_trace(merged)
            if runs:
                try:
                    plot_trace.plot(runs, out, a.tolerance, f"{name}: all methods from the start point",
                                    optimum[0] if optimum else None, "least")
                except ImportError:
                    print("compare-methods: no matplotlib: no plot (install python3-matplotlib)",
                          file=sys.stderr)
                    return 0
                except OSError as e:
                    print(f"compare-methods: cannot write {out}: {e.strerror}", file=sys.stderr)
                    return 2
                print()
                print(f"plot: {out}")
        return 0
    finally:
        if not a.keep:
            shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
