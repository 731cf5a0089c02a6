#!/usr/bin/env bash
# `kvam solve --method all` on two cores: --jobs 2 against --jobs 1 (the same
# runs one after another), both pinned to two cores with taskset (CORES, 0,1 by default), timed by
# hyperfine; prints both medians and their ratio.  The default problem is
# bench/coupled30.problem, whose 16 runs take from a few to a few hundred ms
# each, so that the time is that of the runs rather than of starting the
# process.  PROBLEM is a path, or the name of an example problem (hs071).
#
#   make bench-build && bench/method_all.sh        (BUILD=build/release RUNS=10 PROBLEM=bench/coupled30.problem)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-build/release}
RUNS=${RUNS:-10}
CORES=${CORES:-0,1}
PROBLEM=${PROBLEM:-$root/bench/coupled30.problem}
kvam=$root/$BUILD/kvam
[[ -x $kvam ]] || { echo "build first: make bench-build" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
if [[ -f $PROBLEM ]]; then file=$PROBLEM; else file=$root/examples/problems/$PROBLEM.problem; fi
hyperfine -N -i -w 2 -r "$RUNS" --export-json "$tmp/h.json" \
  "taskset -c $CORES $kvam solve $file --method all --jobs 1" \
  "taskset -c $CORES $kvam solve $file --method all --jobs 2" >/dev/null
/usr/bin/python3 - "$tmp/h.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
one, two = r[0]["median"], r[1]["median"]
print(f"--jobs 1: {one * 1e3:.1f} ms   --jobs 2: {two * 1e3:.1f} ms   ratio {two / one:.3f}")
PY
