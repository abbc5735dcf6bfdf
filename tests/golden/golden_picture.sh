#!/bin/sh
# Plays a scenario with the simulator as it runs by default (text measured in the installed panel font)
# and compares one snapshot's picture with the committed one, within png-diff's tolerance for font
# rasterisation. OVRELT_UPDATE_GOLDEN=1 writes the golden picture instead.
# usage: golden_picture.sh SIM PNG_DIFF SCENARIO SNAPSHOT_PNG GOLDEN_PNG
set -eu
sim=$1 pngdiff=$2 scenario=$3 snapshot=$4 golden=$5
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$sim" run "$scenario" --out "$out/run" >"$out/summary.txt"
if [ "${OVRELT_UPDATE_GOLDEN:-0}" = 1 ]; then
  cp "$out/run/$snapshot" "$golden"
  echo "golden written: $golden"
  exit 0
fi
"$pngdiff" "$golden" "$out/run/$snapshot"
