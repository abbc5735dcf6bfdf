#!/usr/bin/env bash
# packaging/build-msi.sh SOURCE.wxs KEYS.sql OUT.msi: wixl builds the x64 package (both builds in it),
# then the rows wixl cannot write are added. Files are found relative to SOURCE.wxs's folder.
set -euo pipefail
wxs=$(realpath "$1") sql=$(realpath "$2") out=$(realpath -m "$3")
rm -f "$out"
(cd "$(dirname "$wxs")" && wixl -a x64 -o "$out" "$wxs" 2>"$out.log") || {
  cat "$out.log" >&2
  exit 1
}
rm -f "$out.log"
while IFS= read -r query; do
  [ -n "$query" ] || continue
  msibuild "$out" -q "$query"
done <"$sql"
