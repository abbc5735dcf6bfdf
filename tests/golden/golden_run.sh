#!/bin/sh
# Plays a scenario with the simulator and compares its trace (and, where a golden picture is given, one
# snapshot's picture) with the committed ones. OVRELT_UPDATE_GOLDEN=1 writes the goldens instead.
# usage: golden_run.sh SIM PNG_DIFF SCENARIO GOLDEN_TRACE [SNAPSHOT_PNG GOLDEN_PNG]
set -eu
sim=$1 pngdiff=$2 scenario=$3 golden=$4
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$sim" run "$scenario" --out "$out/run" >"$out/summary.txt"
if [ "${OVRELT_UPDATE_GOLDEN:-0}" = 1 ]; then
  cp "$out/run/trace.jsonl" "$golden"
  [ $# -ge 6 ] && cp "$out/run/$5" "$6"
  echo "golden written: $golden"
  exit 0
fi
if ! diff -u "$golden" "$out/run/trace.jsonl" >"$out/trace.diff"; then
  echo "trace differs from $golden:"
  head -40 "$out/trace.diff"
  exit 1
fi
if [ $# -ge 6 ]; then
  "$pngdiff" "$6" "$out/run/$5"
fi
