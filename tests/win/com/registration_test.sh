#!/usr/bin/env bash
# registration_test.sh OCX32 [OCX64]
# regsvr32 registers and unregisters the server per machine and per user, both builds side by side, and
# leaves the registry as it found it; each build alone, in each scope, writes exactly the subtree of
# registration_expected.txt. Runs inside scripts/wine-session.
set -u
here=$(dirname "$0")
ocx32=$(winepath -w "$1" 2>/dev/null)
ocx64=""
if [ $# -ge 2 ] && [ -f "$2" ]; then ocx64=$(winepath -w "$2" 2>/dev/null); fi
clsid='{A47DD8F4-6179-4685-9941-4AEEFAB2C408}'
work=$(mktemp -d)
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
run() { wine "$@" >"$work/out" 2>&1 </dev/null; }

snapshot() {  # snapshot NAME: every classes root in both views
  for root in 'HKLM\Software\Classes' 'HKCU\Software\Classes'; do
    for view in 32 64; do
      run reg export "$root" "$work/$1-${root%%\\*}-$view.reg" /y "/reg:$view"
    done
  done
}

# The export as text, without the empty CLSID, Interface and TypeLib keys of the user's classes: the first
# per-user registration of any server makes them, and no server removes them again.
readable() {
  iconv -f UTF-16LE -t UTF-8 "$1" | tr -d '\r' |
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         !/^\[HKEY_CURRENT_USER\\Software\\Classes\\(CLSID|Interface|TypeLib)\]$/ { print }'
}

same_as() {  # same_as BEFORE AFTER
  for f in "$work/$1"-*.reg; do
    g="$work/$2${f#"$work/$1"}"
    if ! diff -q <(readable "$f") <(readable "$g") >/dev/null; then
      fail "registry differs from the start: ${f##*/}"
      diff <(readable "$f") <(readable "$g") | head -20
    fi
  done
}

has_key() {  # has_key KEY VIEW
  run reg query "$1" "/reg:$2"
}

expect_key() { has_key "$1" "$2" || fail "missing after $3: $1 (view $2)"; }
expect_no_key() { ! has_key "$1" "$2" || fail "left after $3: $1 (view $2)"; }

snapshot before

echo "== per machine, 32-bit"
run regsvr32 /s "$ocx32" || fail "regsvr32 exit $? for the 32-bit build"
expect_key "HKLM\\Software\\Classes\\CLSID\\$clsid\\InprocServer32" 32 "registering"
expect_key 'HKLM\Software\Classes\OvreltSchrittleiste.Schrittleiste\CurVer' 64 "registering"
expect_key 'HKLM\Software\Classes\OvreltSchrittleiste.Schrittleiste.1\CLSID' 64 "registering"
expect_key 'HKLM\Software\Classes\TypeLib\{E47CB2CA-893D-4B75-96E1-2E539DCE6EFB}\1.0\0\win32' 64 "registering"

if [ -n "$ocx64" ]; then
  echo "== per machine, 64-bit beside it"
  run regsvr32 /s "$ocx64" || fail "regsvr32 exit $? for the 64-bit build"
  expect_key "HKLM\\Software\\Classes\\CLSID\\$clsid\\InprocServer32" 64 "registering the 64-bit build"
  run regsvr32 /u /s "$ocx32" || fail "regsvr32 /u exit $? for the 32-bit build"
  expect_no_key "HKLM\\Software\\Classes\\CLSID\\$clsid" 32 "unregistering the 32-bit build"
  expect_key "HKLM\\Software\\Classes\\CLSID\\$clsid\\InprocServer32" 64 "unregistering the 32-bit build"
  expect_key 'HKLM\Software\Classes\OvreltSchrittleiste.Schrittleiste\CurVer' 64 "unregistering the 32-bit build"
  expect_key 'HKLM\Software\Classes\TypeLib\{E47CB2CA-893D-4B75-96E1-2E539DCE6EFB}\1.0\0\win64' 64 "unregistering the 32-bit build"
  run regsvr32 /u /s "$ocx64" || fail "regsvr32 /u exit $? for the 64-bit build"
else
  echo "(no 64-bit build given: side by side not checked)"
  run regsvr32 /u /s "$ocx32" || fail "regsvr32 /u exit $? for the 32-bit build"
fi
expect_no_key 'HKLM\Software\Classes\OvreltSchrittleiste.Schrittleiste' 64 "unregistering"
snapshot machine
same_as before machine

echo "== per user"
for ocx in "$ocx32" $ocx64; do
  run regsvr32 /s /n /i:user "$ocx" || fail "regsvr32 /n /i:user exit $? for $ocx"
done
expect_key "HKCU\\Software\\Classes\\CLSID\\$clsid\\InprocServer32" 32 "registering per user"
expect_key 'HKCU\Software\Classes\OvreltSchrittleiste.Schrittleiste\CurVer' 64 "registering per user"
expect_no_key 'HKLM\Software\Classes\OvreltSchrittleiste.Schrittleiste' 64 "registering per user"
for ocx in "$ocx32" $ocx64; do
  run regsvr32 /u /s /n /i:user "$ocx" || fail "regsvr32 /u /n /i:user exit $? for $ocx"
done
snapshot user
same_as before user

# The keys the server writes, in the build's own view of the registry, as one text: the classes root left
# off, the module's path and folder as @MODULE@ and @FOLDER@.
subtree() {  # subtree ROOT VIEW OCX
  local root=$1 view=$2 module=${3//\\/\\\\} key
  local folder=${module%OvreltSchrittleiste.ocx} long=${root/HKLM/HKEY_LOCAL_MACHINE}
  long=${long/HKCU/HKEY_CURRENT_USER}
  for key in "CLSID\\$clsid" OvreltSchrittleiste.Schrittleiste OvreltSchrittleiste.Schrittleiste.1 \
             'TypeLib\{E47CB2CA-893D-4B75-96E1-2E539DCE6EFB}' 'Interface\{22761B22-C306-4BA8-8457-91C0351B5598}' \
             'Interface\{F93C782C-9767-4644-80CF-FDCA5BFD3651}'; do
    if ! run reg export "$root\\$key" "$work/subtree.reg" /y "/reg:$view"; then
      echo "(no key $key)"
      continue
    fi
    iconv -f UTF-16LE -t UTF-8 "$work/subtree.reg" | tr -d '\r' | sed '1s/^\xEF\xBB\xBF//' | grep -v '^Windows Registry Editor' |
      ROOT="[$long\\" MODULE=$module FOLDER=$folder awk '
        function swap(text, from, to,   at, out) {
          out = ""
          while ((at = index(text, from)) > 0) { out = out substr(text, 1, at - 1) to; text = substr(text, at + length(from)) }
          return out text
        }
        NF == 0 { next }
        # From the environment: awk would read the backslashes of -v values as escapes.
        { $0 = swap($0, ENVIRON["ROOT"], "["); $0 = swap($0, ENVIRON["MODULE"], "@MODULE@")
          print swap($0, ENVIRON["FOLDER"], "@FOLDER@") }'
  done
}

echo "== the registered subtree, each build alone"
for scope in machine user; do
  if [ $scope = machine ]; then root='HKLM\Software\Classes' args=(/s); else root='HKCU\Software\Classes' args=(/s /n /i:user); fi
  for bits in 32 64; do
    if [ $bits = 32 ]; then ocx=$ocx32; else ocx=$ocx64; fi
    [ -n "$ocx" ] || continue
    run regsvr32 "${args[@]}" "$ocx" || fail "regsvr32 ${args[*]} exit $? for the $bits-bit build"
    subtree "$root" $bits "$ocx" >"$work/actual"
    grep -v '^#' "$here/registration_expected.txt" | sed "s/@PLATFORM@/win$bits/" >"$work/expected"
    if ! diff "$work/expected" "$work/actual" >"$work/diff"; then
      fail "the $bits-bit build's subtree per $scope differs from registration_expected.txt (< expected, > registered)"
      head -40 "$work/diff"
    fi
    run regsvr32 /u "${args[@]}" "$ocx" || fail "regsvr32 /u ${args[*]} exit $? for the $bits-bit build"
  done
done
snapshot subtrees
same_as before subtrees

rm -rf "$work"
if [ $failures -ne 0 ]; then
  echo "$failures registration check(s) failed"
  exit 1
fi
echo "registration: all checks passed"
