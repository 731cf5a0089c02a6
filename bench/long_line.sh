#!/usr/bin/env bash
# Times one answer line of SIZE_MB megabytes (a "1" and then blanks) piped in
# through a pipe as the answer to the first question of the built kvam, followed by the end
# of input (status 3 after the second question).  The console reader scans a
# line once, so the time grows linearly with the line; the memory it holds
# stays within the one line bound (1 MiB), whatever the line's length.
# Prints the wall-clock time and the peak resident size of each of RUNS runs.
#
#   make build && bench/long_line.sh        (SIZE_MB=100 RUNS=3 KVAM=build/release/kvam)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
KVAM=${KVAM:-$root/build/release/kvam}
SIZE_MB=${SIZE_MB:-100}
RUNS=${RUNS:-3}
[[ -x $KVAM ]] || { echo "build first: make build" >&2; exit 1; }
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
{ printf '1'; head -c $((SIZE_MB * 1000000)) /dev/zero | tr '\0' ' '; printf '\n'; } > "$tmp/answers"
echo "one answer line of $(stat -c %s "$tmp/answers") bytes"
for ((i = 1; i <= RUNS; i++)); do
  (cd "$tmp" && cat answers | /usr/bin/time -f "run $i: %e s wall, %M KB peak resident, status %x" \
     "$KVAM" > /dev/null 2> err) || true
  tail -n 1 "$tmp/err"
done
