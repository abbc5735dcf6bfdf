#!/usr/bin/env bash
# parity_test.sh WINHOST SIM SCENARIO OUTDIR [WINHOST-OPTION...]: plays the scenario in winhost under Wine and
# in the simulator, checks winhost's output (a PNG per snapshot, the storyboard) and compares the two traces.
# parity_test.sh --bad WINHOST SIM OUTDIR: a bad scenario gives both programs the same one line and exit 2,
# whether it is found on reading the scenario or on starting to play it (a bad texts file of its file area).
# Runs from the source tree's root, inside a wine session; the control must be registered.
set -u
here=$(cd "$(dirname "$0")" && pwd)
mode=$1
if [ "$mode" = --bad ]; then
  winhost=$2 sim=$3 out=$4
else
  winhost=$1 sim=$2 scenario=$3 out=$4
  shift 4
fi
if [ ! -x "$sim" ]; then
  echo "the simulator is not built ($sim): build the native preset first"
  exit 77
fi
rm -rf "$out" && mkdir -p "$out"
rel=$(realpath --relative-to=. "$out")

if [ "$mode" = --bad ]; then
  # A type error deep in the file, and an unknown action: each must stop both programs the same way.
  rc=0
  area=$(realpath --relative-to="$out" examples/line)
  printf '{ "fileArea": "%s", "events": [ { "at": 0, "set": { "start": "yes" } } ] }\n' "$area" >"$out/type.json"
  printf '{ "fileArea": "%s", "events": [ { "at": 5, "jump": true } ] }\n' "$area" >"$out/action.json"
  printf '{ "fileArea": "%s/nowhere", "events": [] }\n' "$area" >"$out/area.json"
  # These load, and fail as the play begins: the file area's texts of the scenario's language are no texts.
  bad_texts() {
    mkdir -p "$out/area-$1" && cp -r examples/line/. "$out/area-$1/" && rm -f "$out/area-$1/Texts/en.json"
    printf '{ "fileArea": "area-%s", "language": "en", "events": [ { "at": 0, "set": { "start": true } } ] }\n' \
      "$1" >"$out/$1.json"
  }
  bad_texts texts-json && printf '{ "@MaterialChange.M1.1": ' >"$out/area-texts-json/Texts/en.json"
  bad_texts texts-array && printf '[ "Empty the hopper" ]\n' >"$out/area-texts-array/Texts/en.json"
  bad_texts texts-value && printf '{ "@MaterialChange.M1.1": 7 }\n' >"$out/area-texts-value/Texts/en.json"
  bad_texts texts-folder && mkdir "$out/area-texts-folder/Texts/en.json"
  for f in type action area texts-json texts-array texts-value texts-folder; do
    "$sim" run "$rel/$f.json" --out "$rel/sim-$f" >"$out/sim-$f.txt" 2>&1
    simrc=$?
    "$here/../../tests/win/wine-run" "$winhost" run "$rel/$f.json" --out "$rel/win-$f" >"$out/win-$f.txt" 2>&1
    winrc=$?
    # A folder named in a message is written the way each system writes paths, and lines end in CR LF.
    sed -i 's|\\|/|g; s|\r$||' "$out/win-$f.txt"
    if [ "$simrc" != 2 ] || [ "$winrc" != 2 ] || ! diff -u "$out/sim-$f.txt" "$out/win-$f.txt"; then
      echo "$f: simulator exit $simrc, winhost exit $winrc"; cat "$out/sim-$f.txt" "$out/win-$f.txt"; rc=1
    elif [ -e "$out/win-$f" ]; then
      echo "$f: winhost wrote output for a bad scenario"; rc=1
    else
      echo "$f: both exit 2 with: $(cat "$out/win-$f.txt")"
    fi
  done
  exit $rc
fi

"$sim" run "$scenario" --out "$out/sim" >"$out/sim.txt" 2>&1
simrc=$?
# A run whose end finds the control inside a call that does not return stops there in both worlds: exit 1
# and the same words, the outputs written as far as the run got.
stopped=$(grep -o 'the control was still inside a call.*' "$out/sim.txt")
if [ $simrc != 0 ] && { [ $simrc != 1 ] || [ -z "$stopped" ]; }; then
  echo "simulator failed:"; cat "$out/sim.txt"; exit 1
fi
# Both worlds draw and measure the step text in the font the simulator finds for the panel's font, so the
# text breaks at the same word: Wine is told to use it for the panel's font name.
font=$(fc-match -f '%{family[0]}' "Lucida Sans Unicode" 2>/dev/null)
if [ -n "$font" ]; then
  "$here/../../tests/win/wine-run" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "Lucida Sans Unicode" /d "$font" \
    /f >"$out/font.txt" 2>&1 || { echo "the panel font cannot be mapped to $font:"; cat "$out/font.txt"; exit 1; }
fi
"$here/../../tests/win/wine-run" "$winhost" run "$scenario" --out "$rel/win" "$@" >"$out/win.txt" 2>&1
rc=$?
cat "$out/win.txt"
if [ -n "$stopped" ]; then
  [ $rc = 1 ] && tr -d '\r' <"$out/win.txt" | grep -qF "schrittleiste-winhost: $stopped" ||
    { echo "winhost exit $rc, where the simulator stopped with: $stopped"; exit 1; }
else
  [ $rc = 0 ] || { echo "winhost exit $rc"; exit 1; }
fi
[ -s "$out/win/index.html" ] || { echo "no storyboard"; exit 1; }
# No output of either world shows a login key of the definitions (those of four characters and more).
python3 - "$scenario" "$out" <<'PY' || exit 1
import json, os, re, sys
scenario, out = sys.argv[1], sys.argv[2]
area = os.path.join(os.path.dirname(scenario), json.load(open(scenario, encoding="utf-8"))["fileArea"])
definitions = os.path.join(area, "MaterialChange", "MaterialChange.dat")
keys = []
if os.path.exists(definitions):
    for line in open(definitions, encoding="utf-8-sig", errors="replace"):
        m = re.match(r"\s*LoginKey\s*=\s*(.*?)\s*$", line, re.I)
        if m and len(m.group(1)) >= 4:
            keys.append(m.group(1).encode())
for root, _, files in os.walk(out):
    for name in files:
        with open(os.path.join(root, name), "rb") as f:
            text = f.read()
        if any(k in text for k in keys):
            sys.exit("%s shows a login key" % os.path.join(root, name))
PY
snapshots=$(grep -c '"ev":"snapshot"' "$out/sim/trace.jsonl")
pngs=$(grep -o '"png":"[^"]*"' "$out/win/trace.jsonl" | sed 's/"png":"//; s/"$//')
[ "$(echo "$pngs" | grep -c .)" = "$snapshots" ] || { echo "winhost has not $snapshots snapshot pictures"; exit 1; }
for p in $pngs; do
  head -c 8 "$out/win/$p" | od -An -tx1 | grep -q '89 50 4e 47 0d 0a 1a 0a' || { echo "$p is not a PNG"; exit 1; }
  grep -q "src=\"$p\"" "$out/win/index.html" || { echo "the storyboard does not show $p"; exit 1; }
  # Compressed: a panel of flat colours takes far less than a byte a pixel (stored pixels take three or four).
  python3 - "$out/win/$p" <<'PY' || exit 1
import struct, sys
data = open(sys.argv[1], "rb").read()
width, height = struct.unpack(">II", data[16:24])
if len(data) >= width * height:
    sys.exit("%s: %d bytes for %dx%d pixels: not compressed" % (sys.argv[1], len(data), width, height))
PY
done
python3 "$here/compare_traces.py" "$out/sim" "$out/win"
