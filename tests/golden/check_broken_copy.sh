#!/bin/sh
# `check` passes the shipped file area and finds each kind of problem in a broken copy of it; a fourth
# machine added as a new user adds it, with a new user's slips, has each slip named by `check` or `atlas`
# with its file, key and what to do; `check --help` says what it leaves to `atlas`.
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

# A fourth machine: its symbols (the largest drawn too large), its text, a function with a typo in it, the
# scenario's line parameters but not its acknowledgement word; and a key symbol drawn too large.
# The scenario's file area is ../line, beside its folder.
cp -r "$area" "$out/line"
mkdir "$out/scenarios"
cd "$out/line"
for r in 800 1024 1280; do cp Standard/MachineSymbol_M3_$r.gif Standard/MachineSymbol_M4_$r.gif; done
# The logical screen of a GIF is its size: 200x160 and 120x120 pictures, the drawing in their corner.
printf '\310\000\240\000' | dd of=Standard/MachineSymbol_M4_1280.gif bs=1 seek=6 conv=notrunc 2>/dev/null
printf '\170\000\170\000' | dd of=Symbols/Glue_1280.gif bs=1 seek=6 conv=notrunc 2>/dev/null
sed -i '1a\  "@MaterialChange.M4.1": "Change the knife",' Texts/en.json Texts/de.json
printf '%s\r\n' '' '[M4_Function_1]' 'Program=cutter.exe' 'WindowName=Cutter*' 'PosMode=2' 'PosLeft=10' 'PosTop=10' \
  'PosWidth=300' 'PosHieght=200' >>MaterialChange/MaterialChange.dat
sed -e 's/"parameter<.maschinenanzahl>": 3/"parameter<.maschinenanzahl>": 4/' \
  -e 's/"parameter<.maschinenbez_3>": "M3",/&\n    "parameter<.maschinenbez_4>": "M4",/' \
  -e 's/"events": \[/&\n    { "at": 500, "variables": { "Ch1.T_zyk_linie<.mw_schritt_am>": 4001, "Ch1.T_zyk_linie<.mw_handein2>": 512, "Ch1.T_zyk_linie<.mw_funktion>": 1 } },/' \
  "$scenario" >"$out/scenarios/m4.json"
status=0
"$sim" check . --scenario "$out/scenarios/m4.json" >"$out/m4-check.txt" || status=$?
"$sim" atlas . --scenario "$out/scenarios/m4.json" --out "$out/m4-atlas" >"$out/m4-atlas.txt" || true
if [ "$status" != 1 ]; then
  echo "check of the fourth machine exited $status, not 1"
  missing=1
fi
for expected in \
  "$out/scenarios/m4.json: Ch1.M4_T_zyk_allge<.mM4_mw_visubits>, the acknowledgement word of machine M4, is not given: every refresh while a step of M4 is active reports the failed read, both keys stay blank and latched down, the OK key writes nothing and the function key's first press closes (status 2) instead of opening; give it in \"variables\", 0 for not acknowledged" \
  "Standard/MachineSymbol_M4_1280.gif: is 200x160 pixels, larger than the machine symbol's box at 1280 pixels (135x104): the panel cuts it; make it at most 135x104 (symbol of machine M4 at 1280 pixels)" \
  "Symbols/Glue_1280.gif: is 120x120 pixels, larger than a key's face when latched down at 1280 pixels (80x80): the panel cuts it; make it at most 80x80" \
  ": PosHeight is missing in [M4_Function_1]: PosMode 2 sizes the window with it, read as -1: the window gets the system's least height; give the height in pixels" \
  ": unknown key 'PosHieght' in [M4_Function_1]: the control never reads it; did you mean PosHeight, which the section lacks?"; do
  if ! grep -qF -- "$expected" "$out/m4-check.txt"; then
    echo "check did not say: $expected"
    missing=1
  fi
done
for expected in \
  "Standard/MachineSymbol_M4_1280.gif: is 200x160 pixels, larger than the machine symbol's box" \
  "Symbols/Glue_1280.gif: is 120x120 pixels, larger than a key's face"; do
  if ! grep -qF -- "$expected" "$out/m4-atlas.txt"; then
    echo "atlas did not flag: $expected"
    missing=1
  fi
done
[ "$missing" = 0 ] || { cat "$out/m4-check.txt" "$out/m4-atlas.txt"; }

# What check looks at, and what it leaves to the atlas.
"$sim" check --help >"$out/help.txt"
for expected in "acknowledgement word" "fits its slot" "PosWidth and PosHeight" "probably meant" \
  "Left to atlas: whether each step's text fits"; do
  if ! tr '\n' ' ' <"$out/help.txt" | grep -qF -- "$expected"; then
    echo "check --help does not say: $expected"
    missing=1
  fi
done
exit $missing
