#!/bin/sh
# Runs a Python test script with the first Python that has matplotlib, as the
# tools find it; status 77 (skipped) when there is none.
for py in "${KVAM_PYTHON:-}" /usr/bin/python3 python3; do
  [ -n "$py" ] || continue
  if "$py" -c 'import matplotlib' >/dev/null 2>&1; then
    exec "$py" "$@"
  fi
done
echo "no Python with matplotlib: skipped"
exit 77
