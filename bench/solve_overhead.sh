#!/usr/bin/env bash
# What `kvam solve` costs above its run: the whole process (start, the
# problem file read and checked twice, the JSON written) against the run's
# own wall time that the JSON result gives ("seconds"), for the default run
# of each example problem file.  hyperfine (Debian's package) times the
# process.
#
#   make bench-build && bench/solve_overhead.sh        (BUILD=build/release RUNS=30)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-build/release}
RUNS=${RUNS:-30}
kvam=$root/$BUILD/kvam
[[ -x $kvam ]] || { echo "build first: make bench-build" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf '%-18s %12s %12s %12s\n' problem "process ms" "run ms" "cost ms"
for p in booth rosenbrock_disk hs071 ackley2 trid10; do
  file=$root/examples/problems/$p.problem
  hyperfine -N -i -w 3 -r "$RUNS" --export-json "$tmp/h.json" "$kvam solve $file --json $tmp/r.json" >/dev/null 2>&1 || true
  /usr/bin/python3 - "$tmp/h.json" "$tmp/r.json" "$p" <<'PY'
import json, sys
h = json.load(open(sys.argv[1]))["results"][0]
r = json.load(open(sys.argv[2]))
process = h["median"] * 1e3
run = r["seconds"] * 1e3
print(f"{sys.argv[3]:<18} {process:12.3f} {run:12.3f} {process - run:12.3f}")
PY
done
