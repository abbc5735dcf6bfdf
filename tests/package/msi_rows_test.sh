#!/usr/bin/env bash
# msi_rows_test.sh MSI ROWS32 ROWS64: the Registry table of the built MSI holds exactly the rows that the
# registration table gives for each build (the entries both builds share once, from the 32-bit build),
# each in its component, under HKCR. Needs no Wine: msiinfo reads the package.
set -u
msi=$1 rows32=$2 rows64=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

expected() {
  awk -F'\t' -v OFS='\t' '
    FILENAME == ARGV[1] && $1 == "own"    { print "0", $2, $3, $4, "Control32" }
    FILENAME == ARGV[1] && $1 == "shared" { print "0", $2, $3, $4, "Shared" }
    FILENAME == ARGV[2] && $1 == "own"    { print "0", $2, $3, $4, "Control64" }
  ' "$rows32" "$rows64" | LC_ALL=C sort
}
# The row names are generated; the rest is what the installer writes. Three header lines.
actual() {
  msiinfo export "$msi" Registry | tr -d '\r' | tail -n +4 | cut -f2- | LC_ALL=C sort
}

expected >"$work/expected"
actual >"$work/actual" || { echo "FAIL: msiinfo cannot export the Registry table of $msi"; exit 1; }
[ -s "$work/expected" ] || { echo "FAIL: no registration rows in $rows32 and $rows64"; exit 1; }
if ! diff "$work/expected" "$work/actual" >"$work/diff"; then
  echo "FAIL: the MSI's registry rows differ from the registration table (< table, > MSI):"
  head -40 "$work/diff"
  exit 1
fi
echo "msi rows: $(wc -l <"$work/actual") rows, as the registration table gives them"
