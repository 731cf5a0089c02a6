"""Draws the convergence of the runs in a trace file of `kvam --trace`.

Per run: the best feasible objective found so far against the run's objective
requests (the population search: its generations), one line per run labelled
with its method; where the runs have constraints, each request's total
violation on a second axis.  Run through tools/plot-trace, which finds a
Python with matplotlib.
"""

import argparse
import csv
import math
import os
import sys

REQUIRED = ["run", "method", "request", "kind", "objective", "violation"]


class TraceError(Exception):
    pass


class Run:
    def __init__(self, number, method):
        self.number = number
        self.method = method
        self.requests = []
        self.objectives = []
        self.violations = []  # None where the constraints were not evaluated

    @property
    def constrained(self):
        return any(v is not None for v in self.violations)

    @property
    def population(self):
        return self.method == "population search"

    def best_feasible(self, tolerance):
        """The requests and the best feasible objective so far from the first
        feasible request on.  Without constraints every request counts."""
        xs, ys = [], []
        best = None
        constrained = self.constrained
        for x, f, v in zip(self.requests, self.objectives, self.violations):
            feasible = (not constrained) or (v is not None and v <= tolerance)
            if feasible and not math.isnan(f) and (best is None or f < best):
                best = f
            if best is not None:
                xs.append(x)
                ys.append(best)
        return xs, ys


def number(text, what, line):
    try:
        return float(text)
    except ValueError:
        raise TraceError(f"line {line}: {what} is not a number: {text!r}")


def read_trace(path):
    try:
        f = open(path, newline="", encoding="utf-8")
    except OSError as e:
        raise TraceError(f"cannot read {path}: {e.strerror}")
    with f:
        reader = csv.reader(f)
        try:
            header = next(reader)
        except StopIteration:
            raise TraceError(f"{path} is empty, not a trace of kvam --trace")
        except (csv.Error, UnicodeDecodeError) as e:
            raise TraceError(f"{path} is not a CSV file: {e}")
        missing = [c for c in REQUIRED if c not in header]
        if missing:
            raise TraceError(
                f"{path} is not a trace of kvam --trace: no column "
                + ", ".join(f"'{c}'" for c in missing)
            )
        col = {name: header.index(name) for name in REQUIRED}
        runs = {}
        try:
            for row in reader:
                line = reader.line_num
                if not row:
                    continue
                if len(row) < len(REQUIRED):
                    raise TraceError(f"line {line}: {len(row)} fields, the header has {len(header)}")
                number_text = row[col["run"]]
                run = runs.get(number_text)
                if run is None:
                    run = runs[number_text] = Run(int(number(number_text, "run", line)),
                                                  row[col["method"]])
                run.requests.append(number(row[col["request"]], "request", line))
                run.objectives.append(number(row[col["objective"]], "objective", line))
                v = row[col["violation"]]
                run.violations.append(None if v == "" else number(v, "violation", line))
        except (csv.Error, UnicodeDecodeError) as e:
            raise TraceError(f"{path}: {e}")
    return sorted(runs.values(), key=lambda r: r.number)


def spans_decades(values, decades=2.0):
    positive = [v for v in values if v > 0 and math.isfinite(v)]
    if len(positive) < 2 or len(positive) < len([v for v in values if math.isfinite(v)]):
        return False
    return math.log10(max(positive) / min(positive)) >= decades


def logx(runs, tolerance, lengths):
    """A log scale for the requests when the runs' lengths span decades, or
    when every run has made 99 % of its progress within its first 5 %: the
    linear scale would squeeze all that happens into its left edge."""
    if len(lengths) > 1 and min(lengths) > 0 and max(lengths) / min(lengths) >= 30:
        return True
    early = []
    for run in runs:
        xs, ys = run.best_feasible(tolerance)
        if len(xs) < 100 or not all(math.isfinite(y) for y in ys):
            return False
        target = ys[-1] + 0.01 * (ys[0] - ys[-1])
        knee = next(x for x, y in zip(xs, ys) if y <= target)
        early.append(knee - xs[0] <= 0.05 * (xs[-1] - xs[0]))
    return bool(early) and all(early)


def short(x):
    return f"{x:.6g}"


