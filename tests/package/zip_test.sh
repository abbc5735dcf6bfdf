#!/usr/bin/env bash
# zip_test.sh ZIP: the zip holds the controls, the guide and the kit, with a readme at its top that names
# what is inside and the guide's smoke test as the guide prints it; its register.cmd and unregister.cmd
# register both controls per machine and per user and leave the registry as they found it. Runs inside
# scripts/wine-session.
set -u
here=$(cd "$(dirname "$0")" && pwd)
zip=$(realpath "$1")
. "$here/lib.sh"
clsid='{A47DD8F4-6179-4685-9941-4AEEFAB2C408}'

unzip -q "$zip" -d "$work/unpacked" || fail "unzip $zip"
dir=$(echo "$work"/unpacked/*)
for f in register.cmd unregister.cmd x86/OvreltSchrittleiste.ocx x64/OvreltSchrittleiste.ocx \
         x86/OvreltSchrittleiste.tlb x64/OvreltSchrittleiste.tlb OvreltHostObjects.idl x86/OvreltHostObjects.tlb \
         x64/OvreltHostObjects.tlb; do
  [ -s "$dir/$f" ] || fail "the zip has no $f"
done
docs_whole "$dir" INTEGRATION.md SCENARIOS.md
for f in VariableServer.wsc PathResolver.wsc LanguageTexts.wsc ErrorReport.wsc variables.txt texts.txt smoke.vbs \
         cpp/sample_objects.cpp cpp/CMakeLists.txt x86/OvreltSampleHosts.dll x64/OvreltSampleHosts.dll \
         x86/OvreltAnswerBoxes.exe x64/OvreltAnswerBoxes.exe; do
  [ -s "$dir/samples/$f" ] || fail "the zip has no samples/$f"
done
# The readme names every file and folder at the zip's top, how to register per machine and per user, and
# the guide.
if [ -s "$dir/README.txt" ]; then
  tr -d '\r' <"$dir/README.txt" >"$work/readme"
  for f in "$dir"/*; do
    name=${f##*/}
    [ "$name" = README.txt ] || grep -qF "$name" "$work/readme" || fail "README.txt does not name $name"
  done
  # ... and nothing the zip lacks.
  for f in $(grep -oE '[A-Za-z0-9_.\\-]+(\\|\.(ocx|tlb|idl|cmd|md|png|vbs|wsc|txt|dll|exe)\b)' "$work/readme" | sort -u); do
    [ -e "$dir/${f//\\//}" ] || fail "README.txt names $f, which the zip does not hold"
  done
  for said in "register.cmd /user" "unregister.cmd /user" "administrator" "INTEGRATION.md"; do
    grep -qF "$said" "$work/readme" || fail "README.txt does not tell '$said'"
  done
else
  fail "the zip has no README.txt at its top"
fi
# The smoke test is the one the zip's guide prints, line for line.
tr -d '\r' <"$dir/INTEGRATION.md" | sed -n '/^    '"'"' smoke.vbs:/,/^$/s/^    //p' >"$work/printed.vbs"
[ -s "$work/printed.vbs" ] || fail "the zip's guide prints no smoke.vbs"
tr -d '\r' <"$dir/samples/smoke.vbs" 2>/dev/null | diff -q - "$work/printed.vbs" >/dev/null ||
  fail "samples/smoke.vbs is not the smoke.vbs the guide prints"
script() {  # script NAME [ARGS]: runs one of the batch files, as an administrator would from Explorer
  run wine cmd /c "$(winepath -w "$dir/$1" 2>/dev/null)" "${@:2}"
}
has_key() { run wine reg query "$1" "/reg:$2"; }

snapshot before 'HKLM\Software\Classes' 'HKCU\Software\Classes'
for scope in machine user; do
  args=() root='HKLM\Software\Classes'
  if [ $scope = user ]; then args=(/user) root='HKCU\Software\Classes'; fi
  echo "== per $scope"
  script register.cmd "${args[@]}" || fail "register.cmd ${args[*]} exit $?: $(tr -d '\r' <"$work/out")"
  has_key "$root\\CLSID\\$clsid\\InprocServer32" 32 || fail "per $scope: no 32-bit server"
  has_key "$root\\CLSID\\$clsid\\InprocServer32" 64 || fail "per $scope: no 64-bit server"
  has_key "$root\\OvreltSchrittleiste.Schrittleiste\\CurVer" 64 || fail "per $scope: no ProgID"
  script unregister.cmd "${args[@]}" || fail "unregister.cmd ${args[*]} exit $?: $(tr -d '\r' <"$work/out")"
  snapshot "after-$scope" 'HKLM\Software\Classes' 'HKCU\Software\Classes'
  same_as before "after-$scope" "per $scope, after unregister.cmd"
done
echo "== errors"
script register.cmd /bogus
[ $? -eq 2 ] || fail "register.cmd with an unknown argument did not fail with 2"
mv "$dir/x86/OvreltSchrittleiste.ocx" "$dir/x86/moved.ocx"
script register.cmd
[ $? -ne 0 ] || fail "register.cmd without the 32-bit file reported success"
script unregister.cmd
finish "zip"
