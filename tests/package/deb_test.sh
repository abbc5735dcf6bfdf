#!/usr/bin/env bash
# deb_test.sh DEB: the simulator's package follows Debian's policy (lintian finds no error or warning; a
# machine-readable copyright file and the changelog of its version), installs, its command works on the
# example area it carries as the manual page's examples say, and it is removed again. Installs into the
# machine (needs root, as CI has); dependencies through apt-get.
set -u
deb=$(realpath "$1")
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
version=$(dpkg-deb -f "$deb" Version)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
doc=/usr/share/doc/schrittleiste-sim

# Informational tags are advice; errors and warnings are policy. --allow-root: CI runs as root.
lintian --allow-root --fail-on error,warning --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1 ||
  fail "lintian: $(grep -E '^[EW]:' "$work/lintian" | head -20)$(grep -qE '^[EW]:' "$work/lintian" || head -5 "$work/lintian")"
# A role address of the project answers for it, the same in the changelog.
maintainer=$(dpkg-deb -f "$deb" Maintainer)
[[ "$maintainer" =~ ^[^\<\>]+\ \<[^@\<\>\ ]+@[^@\<\>\ ]+\>$ ]] || fail "Maintainer is not a name and an address: '$maintainer'"
dpkg-deb -x "$deb" "$work/tree"
if [ -s "$work/tree$doc/changelog.gz" ]; then
  zcat "$work/tree$doc/changelog.gz" >"$work/changelog"
  [ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ] ||
    fail "the changelog's newest entry is not of $version: add one to packaging/debian/changelog"
  [ "$(dpkg-parsechangelog -l "$work/changelog" -S Maintainer)" = "$maintainer" ] ||
    fail "the changelog's newest entry is not signed by the Maintainer, $maintainer"
else
  fail "no $doc/changelog.gz"
fi
head -1 "$work/tree$doc/copyright" 2>/dev/null |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "$doc/copyright is missing or not in the machine-readable format"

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
zcat /usr/share/man/man1/schrittleiste-sim.1.gz | grep -q "schrittleiste-sim $version" || fail "the manual page is not of $version"
# The manual page's examples, as an engineer would type them: each ends as the page says, with 0; serve
# until it serves, then stopped as the page says, with its trace written.
zcat /usr/share/man/man1/schrittleiste-sim.1.gz | awk '/^\.SH/ { on = ($0 == ".SH EXAMPLES") } on && /^\.RS/ { block = 1; next }
  on && /^\.RE/ { block = 0 } on && block' | sed 's/\\-/-/g; s/\\e/\\/g' | sed -e ':a' -e '/\\$/N; s/\\\n *//; ta' >"$work/examples"
rm -rf /tmp/typical /tmp/atlas /tmp/serve
[ "$(grep -c '^schrittleiste-sim ' "$work/examples")" -ge 4 ] || fail "the manual page has too few examples: $(cat "$work/examples")"
while read -r -a example; do
  [ "${example[0]}" = schrittleiste-sim ] || { fail "an example that is not a command: ${example[*]}"; continue; }
  example[0]=/usr/bin/schrittleiste-sim
  if [ "${example[1]}" = serve ]; then
    "${example[@]}" >"$work/serve.out" 2>&1 </dev/null &
    pid=$!
    for _ in $(seq 100); do grep -q '^serving http' "$work/serve.out" && break; sleep 0.1; done
    kill -INT $pid
    wait $pid || fail "the example '${example[*]}' stopped by Ctrl-C exit $?: $(head -3 "$work/serve.out")"
    [ -s /tmp/serve/trace.jsonl ] || fail "the example '${example[*]}' wrote no /tmp/serve/trace.jsonl"
  else
    "${example[@]}" >"$work/example.out" 2>&1 </dev/null || fail "the example '${example[*]}' exit $?: $(head -3 "$work/example.out")"
  fi
done <"$work/examples"
rm -rf /tmp/typical /tmp/atlas /tmp/serve
"${sudo_cmd[@]}" dpkg -r schrittleiste-sim >/dev/null 2>&1 || fail "dpkg -r exit $?"
[ ! -e /usr/bin/schrittleiste-sim ] || fail "the command is left after dpkg -r"
[ ! -e /usr/share/schrittleiste-sim ] || fail "the example area is left after dpkg -r"
[ ! -e /usr/share/doc/schrittleiste-sim/SCENARIOS.md ] || fail "the documents are left after dpkg -r"
if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "deb: all checks passed"
