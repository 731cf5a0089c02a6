#!/bin/sh
# tools/plot-trace on the fixture trace (four runs of the general problem,
# one of them from outside the box): a PNG and an SVG that are pictures, and
# files of another layout refused with a message naming the missing column.
# Skipped (status 77) when no Python with matplotlib is installed.
set -u
root=$1
plot=$root/tools/plot-trace
fixture=$root/tests/tools/data/trace_fixture.csv
found=""
for py in "${KVAM_PYTHON:-}" /usr/bin/python3 python3; do
  [ -n "$py" ] && "$py" -c 'import matplotlib' >/dev/null 2>&1 && found=$py && break
done
[ -n "$found" ] || { echo "no Python with matplotlib: skipped"; exit 77; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
no() { echo "FAIL: $*"; fail=1; }

"$plot" "$fixture" -o "$tmp/p.png" >/dev/null || no "PNG: status $?"
"$plot" "$fixture" -o "$tmp/p.svg" --tolerance 1e-3 >/dev/null || no "SVG: status $?"
[ "$(head -c 8 "$tmp/p.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || no "not a PNG"
[ "$(wc -c <"$tmp/p.png")" -gt 20000 ] || no "PNG too small"
grep -q '<svg' "$tmp/p.svg" || no "not an SVG"
# The legend names every run with its method.
for m in "flexible tolerance" "gradient-random search" "penalty/Davidon-Fletcher-Powell"; do
  grep -q "$m" "$tmp/p.svg" || no "SVG without the label $m"
done
# The picture's default name follows the trace's.
cp "$fixture" "$tmp/runs.csv"
"$plot" "$tmp/runs.csv" >/dev/null && [ -s "$tmp/runs.png" ] || no "default picture name"

refused() {  # refused FILE WORD: status 2, the message holds WORD, no picture
  rm -f "$tmp/x.png"
  msg=$("$plot" "$1" -o "$tmp/x.png" 2>&1 >/dev/null)
  st=$?
  [ $st -eq 2 ] || no "$1: status $st"
  case $msg in *"$2"*) ;; *) no "$1: message without $2: $msg" ;; esac
  [ ! -e "$tmp/x.png" ] || no "$1: a picture was written"
}
printf 'run,method,request,kind,objective,x1\r\n1,m,1,computed,2,0\r\n' >"$tmp/foreign.csv"
refused "$tmp/foreign.csv" "'violation'"
printf 'a,b\n1,2\n' >"$tmp/other.csv"
refused "$tmp/other.csv" "'run'"
: >"$tmp/empty.csv"
refused "$tmp/empty.csv" "empty"
printf 'run,method,request,kind,objective,violation\r\n' >"$tmp/header.csv"
refused "$tmp/header.csv" "no rows"
printf 'run,method,request,kind,objective,violation\r\n1,m,1,computed,abc,\r\n' >"$tmp/bad.csv"
refused "$tmp/bad.csv" "line 2"
refused "$tmp/missing.csv" "cannot read"
exit $fail
