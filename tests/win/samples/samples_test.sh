#!/usr/bin/env bash
# samples_test.sh cpp|wsc BITS SOURCE-DIR WORK-DIR CONTAINER SAMPLE-DLL ANSWER-EXE OCX TEST-HOSTS-DLL
# Follows the guide with one of the host-object samples: the sample folder made from samples/ and the
# example line, the sample registered, the control created and started in a container (a step drawn),
# a raised error's report in reports.txt, then removed. The C++ sample also runs the guide's script smoke
# test with a missing picture, whose message box OvreltAnswerBoxes answers. Runs inside a Wine session.
set -u
kind=$1 bits=$2 src=$3 work=$4 container=$5 sample_dll=$6 answer_exe=$7 ocx=$8 test_hosts=$9
export WINEDEBUG="${WINEDEBUG:--all}"
if [ "$bits" = 64 ]; then loader=/usr/lib/wine/wine64; else loader=wine; fi
failures=0
fail() { echo "FAIL [$kind $bits] $*"; failures=$((failures + 1)); }
# Never pipe wine into another command: its helpers keep pipes open.
run() { "$@" >"$work/out" 2>&1 </dev/null; }
winpath() { winepath -w "$1" 2>/dev/null; }

rm -rf "$work"
mkdir -p "$work"
folder=$work/OvreltSamples
mkdir -p "$folder"
cp "$src/samples/texts.txt" "$folder/"
# A variable the file lacks: the variable server raises an error at the control's creation.
missing='Ch-1.param_client<.arabisch>'
grep -vF "$missing=" "$src/samples/variables.txt" >"$folder/variables.txt"
cp -r "$src/examples/line" "$folder/area"
wsc=(VariableServer.wsc PathResolver.wsc LanguageTexts.wsc ErrorReport.wsc)
if [ "$kind" = cpp ]; then
  cp "$sample_dll" "$answer_exe" "$folder/"
else
  for f in "${wsc[@]}"; do cp "$src/samples/wsc/$f" "$folder/"; done
fi
OVRELT_SAMPLES=$(winpath "$folder")
export OVRELT_SAMPLES

register() {  # register [/u]: the guide's regsvr32 commands for this sample
  if [ "$kind" = cpp ]; then
    run wine regsvr32 /s "$@" "$(winpath "$folder/OvreltSampleHosts.dll")" || return 1
  else
    # The script runtime of the host's bitness.
    for f in "${wsc[@]}"; do run "$loader" regsvr32 /s "$@" /n "/i:$(winpath "$folder/$f")" scrobj.dll || return 1; done
  fi
}
serves_sample() {  # does the variable server's ProgID lead to the sample's class?
  run wine reg query 'HKLM\Software\Classes\OvreltSchrittleiste.VariableServer\CLSID' /ve
  local want='{FCCFFD8A-9D42-45CF-945C-87D29BDFD57F}'
  [ "$kind" = wsc ] && want='{CE0F142F-7B07-42C0-B4AB-B27C9DA6B407}'
  grep -qi "$want" "$work/out"
}
# Every other test creates the test hosts by the same ProgIDs: they are given back whatever happens here.
restore() {
  register /u
  bash "$src/tests/win/com/servers.sh" register "$ocx" "$test_hosts" >/dev/null
}
trap restore EXIT

echo "== register"
register || fail "regsvr32 exit $?: $(tr -d '\r' <"$work/out" | head -5)"
serves_sample || fail "the host ProgIDs do not lead to the sample after registering"

echo "== the path resolver: names of the file area, names outside it, devices"
# Name and what the resolver does: the full name in the area, or refused with vbObjectError + 1002.
# Windows opens a device name in any folder, with any extension and trailing blanks or dots.
cat >"$work/names" <<'EOF'
Standard\Empty.gif|area
MaterialChange/MaterialChange.dat|area
Standard\NULL.gif|area
CONSOLE.gif|area
COM10.gif|area
Texts\nul-and-void.json|area
|refused
NUL|refused
Standard\NUL.gif|refused
nul.|refused
NUL .gif|refused
NUL. .|refused
AUX|refused
COM1|refused
lpt9.txt|refused
CON|refused
CONIN$|refused
conout$.log|refused
LPT1|refused
COM¹|refused
lpt³.txt|refused
PRN.gif|refused
Symbols\aux\Remote_1280.gif|refused
..\Standard\Empty.gif|refused
C:\Windows\win.ini|refused
EOF
# In the system's ANSI code page, as the script host reads a text file.
cut -d'|' -f1 "$work/names" | sed 's/$/\r/' | iconv -f UTF-8 -t CP1252 >"$work/names.txt"
# Each answer on a line of its own, numbered as the names are: the script host's output keeps no
# blanks at a line's end.
sed 's/$/\r/' >"$work/resolve.vbs" <<'EOF'
Set resolver = CreateObject("OvreltSchrittleiste.PathResolver")
Set names = CreateObject("Scripting.FileSystemObject").OpenTextFile(WScript.Arguments(0), 1)
n = 0
Do Until names.AtEndOfStream
  name = names.ReadLine
  n = n + 1
  On Error Resume Next
  full = resolver.ResolvePath(name)
  If Err.Number <> 0 Then
    WScript.Echo n & " refused " & Err.Number
  Else
    WScript.Echo n & " resolved " & full
  End If
  Err.Clear
  On Error GoTo 0
