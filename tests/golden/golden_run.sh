#!/bin/sh
# Plays a scenario with the simulator and compares its trace with the committed one. Text is measured
# with the fixed metric, so the trace is the control's and the same whatever fonts are installed.
# OVRELT_UPDATE_GOLDEN=1 writes the golden trace instead.
# usage: golden_run.sh SIM SCENARIO GOLDEN_TRACE
set -eu
sim=$1 scenario=$2 golden=$3
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$sim" run "$scenario" --text-metric fixed --out "$out/run" >"$out/summary.txt"
if [ "${OVRELT_UPDATE_GOLDEN:-0}" = 1 ]; then
  cp "$out/run/trace.jsonl" "$golden"
  echo "golden written: $golden"
  exit 0
fi
if ! diff -u "$golden" "$out/run/trace.jsonl" >"$out/trace.diff"; then
  echo "trace differs from $golden:"
  head -40 "$out/trace.diff"
  exit 1
fi
