#!/usr/bin/env bash
# msi_test.sh MSI STAGE: the MSI installs both controls per machine, registers what regsvr32 would,
# serves 32- and 64-bit script hosts, installs the integrator's kit (guide, interfaces, samples) as a
# feature of its own, upgrades in place and is removed without a trace.
# STAGE is scripts/package's stage folder: the registry rows and the files as packaged. Runs inside
# scripts/wine-session.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
msi=$(realpath "$1") stage=$(realpath "$2")
rows32=$stage/rows32.tsv rows64=$stage/rows64.tsv
. "$here/lib.sh"

dir32="$WINEPREFIX/drive_c/Program Files (x86)/OvreltSchrittleiste"
dir64="$WINEPREFIX/drive_c/Program Files/OvreltSchrittleiste"
classes='HKLM\Software\Classes'
# The kit as scripts/package staged it for the MSI: laid out as it is installed.
kit32=$stage/kit/32 kit64=$stage/kit/64
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

msiexec() {  # msiexec /i|/x PACKAGE: quiet, with a log; exit codes come back as 8 bits from Wine
  run wine msiexec "$1" "$(winepath -w "$2" 2>/dev/null)" /qn /l*v "$(winepath -w "$work/msi.log" 2>/dev/null)"
}

create_control() {  # create_control BITS: the script host of that bitness creates the control by ProgID
  local loader=wine
  [ "$1" = 32 ] || loader=/usr/lib/wine/wine64
  # TypeName names the default interface: the object answers through its type library.
  printf 'Set o = CreateObject("OvreltSchrittleiste.Schrittleiste")\r\nWScript.Echo TypeName(o)\r\n' >"$work/create.vbs"
  "$loader" cscript //nologo "$(winepath -w "$work/create.vbs" 2>/dev/null)" >"$work/cscript.out" 2>&1 </dev/null
  local rc=$?
  tr -d '\r' <"$work/cscript.out" | grep -qx "_Schrittleiste" && [ $rc -eq 0 ] ||
    fail "the $1-bit script host cannot create the control (exit $rc): $(head -c 300 "$work/cscript.out")"
}

kit_installed() {  # kit_installed STAGED DIR: every file of the staged kit is in DIR, as packaged
  local f n=0
  while IFS= read -r f; do
    n=$((n + 1))
    cmp -s "$1/$f" "$2/$f" || fail "not installed, or not the packaged file: $2/$f"
  done < <(cd "$1" && find . -type f | sed 's|^\./||')
  [ $n -gt 0 ] || fail "no kit staged in $1"
}

