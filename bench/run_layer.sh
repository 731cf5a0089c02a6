#!/usr/bin/env bash
# Times two builds of kvam against each other, interleaved on one machine:
# the default population run (answers 2 and 1; its files in a temporary
# folder, the console to /dev/null) and the six example sessions of
# examples/problems/ (each answer file piped in as the README shows).  Every
# pass runs the population search with A, then with B, then each example
# session with A and at once with B, REPEAT times.  Prints every pass, then
# the medians of each build and the ratio B/A, of the wall-clock time and of
# the processor time of the population run (user + system, from
# /usr/bin/time), which a loaded machine disturbs less.
#
#   bench/run_layer.sh BEFORE/kvam AFTER/kvam        (RUNS=7 REPEAT=10)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
A=$(realpath "$1")
B=$(realpath "$2")
RUNS=${RUNS:-7}
REPEAT=${REPEAT:-10}
ex=$root/examples/problems
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The start-up answers of each example: engine, evaluation, type, sizes, model run.
declare -A startup=(
  [hs071]=$'1\n2\n1\n4 1 9 1\n0\n' [hs028]=$'1\n2\n1\n3 1 0 0\n0\n'
  [rosenbrock_disk]=$'1\n2\n1\n2 0 1 1\n0\n' [booth]=$'1\n2\n1\n2 0 4 0\n0\n'
  [trid10]=$'1\n2\n2\n1\n10\n0\n' [ackley2]=$'1\n2\n1\n2 0 4 0\n0\n')
for p in "${!startup[@]}"; do
  { printf '%s' "${startup[$p]}"; printf '1\n1\n'; cat "$ex/$p.answers"; echo 0; } > "$tmp/$p.in"
done
printf '2\n1\n' > "$tmp/population.in"

# One process: adds its wall and processor seconds to the named totals.
declare -A wall cpu
timed() {  # timed TOTAL BINARY INPUT [ARGS...]
  local total=$1 bin=$2 input=$3
  shift 3
  rm -rf "$tmp/w" && mkdir "$tmp/w"
  local t0 t1
  t0=$(date +%s.%N)
  (cd "$tmp/w" && /usr/bin/time -f '%U %S' -o "$tmp/cpu" "$bin" "$@" < "$input" > /dev/null)
  t1=$(date +%s.%N)
  wall[$total]=$(echo "${wall[$total]:-0} + $t1 - $t0" | bc -l)
  cpu[$total]=$(echo "${cpu[$total]:-0} + $(awk '{print $1 + $2}' "$tmp/cpu")" | bc -l)
}

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

declare -a pwa pwb pca pcb ewa ewb
for ((i = 1; i <= RUNS; i++)); do
  wall=() cpu=()
  timed pa "$A" "$tmp/population.in"
  timed pb "$B" "$tmp/population.in"
  for ((r = 0; r < REPEAT; r++)); do
    for p in "${!startup[@]}"; do
      timed ea "$A" "$tmp/$p.in" --problem "$ex/$p.problem"
      timed eb "$B" "$tmp/$p.in" --problem "$ex/$p.problem"
    done
  done
  pwa+=("${wall[pa]}") pwb+=("${wall[pb]}") pca+=("${cpu[pa]}") pcb+=("${cpu[pb]}")
  ewa+=("${wall[ea]}") ewb+=("${wall[eb]}")
  printf 'pass %d: population A %.3f B %.3f s (cpu %.2f %.2f)   examples A %.3f B %.3f s\n' "$i" \
    "${wall[pa]}" "${wall[pb]}" "${cpu[pa]}" "${cpu[pb]}" "${wall[ea]}" "${wall[eb]}"
done
report() {  # report NAME A-VALUES... -- B-VALUES...
  local name=$1 a b
  a=$(median $2) b=$(median $3)
  printf '%-20s A %.3f s  B %.3f s  B/A %.4f\n' "$name" "$a" "$b" "$(echo "$b / $a" | bc -l)"
}
report "population wall" "${pwa[*]}" "${pwb[*]}"
report "population cpu" "${pca[*]}" "${pcb[*]}"
report "examples wall" "${ewa[*]}" "${ewb[*]}"
# (an example session takes a few milliseconds of processor time, below the
# resolution of /usr/bin/time: only its wall-clock time is compared)
