#!/usr/bin/env bash
# Times the whole default population run of the built kvam (answers 2 and
# JOINT) with its console on a pseudo-terminal (UTF-8, drained as fast as it
# comes) and on a pipe (CP866), and the bare loop of the same evaluations and
# draws without any output (kvam_population_loop, as in population_run.sh),
# interleaved RUNS times in a rotating order.  Each is timed whole, from the
# start of the process to its exit and the end of its output, by
# bench/terminal_drive.py, which gives each run a pseudo-terminal as its
# controlling terminal (the key poll takes its keys from there).  Prints
# every pass, then the minimum and median of each and the ratios of the
# medians: terminal / pipe and pipe / bare loop.
#
#   make bench-build && bench/terminal_run.sh        (RUNS=11 JOINT=1 BUILD=build/release)
#   KVAM=/other/kvam bench/terminal_run.sh           times another build of kvam against the same loop
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-build/release}
RUNS=${RUNS:-11}
JOINT=${JOINT:-1}
kvam=${KVAM:-$root/$BUILD/kvam}
loop=$root/$BUILD/kvam_population_loop
drive=$root/bench/terminal_drive.py
[[ -x $kvam && -x $loop ]] || { echo "build first: make bench-build" >&2; exit 1; }
[[ -x /usr/bin/python3 ]] || { echo "needs /usr/bin/python3" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
read -r D Q NH NK POLLS < <("$loop" count "$JOINT")

# One timed run: prints its seconds; checks the bytes and the status.
run() {
  local what=$1 out
  rm -f "$tmp"/z_*
  case $what in
    pty) out=$(cd "$tmp" && /usr/bin/python3 "$drive" pty "2\n$JOINT\n" "$kvam") ;;
    pipe) out=$(cd "$tmp" && /usr/bin/python3 "$drive" pipe "2\n$JOINT\n" "$kvam") ;;
    loop) out=$(/usr/bin/python3 "$drive" pipe "" "$loop" loop "$D" "$Q" "$NH" "$NK" "$JOINT") ;;
  esac
  read -r secs bytes status <<<"$out"
  [[ $status == 0 ]] || { echo "$what: exit status $status" >&2; exit 1; }
  if [[ $what != loop ]]; then
    ls "$tmp" | grep -q 'z_ЦЕЛЬ' || { echo "$what: the run left no target file" >&2; exit 1; }
  fi
  echo "$secs $bytes"
}

declare -A times bytes
order=(pty pipe loop)
for ((i = 1; i <= RUNS; i++)); do
  line="pass $i:"
  for ((k = 0; k < 3; k++)); do
    what=${order[(i + k) % 3]}
    read -r s b <<<"$(run "$what")"
    times[$what]+="$s "
    bytes[$what]=$b
    line+=$(printf '  %s %.3f s' "$what" "$s")
  done
  echo "$line"
done

stats() { printf '%s\n' $1 | sort -g | awk '{a[NR]=$1} END {printf "%.3f %.3f", a[1], a[int((NR+1)/2)]}'; }
declare -A med
for what in pty pipe loop; do
  read -r mn md <<<"$(stats "${times[$what]}")"
  med[$what]=$md
  printf '%-4s: min %.3f s, median %.3f s   (%s bytes of console output)\n' "$what" "$mn" "$md" "${bytes[$what]}"
done
printf 'terminal / pipe: %.3f (target: at most 1.1)\n' "$(echo "${med[pty]} / ${med[pipe]}" | bc -l)"
printf 'pipe / bare loop: %.3f (target: at most 1.05)\n' "$(echo "${med[pipe]} / ${med[loop]}" | bc -l)"
