#!/usr/bin/env bash
# Times the whole default population run of the built kvam with and without
# `--trace` (one CSV row per generation: 195,000 rows of 30 coordinates),
# alternating, RUNS times; its files and the trace in a temporary folder, the
# console to /dev/null.  Prints every pair, the minimum and median of each
# and the ratio of the medians.  Whole-process wall-clock times.
#
#   make build && bench/trace_run.sh        (RUNS=5 JOINT=1 BUILD=build/release)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-build/release}
RUNS=${RUNS:-5}
JOINT=${JOINT:-1}
kvam=$root/$BUILD/kvam
[[ -x $kvam ]] || { echo "build first: make build" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

now() { date +%s.%N; }
plain=() traced=()
for ((i = 1; i <= RUNS; i++)); do
  rm -f "$tmp"/*
  t0=$(now)
  (cd "$tmp" && printf '2\n%s\n' "$JOINT" | "$kvam" >/dev/null)
  t1=$(now)
  rm -f "$tmp"/*
  (cd "$tmp" && printf '2\n%s\n' "$JOINT" | "$kvam" --trace trace.csv >/dev/null)
  t2=$(now)
  p=$(echo "$t1 - $t0" | bc -l)
  t=$(echo "$t2 - $t1" | bc -l)
  plain+=("$p") traced+=("$t")
  printf 'pass %d: without trace %.3f s   with trace %.3f s\n' "$i" "$p" "$t"
done
rows=$(($(wc -l <"$tmp/trace.csv") - 1))
bytes=$(wc -c <"$tmp/trace.csv")
echo "trace: $rows rows, $bytes bytes"

stats() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {printf "%.3f %.3f", a[1], a[int((NR+1)/2)]}'; }
read -r pmin pmed <<<"$(stats "${plain[@]}")"
read -r tmin tmed <<<"$(stats "${traced[@]}")"
printf 'without trace: min %.3f s, median %.3f s\n' "$pmin" "$pmed"
printf 'with trace:    min %.3f s, median %.3f s\n' "$tmin" "$tmed"
printf 'ratio of the medians: %.2f (target: at most 1.3)\n' "$(echo "$tmed / $pmed" | bc -l)"
