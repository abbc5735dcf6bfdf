#!/usr/bin/env bash
# kit_build_test.sh ZIP WORK-DIR: an integrator's use of the zip alone. The C++ sample is built from the
# zip's samples\cpp with its own build file and a mingw-w64 tool chain of each bitness, without a warning;
# then, under Wine, the controls are registered with register.cmd, the sample folder is made from the
# zip's samples with the sample built here, and the guide's smoke.vbs, as the zip ships it, passes in
# the script host of each bitness, with the sample's objects serving the control (a variable left out of
# variables.txt arrives in reports.txt, as the guide shows). Runs inside scripts/wine-session.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
zip=$(realpath "$1") build=$(realpath -m "$2")
. "$here/lib.sh"

rm -rf "$build"
mkdir -p "$build"
unzip -q "$zip" -d "$build/unpacked" || fail "unzip $zip"
dir=$(echo "$build"/unpacked/*)
[ -s "$dir/samples/cpp/CMakeLists.txt" ] || fail "the zip has no samples/cpp/CMakeLists.txt"
[ -s "$dir/samples/smoke.vbs" ] || fail "the zip has no samples/smoke.vbs"

for pair in i686:32 x86_64:64; do
  arch=${pair%%:*} bits=${pair##*:} out=$build/build$bits
  echo "== the C++ sample built on its own, $bits-bit"
  if ! cmake -S "$dir/samples/cpp" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-$arch.cmake" >"$build/configure$bits.log" 2>&1; then
    fail "configuring the $bits-bit sample: $(tail -5 "$build/configure$bits.log")"
    continue
  fi
  cmake --build "$out" >"$build/build$bits.log" 2>&1 || fail "building the $bits-bit sample: $(grep -m5 -i error "$build/build$bits.log")"
  ! grep -qi "warning" "$build/configure$bits.log" "$build/build$bits.log" ||
    fail "the $bits-bit sample's build warns: $(grep -hi -m5 warning "$build/configure$bits.log" "$build/build$bits.log")"
  for f in OvreltSampleHosts.dll OvreltAnswerBoxes.exe; do
    [ -s "$out/$f" ] || fail "the $bits-bit build made no $f"
  done
done

script() {  # script NAME [ARGS]: one of the zip's batch files
  run wine cmd /c "$(winepath -w "$dir/$1" 2>/dev/null)" "${@:2}"
}
script register.cmd || fail "register.cmd exit $?: $(tr -d '\r' <"$work/out")"
for bits in 32 64; do
  echo "== the zip's smoke.vbs with the sample built here, $bits-bit"
  loader=wine
  [ "$bits" = 32 ] || loader=/usr/lib/wine/wine64
  folder=$build/OvreltSamples$bits
  rm -rf "$folder"
  cp -r "$dir/samples" "$folder"
  cp "$build/build$bits/OvreltSampleHosts.dll" "$build/build$bits/OvreltAnswerBoxes.exe" "$folder/" 2>/dev/null ||
    { fail "no $bits-bit build to try"; continue; }
  missing='Ch-1.param_client<.arabisch>'
  grep -vF "$missing=" "$dir/samples/variables.txt" >"$folder/variables.txt"
  dll=$(winepath -w "$folder/OvreltSampleHosts.dll" 2>/dev/null)
  run wine regsvr32 /s "$dll" || { fail "regsvr32 of the $bits-bit sample exit $?"; continue; }
  # A relative script path: an absolute Unix one would be taken as a switch.
  (cd "$folder" && OVRELT_SAMPLES=$(winepath -w "$folder" 2>/dev/null) timeout 60 "$loader" cscript //nologo smoke.vbs \
    >"$work/smoke.out" 2>&1 </dev/null)
  rc=$?
  [ $rc = 0 ] && grep -q "smoke test passed" "$work/smoke.out" ||
    fail "smoke.vbs ($bits-bit) exit $rc: $(tr -d '\r' <"$work/smoke.out" | head -5)"
  tr -d '\r' <"$folder/reports.txt" 2>/dev/null | head -1 | grep -qF -- "-2147220503"$'\t'"No variable $missing"$'\t' ||
    fail "the $bits-bit sample's objects did not serve the control: reports.txt holds '$(head -1 "$folder/reports.txt" 2>/dev/null)'"
  run wine regsvr32 /u /s "$dll" || fail "regsvr32 /u of the $bits-bit sample exit $?"
done
script unregister.cmd || fail "unregister.cmd exit $?: $(tr -d '\r' <"$work/out")"
finish "kit build"
