#!/usr/bin/env bash
# deb_test.sh DEB: the simulator's package installs, its command works on the example area it carries, and
# it is removed again. Installs into the machine (needs root, as CI has); dependencies through apt-get.
set -u
deb=$(realpath "$1")
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
version=$(dpkg-deb -f "$deb" Version)

"${sudo_cmd[@]}" dpkg -i "$deb" >/tmp/deb_test.$$ 2>&1 ||
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -f install -y -qq >>/tmp/deb_test.$$ 2>&1 ||
  fail "installing: $(tail -5 /tmp/deb_test.$$)"
rm -f /tmp/deb_test.$$
[ "$(/usr/bin/schrittleiste-sim --version)" = "schrittleiste-sim $version" ] || fail "--version is not $version"
/usr/bin/schrittleiste-sim check /usr/share/schrittleiste-sim/examples/line || fail "check of the example area exit $?"
out=$(mktemp -d)
/usr/bin/schrittleiste-sim run /usr/share/schrittleiste-sim/examples/scenarios/typical-event.json --out "$out" \
  --text-metric fixed >/dev/null || fail "run of the example scenario exit $?"
[ -s "$out/trace.jsonl" ] || fail "the example scenario wrote no trace"
rm -rf "$out"
[ -s /usr/share/man/man1/schrittleiste-sim.1.gz ] || fail "no manual page"
for doc in SCENARIOS.md INTEGRATION.md; do
  [ -s "/usr/share/doc/schrittleiste-sim/$doc" ] || { fail "no /usr/share/doc/schrittleiste-sim/$doc"; continue; }
  for picture in $(grep -o '](\([A-Za-z0-9_./-]*\.png\))' "/usr/share/doc/schrittleiste-sim/$doc" | sed 's/^](//; s/)$//'); do
    [ -s "/usr/share/doc/schrittleiste-sim/$picture" ] || fail "$doc shows $picture, which is not beside it"
  done
done
for command in run check serve; do
  zcat /usr/share/man/man1/schrittleiste-sim.1.gz | grep -q "$command" || fail "the manual page lacks $command"
done
zcat /usr/share/man/man1/schrittleiste-sim.1.gz | grep -q "schrittleiste-sim $version" || fail "the manual page is not of $version"
"${sudo_cmd[@]}" dpkg -r schrittleiste-sim >/dev/null 2>&1 || fail "dpkg -r exit $?"
[ ! -e /usr/bin/schrittleiste-sim ] || fail "the command is left after dpkg -r"
[ ! -e /usr/share/schrittleiste-sim ] || fail "the example area is left after dpkg -r"
[ ! -e /usr/share/doc/schrittleiste-sim/SCENARIOS.md ] || fail "the documents are left after dpkg -r"
if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "deb: all checks passed"
