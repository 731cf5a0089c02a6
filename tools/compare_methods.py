"""Runs every method of kvam that suits a problem and compares them.

A thin client of `kvam solve PROBLEM --method all --json FILE --trace FILE`:
the program runs every method and base that takes the problem (from the
problem's start point, at once on several threads); this script prints the
results in one table, in the order of the methods, and draws every run's
convergence from the trace.  Run through tools/compare-methods, which finds a
Python with matplotlib.
"""

import argparse
import json
import math
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plot_trace  # noqa: E402


class Failure(Exception):
    pass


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


def number(v):
    """A JSON number, or one of the strings "inf", "-inf", "nan"."""
    return float(v) if isinstance(v, str) else v


def method_order(kvam):
    """The method ids in the order of the dialogue's menus."""
    r = subprocess.run([kvam, "solve", "--list-methods"], capture_output=True, text=True, timeout=60)
    return [line.split()[0] for line in r.stdout.splitlines() if line.strip()]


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
        f = number(r["objective"])
        row = [r["name"], fmt(f)]
        if constrained:
            row.append(fmt(number(r["max_violation"]), 3))
        row += [fmt(r["evaluations"]), fmt(r["objective_requests"]), f"{number(r['seconds']):.3f}"]
        if optimum:
            row.append(fmt(f - optimum[0], 3))
            if len(optimum) > 1:
                x = [number(v) for v in r["x"]]
                d = None
                if len(x) == len(optimum) - 1:
                    d = math.sqrt(sum((a - b) ** 2 for a, b in zip(x, optimum[1:])))
                row.append(fmt(d, 3))
        if r["stop"] not in ("converged", "stage-limit", "feasible-stage"):
            row[0] += f" ({r['stop']})"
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


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    p = argparse.ArgumentParser(
        prog="compare-methods",
        description="Runs every method and base of kvam that suits the problem, each from "
        "the problem's start point (kvam solve --method all), prints one table of "
        "the results and draws all runs' convergence into one plot.",
        epilog="Evaluations is the count the method's own report gives; requests is the "
        "number of its objective requests, the rows of its trace (the population search "
        "traces one row per generation; README: the trace's rows and the reported counts).")
    p.add_argument("--problem", required=True, help="problem file or library (kvam --problem)")
    p.add_argument("-o", "--output", help="plot (.png or .svg; default: PROBLEM-methods.png here)")
    p.add_argument("--kvam", default=os.path.join(here, "..", "build", "release", "kvam"),
                   help="the program (default: build/release/kvam)")
    p.add_argument("--keep", metavar="DIR",
                   help="keep the runs' files in DIR: the command, its JSON result and trace")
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
    p.add_argument("--jobs", type=int, help="runs at once (default: one per core)")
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
        result, trace = os.path.join(base, "result.json"), os.path.join(base, "trace.csv")
        command = [kvam, "solve", problem, "--method", "all",
                   "--set", f"size={a.size!r}", "--set", f"conver={a.conver!r}",
                   "--set", f"derivative-accuracy={a.pred!r}",
                   "--set", f"penalty-coefficient={a.coefficient!r}", "--set", f"penalty-stages={a.stages}",
                   "--set", f"switching-coefficient={a.switch!r}", "--set", f"trials={a.trials}",
                   "--max-seconds", f"{a.timeout!r}", "--json", result, "--trace", trace]
        if a.jobs:
            command += ["--jobs", str(a.jobs)]
        # Kept with the runs: the command repeats them.
        with open(os.path.join(base, "command.txt"), "w") as f:
            f.write(shlex.join(command) + "\n")
        r = subprocess.run(command, capture_output=True, text=True, cwd=base,
                           timeout=a.timeout * 4 + 60)
        if r.returncode not in (0, 4) or not os.path.exists(result):
            err = r.stderr.strip().removeprefix("kvam solve: ")
            print(f"compare-methods: {err or f'kvam ended with status {r.returncode}'}", file=sys.stderr)
            return 2
        with open(result, encoding="utf-8") as f:
            whole = json.load(f)
        runs, facts = whole["runs"], whole["problem"]
        order = method_order(kvam)
        runs.sort(key=lambda run: order.index(run["method"]) if run["method"] in order else len(order))
        name, n, neq = facts["name"], facts["variables"], facts["equalities"]
        nineq = facts["inequalities"] + facts["bounds"]
        optimum = statements(problem)
        constrained = neq + nineq > 0
        print(f"{name}: {n} variables, {neq} equalities, {nineq} inequalities "
              f"({facts['bounds']} of them bounds); from the problem's start point")
        if optimum:
            print("known optimum: f* = " + fmt(optimum[0])
                  + ("" if len(optimum) == 1 else ", x* = (" + ", ".join(fmt(v) for v in optimum[1:]) + ")"))
        print()
        print(table(runs, optimum, constrained))
        drawn = plot_trace.read_trace(trace)
        if drawn:
            try:
                plot_trace.plot(drawn, out, a.tolerance, f"{name}: all methods from the start point",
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
    except subprocess.TimeoutExpired:
        print("compare-methods: kvam gave no result in time", file=sys.stderr)
        return 2
    finally:
        if not a.keep:
            shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