product_entries() {  # the number of our entries in Add/Remove Programs, in $entries; their versions in $versions
  run wine reg query "$uninstall" /s /reg:64
  entries=$(tr -d '\r' <"$work/out" | grep -c 'DisplayName.*REG_SZ.*OvreltSchrittleiste$')
  versions=$(tr -d '\r' <"$work/out" | awk '/^HKEY/ { ours = 0 } /DisplayName.*OvreltSchrittleiste$/ { ours = 1 }
    ours && /DisplayVersion/ { print $NF }' | sort -u | tr '\n' ' ')
}

# The script hosts register their own type library on their first run: that happens before the snapshot.
printf 'WScript.Echo 1\r\n' >"$work/warm.vbs"
run wine cscript //nologo "$(winepath -w "$work/warm.vbs" 2>/dev/null)"
run /usr/lib/wine/wine64 cscript //nologo "$(winepath -w "$work/warm.vbs" 2>/dev/null)"
files_of_prefix >"$work/files-before"
snapshot before 'HKLM\Software' 'HKCU\Software'

echo "== install"
msiexec /i "$msi" || fail "msiexec /i exit $?: $(grep -a -m3 -i 'error\|fail' "$work/msi.log" | tr -d '\r')"
for d in "$dir32" "$dir64"; do
  cmp -s "$d/OvreltSchrittleiste.ocx" "$stage/msi/$([ "$d" = "$dir32" ] && echo x86 || echo x64)/OvreltSchrittleiste.ocx" ||
    fail "not installed, or not the packaged file: $d/OvreltSchrittleiste.ocx"
done
product_entries
[ "$entries" = 1 ] || fail "$entries product entries after installing, not one"
kit_installed "$kit32" "$dir32"
kit_installed "$kit64" "$dir64"
# What the guide sends the reader to, whatever the staging did.
docs_whole "$dir64" INTEGRATION.md SCENARIOS.md
for f in OvreltHostObjects.idl OvreltHostObjects.tlb samples/variables.txt samples/texts.txt \
         samples/VariableServer.wsc samples/PathResolver.wsc samples/LanguageTexts.wsc samples/ErrorReport.wsc \
         samples/smoke.vbs samples/cpp/sample_objects.cpp samples/cpp/CMakeLists.txt samples/x86/OvreltSampleHosts.dll samples/x64/OvreltSampleHosts.dll \
         samples/x86/OvreltAnswerBoxes.exe samples/x64/OvreltAnswerBoxes.exe; do
  [ -s "$dir64/$f" ] || fail "the MSI did not install $f"
done
[ -s "$dir32/OvreltHostObjects.tlb" ] || fail "the MSI did not install the 32-bit OvreltHostObjects.tlb"
msiinfo export "$msi" Feature | tr -d '\r' | awk -F'\t' '$1 == "KitFeature" && $6 == 1 { found = 1 } END { exit !found }' ||
  fail "the kit is not a feature of its own, selected by default"
create_control 32
create_control 64
snapshot msi "$classes"

echo "== remove"
msiexec /x "$msi" || fail "msiexec /x exit $?"
snapshot after 'HKLM\Software' 'HKCU\Software'
same_as before after "registry after removal"
[ ! -e "$dir64/samples" ] && [ ! -e "$dir64/INTEGRATION.md" ] && [ ! -e "$dir32/OvreltHostObjects.tlb" ] ||
  fail "the kit is still there after removal"
files_of_prefix >"$work/files-after"
diff "$work/files-before" "$work/files-after" >"$work/files-diff" || fail "files differ after removal: $(head -20 "$work/files-diff")"

echo "== the MSI's registry rows against regsvr32"
# The same files in the same places, registered by the server itself, 64-bit build first as the MSI's
# shared entries are the 32-bit build's.
mkdir -p "$dir32" "$dir64"
cp "$stage/msi/x86/OvreltSchrittleiste.ocx" "$dir32/"
cp "$stage/msi/x64/OvreltSchrittleiste.ocx" "$dir64/"
run wine regsvr32 /s "$(winepath -w "$dir64/OvreltSchrittleiste.ocx" 2>/dev/null)" || fail "regsvr32 64-bit exit $?"
run wine regsvr32 /s "$(winepath -w "$dir32/OvreltSchrittleiste.ocx" 2>/dev/null)" || fail "regsvr32 32-bit exit $?"
snapshot regsvr32 "$classes"
# The installer's records of its product are not registration.
IGNORE_INSTALLER=1 same_as msi regsvr32 "registry written by the MSI against regsvr32's"
run wine regsvr32 /u /s "$(winepath -w "$dir32/OvreltSchrittleiste.ocx" 2>/dev/null)"
run wine regsvr32 /u /s "$(winepath -w "$dir64/OvreltSchrittleiste.ocx" 2>/dev/null)"
rm -rf "$dir32" "$dir64"

echo "== upgrade"
# Version N+1: the same package one patch level up, with a file that can be told apart.
next=$work/next
mkdir -p "$next/x86" "$next/x64"
for d in x86 x64; do
  cp "$stage/msi/$d/OvreltSchrittleiste.ocx" "$next/$d/"
  printf 'next version' >>"$next/$d/OvreltSchrittleiste.ocx"
done
version=$(sed -n 's/.*Product Id="\*" Name="OvreltSchrittleiste" Language="1033" Version="\([^"]*\)".*/\1/p' \
  "$stage/msi/OvreltSchrittleiste.wxs")
IFS=. read -r major minor patch <<<"$version"
nextversion=$major.$minor.$((patch + 1))
"$root/packaging/msi-source.sh" "$nextversion" x86/OvreltSchrittleiste.ocx x64/OvreltSchrittleiste.ocx \
  "$rows32" "$rows64" "$next/next.wxs" "$next/keys.sql" "$kit32" "$kit64"
"$root/packaging/build-msi.sh" "$next/next.wxs" "$next/keys.sql" "$next/next.msi" || fail "building version $nextversion"
msiexec /i "$msi" || fail "msiexec /i of $version exit $?"
msiexec /i "$next/next.msi" || fail "msiexec /i of $nextversion over $version exit $?"
product_entries
[ "$entries" = 1 ] || fail "$entries product entries after the upgrade, not one"
[ "$versions" = "$nextversion " ] || fail "product version after the upgrade: '$versions', not $nextversion"
cmp -s "$dir32/OvreltSchrittleiste.ocx" "$next/x86/OvreltSchrittleiste.ocx" || fail "the 32-bit file is not the new one"
cmp -s "$dir64/OvreltSchrittleiste.ocx" "$next/x64/OvreltSchrittleiste.ocx" || fail "the 64-bit file is not the new one"
create_control 32
msiexec /i "$msi"
[ $? -ne 0 ] || fail "installing $version over $nextversion was accepted"
msiexec /x "$next/next.msi" || fail "msiexec /x of $nextversion exit $?"
snapshot upgraded 'HKLM\Software' 'HKCU\Software'
same_as before upgraded "registry after the upgrade's removal"

finish "msi"