Loop
WScript.Echo "done"
EOF
(cd "$work" && timeout 60 "$loader" cscript //nologo resolve.vbs names.txt >"$work/resolve.out" 2>&1 </dev/null)
tr -d '\r' <"$work/resolve.out" >"$work/resolved"
grep -qx done "$work/resolved" || fail "the resolver's script did not end: $(head -5 "$work/resolved")"
n=0
while IFS='|' read -r name expected; do
  n=$((n + 1))
  got=$(grep "^$n " "$work/resolved" | cut -d' ' -f2-)
  want="refused -2147220502"
  [ "$expected" = refused ] || want="resolved $OVRELT_SAMPLES\\area\\$name"
  [ "$got" = "$want" ] || fail "ResolvePath('$name'): '$got', expected '$want'"
done <"$work/names"

echo "== the control in a container"
SAMPLE_SNAPSHOT=$(winpath "$work/panel.bmp") run wine "$container" ||
  fail "the container's check failed: $(tr -d '\r' <"$work/out" | grep -E 'Failure|Expected|Which is|panel|symbol|text|key' | head -12)"

echo "== the report"
tr -d '\r' <"$folder/reports.txt" >"$work/reports.txt" 2>/dev/null || : >"$work/reports.txt"
tab=$'\t'
procedure='###U:### ###B:false### ###F:0###HoleAufloesung'
if [ "$kind" = cpp ]; then
  want="-2147220503${tab}No variable ${missing}${tab}VariableServer${tab}${procedure}${tab}True"
else
  # Wine's script runtime drops a script component's own text: the number still comes through.
  want="-2147220503${tab}Automation error${tab}OvreltSchrittleiste.VariableServer${tab}${procedure}${tab}True"
fi
grep -qF -- "$want" "$src/docs/INTEGRATION.md" || fail "the guide does not show the report as it arrives: $want"
[ "$(head -1 "$work/reports.txt")" = "$want" ] || fail "first report: '$(head -1 "$work/reports.txt")', expected '$want'"
[ "$(tail -1 "$work/reports.txt")" = CloseMe ] || fail "the control did not close its report: $(tail -1 "$work/reports.txt")"

if [ "$kind" = cpp ]; then
  echo "== the script smoke test with a missing picture"
  rm "$folder/area/Standard/MachineSymbol_M2_1280.gif"
  sed -n '/^    '"'"' smoke.vbs/,/^$/s/^    //p' "$src/docs/INTEGRATION.md" | sed 's/$/\r/' >"$folder/smoke.vbs"
  [ -s "$folder/smoke.vbs" ] || fail "the guide has no smoke.vbs"
  # A relative script path: an absolute Unix one would be taken as a switch.
  (cd "$folder" && timeout 60 "$loader" cscript //nologo smoke.vbs >"$work/smoke.out" 2>&1 </dev/null)
  rc=$?
  [ $rc = 0 ] && grep -q "smoke test passed" "$work/smoke.out" ||
    fail "smoke.vbs exit $rc: $(tr -d '\r' <"$work/smoke.out" | head -5)"
  box="Picture '${OVRELT_SAMPLES}\\area\\Standard\\MachineSymbol_M2_1280.gif' can not be loaded !"
  tr -d '\r' <"$folder/boxes.txt" 2>/dev/null | grep -qxF "$box" ||
    fail "the box was not answered and logged: $(tr -d '\r' <"$folder/boxes.txt" 2>/dev/null | head -3)"
fi

echo "== unregister"
register /u || fail "regsvr32 /u exit $?: $(tr -d '\r' <"$work/out" | head -5)"
serves_sample && fail "the host ProgIDs still lead to the sample after unregistering"

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "sample $kind ($bits-bit): all checks passed"
