#!/bin/sh
# `check` passes the shipped file area and finds each kind of problem in a broken copy of it.
# usage: check_broken_copy.sh SIM FILEAREA SCENARIO
set -eu
sim=$1 area=$2 scenario=$3
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$sim" check "$area" --scenario "$scenario" >"$out/clean.txt" || { cat "$out/clean.txt"; exit 1; }

cp -r "$area" "$out/broken"
cd "$out/broken"
rm Standard/OK_1024.gif Symbols/Glue_800.gif
printf 'not a gif' >Standard/MachineSymbol_M2_1280.gif
dat=MaterialChange/MaterialChange.dat
sed -i 's/^PosMode=2\r$/PosMode=7\r\nColour=blue\r/' "$dat"
sed -i '0,/^EndTime=5\r$/s//EndTime=five\r/' "$dat"
sed -i '/^WindowName2=/d' "$dat"
sed -i '/^EndMode=16\r$/{x;s/^/x/;/^xx$/{x;d};x}' "$dat"
sed -i 's/^EndWhenExitWindow=FALSE/EndWhenExitWindow=maybe/' "$dat"
sed -i '/"@MaterialChange.M2.4"/d' Texts/en.json

status=0
"$sim" check . --scenario "$scenario" >"$out/report.txt" || status=$?
if [ "$status" != 1 ]; then
  echo "check exited $status, not 1"
  cat "$out/report.txt"
  exit 1
fi
missing=0
for expected in \
  "MaterialChange.dat:9: unknown key 'Colour'" \
  "EndTime 'five' is not a number" \
  "PosMode 7 is not 0, 1 or 2" \
  "EndMode is missing in \[M2_Function_2\]" \
  "RemoteDeskTop is TRUE but \[M2_Function_2\] has no WindowName2" \
  "EndWhenExitWindow 'maybe' is neither TRUE nor FALSE" \
  "Standard/OK_1024.gif: missing" \
  "Symbols/Glue_800.gif: missing" \
  "Standard/MachineSymbol_M2_1280.gif: not a GIF" \
  "no text for @MaterialChange.M2.4"; do
  if ! grep -q "$expected" "$out/report.txt"; then
    echo "not reported: $expected"
    missing=1
  fi
done
[ "$missing" = 0 ] || cat "$out/report.txt"
exit $missing
