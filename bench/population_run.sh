#!/usr/bin/env bash
# Times the whole default population run of the built kvam (answers 2 and
# JOINT to the start-up questions; its files in a temporary folder, the
# console to /dev/null) side by side with the bare loop of the same
# evaluations and RANDOM/QND draws without any output (kvam_population_loop),
# alternating, RUNS times.  Prints every pair, then the minimum and median of
# each and the ratio of the medians.  Whole-process wall-clock times.
#
#   make bench-build && bench/population_run.sh        (RUNS=5 JOINT=1 BUILD=build/release)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-build/release}
RUNS=${RUNS:-5}
JOINT=${JOINT:-1}
kvam=$root/$BUILD/kvam
loop=$root/$BUILD/kvam_population_loop
[[ -x $kvam && -x $loop ]] || { echo "build first: make bench-build" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The counts of the default run, taken from an in-process run of the search.
read -r D Q NH NK POLLS < <("$loop" count "$JOINT")
echo "default run: $D RANDOM draws, $Q QND draws, $NH constraint calls, $NK objective calls, $POLLS key polls"

now() { date +%s.%N; }
runs=() loops=()
for ((i = 1; i <= RUNS; i++)); do
  rm -f "$tmp"/*
  t0=$(now)
  (cd "$tmp" && printf '2\n%s\n' "$JOINT" | "$kvam" >/dev/null)
  t1=$(now)
  "$loop" loop "$D" "$Q" "$NH" "$NK" "$JOINT" >/dev/null
  t2=$(now)
  r=$(echo "$t1 - $t0" | bc -l)
  l=$(echo "$t2 - $t1" | bc -l)
  runs+=("$r") loops+=("$l")
  printf 'pass %d: whole run %.3f s   bare loop %.3f s\n' "$i" "$r" "$l"
done
ls "$tmp" | grep -q 'z_ЦЕЛЬ' || { echo "the run left no target file" >&2; exit 1; }

stats() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {printf "%.3f %.3f", a[1], a[int((NR+1)/2)]}'; }
read -r rmin rmed <<<"$(stats "${runs[@]}")"
read -r lmin lmed <<<"$(stats "${loops[@]}")"
printf 'whole run: min %.3f s, median %.3f s\n' "$rmin" "$rmed"
printf 'bare loop: min %.3f s, median %.3f s\n' "$lmin" "$lmed"
printf 'ratio of the medians: %.2f (target: at most 1.5, whole run under 5 s)\n' "$(echo "$rmed / $lmed" | bc -l)"