def plot(runs, out, tolerance, title, optimum=None, violation="each"):
    """Draws `runs` into `out`.  With `optimum` the objective axis shows the
    gap best - optimum.  `violation` "each" draws every request's violation,
    "least" the smallest violation so far (clearer with many runs)."""
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    # Ten colours, then the same ten dashed, then dotted: pale shades of a
    # twenty-colour map are hard to tell from their neighbours.
    colors = plt.rcParams["axes.prop_cycle"].by_key()["color"]
    styles = ["-", "--", ":", "-."]
    constrained = any(r.constrained for r in runs)
    # A violation panel of zeros says nothing: when no request violated a
    # constraint (the population search's members never do), the title says so.
    never_violated = constrained and not any(
        v is not None and v > 0 for r in runs for v in r.violations)
    if never_violated:
        constrained = False
        title = f"{title} (no request violated a constraint)"
    # The violation gets an axis of its own in a panel below the objective's,
    # sharing the requests: two log scales on one panel are hard to tell apart.
    if constrained:
        fig, (ax, vax) = plt.subplots(2, 1, sharex=True, figsize=(10, 7), dpi=110,
                                      gridspec_kw={"height_ratios": [3, 1.3]})
    else:
        fig, ax = plt.subplots(figsize=(10, 6), dpi=110)
        vax = None

    all_best, all_viol, lengths = [], [], []
    handles = []
    # With a known optimum, a gap of 0 or below (a point within the tolerance
    # of a constraint can beat the optimum, and the stated value is rounded)
    # is drawn a thousand times below the smallest positive gap.
    floor = None
    if optimum is not None:
        gaps = [y - optimum for run in runs for y in run.best_feasible(tolerance)[1]]
        positive = [g for g in gaps if g > 0]
        floor = min(positive) / 1000 if positive else 1e-12 * max(1.0, abs(optimum))
    for i, run in enumerate(runs):
        color = colors[i % len(colors)]
        style = styles[(i // len(colors)) % len(styles)]
        xs, ys = run.best_feasible(tolerance)
        final = short(ys[-1]) if ys else "none feasible"
        label = f"run {run.number}: {run.method}, best {final}"
        lengths.append(max(run.requests) if run.requests else 1)
        if ys and optimum is not None:
            ys = [max(y - optimum, floor) for y in ys]
        if ys:
            (h,) = ax.plot(xs, ys, drawstyle="steps-post", color=color, linestyle=style,
                           linewidth=1.8, label=label)
            all_best.extend(ys)
        else:
            (h,) = ax.plot([], [], color=color, linestyle=style, linewidth=1.8, label=label)
        handles.append(h)
        if vax is not None and run.constrained:
            pts = [(x, max(v, 0.0)) for x, v in zip(run.requests, run.violations) if v is not None]
            if violation == "least":
                least, kept = None, []
                for x, v in pts:
                    if least is None or v < least:
                        least = v
                    kept.append((x, least))
                pts = kept
                vax.plot([p[0] for p in pts], [p[1] for p in pts], color=color, linestyle=style,
                         linewidth=1.2, drawstyle="steps-post")
            else:
                vax.plot([p[0] for p in pts], [p[1] for p in pts], color=color, linestyle=style,
                         linewidth=1.0, alpha=0.8)
            all_viol.extend(p[1] for p in pts)

    if spans_decades(all_best):
        ax.set_yscale("log")
    else:
        # Values that agree in their first digits are labelled in full: an
        # offset written above the axis (+1.7014e1) is easily overlooked.
        ax.ticklabel_format(axis="y", useOffset=False)
    if logx(runs, tolerance, lengths):
        ax.set_xscale("log")
    populations = [r.population for r in runs]
    if all(populations):
        xlabel = "generation"
    elif any(populations):
        xlabel = "objective request (population search: generation)"
    else:
        xlabel = "objective request"
    (vax or ax).set_xlabel(xlabel)
    if optimum is None:
        ax.set_ylabel("best feasible objective so far")
    else:
        ax.set_ylabel(f"best feasible objective so far\nminus the optimum {optimum:.10g}")
    ax.grid(True, which="major", alpha=0.35)

    if vax is not None:
        positive = [v for v in all_viol if v > 0 and math.isfinite(v)]
        # Zero (feasible) must stay visible: a symmetric log scale that is
        # linear below the tolerance puts it at the bottom of the axis.
        if positive and max(positive) / max(min(positive), tolerance) >= 100:
            vax.set_yscale("symlog", linthresh=tolerance)
        top = max(positive) if positive else 0.0
        vax.set_ylim(bottom=0, top=max(top * 1.05, 2 * tolerance))
        vax.axhline(tolerance, color="0.45", linewidth=0.8, linestyle="--")
        what = "smallest violation so far" if violation == "least" else "total violation"
        vax.set_ylabel(f"{what}\n(dashed: tolerance {tolerance:g})")
        vax.grid(True, which="major", alpha=0.35)

    # The legend goes below the axes: with a dozen methods it would hide the
    # lines inside them.
    ncol = 1 if len(runs) <= 4 else 2
    fig.legend(handles=handles, loc="lower center", ncol=ncol, fontsize=8, frameon=False)
    ax.set_title(title)
    rows = (len(runs) + ncol - 1) // ncol
    width, height = fig.get_size_inches()
    legend_in = 0.19 * rows + 0.1
    fig.set_size_inches(width, height + legend_in)
    fig.tight_layout(rect=(0, legend_in / (height + legend_in), 1, 1))
    fig.savefig(out)
    plt.close(fig)


def main(argv):
    p = argparse.ArgumentParser(
        prog="plot-trace",
        description="Draws the best feasible objective so far against the objective "
        "requests of every run in a trace written by kvam --trace.",
    )
    p.add_argument("trace", help="CSV file written by kvam --trace")
    p.add_argument("-o", "--output", help="picture to write: .png or .svg (default: TRACE with .png)")
    p.add_argument("--tolerance", type=float, default=1e-6,
                   help="a request is feasible when its total violation is at most this (default 1e-6)")
    p.add_argument("--title", help="title of the picture (default: the trace's file name)")
    p.add_argument("--optimum", type=float,
                   help="a known optimal value: the objective axis shows best - OPTIMUM")
    p.add_argument("--violation", choices=["each", "least"], default="each",
                   help="violation panel: each request's (default) or the smallest so far")
    a = p.parse_args(argv)
    out = a.output or os.path.splitext(a.trace)[0] + ".png"
    if os.path.splitext(out)[1].lower() not in (".png", ".svg"):
        p.error(f"the picture must be .png or .svg: {out}")
    if not (a.tolerance >= 0):
        p.error("the tolerance must be a number of at least 0")
    try:
        runs = read_trace(a.trace)
        if not runs:
            raise TraceError(f"{a.trace} holds no rows: no run was traced")
    except TraceError as e:
        print(f"plot-trace: {e}", file=sys.stderr)
        return 2
    try:
        plot(runs, out, a.tolerance, a.title or os.path.basename(a.trace), a.optimum, a.violation)
    except OSError as e:
        print(f"plot-trace: cannot write {out}: {e.strerror}", file=sys.stderr)
        return 2
    print(out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
