#!/bin/sh
# The example line's pictures are exactly what the committed generator draws.
set -eu
generator=$1
area=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$generator" "$out" >/dev/null
status=0
for f in $(cd "$out" && find . -name '*.gif' | sort); do
  if ! cmp -s "$out/$f" "$area/$f"; then
    echo "differs from the generator: $f"
    status=1
  fi
done
extra=$(cd "$area" && find . -name '*.gif' | sort | while read -r f; do [ -e "$out/$f" ] || echo "$f"; done)
if [ -n "$extra" ]; then
  echo "not made by the generator: $extra"
  status=1
fi
exit $status
