#!/usr/bin/env bash
# Times two builds of kvam against each other, interleaved on one machine:
# the default population run (answers 2 and 1; its files in a temporary
# folder, the console to /dev/null) and the six example sessions of
# examples/problems/ (each answer file piped in as the README shows, all six
# REPEAT times per pass).  Prints every pass, then the medians of each build
# and the ratio B/A.  Whole-process wall-clock times.
#
#   bench/run_layer.sh BEFORE/kvam AFTER/kvam        (RUNS=7 REPEAT=20)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
A=$(realpath "$1")
B=$(realpath "$2")
RUNS=${RUNS:-7}
REPEAT=${REPEAT:-20}
ex=$root/examples/problems
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

now() { date +%s.%N; }

population() {
  rm -rf "$tmp/p" && mkdir "$tmp/p"
  (cd "$tmp/p" && printf '2\n1\n' | "$1" >/dev/null)
}

# The start-up answers of each example: engine, evaluation, type, sizes, model run.
declare -A startup=(
  [hs071]=$'1\n2\n1\n4 1 9 1\n0\n' [hs028]=$'1\n2\n1\n3 1 0 0\n0\n'
  [rosenbrock_disk]=$'1\n2\n1\n2 0 1 1\n0\n' [booth]=$'1\n2\n1\n2 0 4 0\n0\n'
  [trid10]=$'1\n2\n2\n1\n10\n0\n' [ackley2]=$'1\n2\n1\n2 0 4 0\n0\n')
for p in "${!startup[@]}"; do
  { printf '%s' "${startup[$p]}"; printf '1\n1\n'; cat "$ex/$p.answers"; echo 0; } > "$tmp/$p.in"
done

examples() {
  rm -rf "$tmp/e" && mkdir "$tmp/e"
  for ((r = 0; r < REPEAT; r++)); do
    for p in "${!startup[@]}"; do
      (cd "$tmp/e" && "$1" --problem "$ex/$p.problem" < "$tmp/$p.in" >/dev/null)
    done
  done
}

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

pa=() pb=() ea=() eb=()
for ((i = 1; i <= RUNS; i++)); do
  t0=$(now); population "$A"; t1=$(now); population "$B"; t2=$(now)
  examples "$A"; t3=$(now); examples "$B"; t4=$(now)
  pa+=("$(echo "$t1 - $t0" | bc -l)") pb+=("$(echo "$t2 - $t1" | bc -l)")
  ea+=("$(echo "$t3 - $t2" | bc -l)") eb+=("$(echo "$t4 - $t3" | bc -l)")
  printf 'pass %d: population A %.3f B %.3f   examples A %.3f B %.3f\n' "$i" "${pa[-1]}" "${pb[-1]}" "${ea[-1]}" "${eb[-1]}"
done
mpa=$(median "${pa[@]}") mpb=$(median "${pb[@]}") mea=$(median "${ea[@]}") meb=$(median "${eb[@]}")
printf 'median population: A %.3f s  B %.3f s  B/A %.4f\n' "$mpa" "$mpb" "$(echo "$mpb / $mpa" | bc -l)"
printf 'median examples:   A %.3f s  B %.3f s  B/A %.4f\n' "$mea" "$meb" "$(echo "$meb / $mea" | bc -l)"
