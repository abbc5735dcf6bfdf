# Shared by the package tests that run inside scripts/wine-session: failures, registry snapshots.
failures=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# Never pipe wine into another command: its helpers keep pipes open.
run() { "$@" >"$work/out" 2>&1 </dev/null; }
finish() {
  if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "$1: all checks passed"
}

# snapshot NAME ROOT...: each root's export in both registry views.
snapshot() {
  local name=$1 root view
  shift
  for root in "$@"; do
    for view in 32 64; do
      run wine reg export "$root" "$work/$name-$(echo "$root" | tr '\\ ' '__')-$view.reg" /y "/reg:$view"
    done
  done
}

# The export as text, without empty container keys that are made once and never removed: the user's
# CLSID, Interface and TypeLib keys (by the first per-user registration of any server) and the
# installer's Installer, Features, Products, UpgradeCodes, UserData and Components keys (by its first
# install): what they held is compared as their subkeys. With
# IGNORE_INSTALLER=1 also without the installer's records of its products.
readable() {
  iconv -f UTF-16LE -t UTF-8 "$1" | tr -d '\r' |
    awk -v ignore="${IGNORE_INSTALLER:-0}" 'BEGIN { RS = ""; ORS = "\n\n" }
         /^\[HKEY_CURRENT_USER\\Software\\Classes\\(CLSID|Interface|TypeLib)\]$/ { next }
         /^\[HKEY_LOCAL_MACHINE\\Software\\Classes\\Installer(\\(Features|Products|UpgradeCodes))?\]$/ { next }
         /^\[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\(UpgradeCodes|UserData(\\S-1-5-18(\\(Components|Products))?)?)\]$/ { next }
         ignore == 1 && /^\[HKEY_LOCAL_MACHINE\\Software\\Classes\\Installer\\/ { next }
         { print }'
}

same_as() {  # same_as BEFORE AFTER WHAT
  local f g
  for f in "$work/$1"-*.reg; do
    g="$work/$2${f#"$work/$1"}"
    if ! diff -q <(readable "$f") <(readable "$g") >/dev/null 2>&1; then
      fail "$3: ${f##*/} differs"
      diff <(readable "$f") <(readable "$g") | head -30
    fi
  done
}

# The prefix's files, without those Wine itself changes as it runs, and without the installer's cache
# folder when it is empty (its first install makes it).
files_of_prefix() {
  (cd "$WINEPREFIX/drive_c" && find . -path ./windows/temp -prune -o -path './users/*/Temp' -prune -o \
    -path './users/*/AppData/Local/Temp' -prune -o -path ./windows/Installer -empty -prune -o -print | LC_ALL=C sort)
}

# docs_whole DIR DOC...: each document is in DIR and every picture it shows lies beside it.
docs_whole() {
  local dir=$1 doc picture
  shift
  for doc in "$@"; do
    [ -s "$dir/$doc" ] || { fail "no $doc in $dir"; continue; }
    for picture in $(grep -o '](\([A-Za-z0-9_./-]*\.png\))' "$dir/$doc" | sed 's/^](//; s/)$//'); do
      [ -s "$dir/$picture" ] || fail "$doc shows $picture, which is not beside it"
    done
  done
}
