#!/bin/sh
# --font-file: the simulator draws and measures the panel's text in the font of the given file, so a step
# text breaks where that font makes it break; a file that is no font is refused before anything runs.
# usage: font_file_test.sh SIM SOURCE_DIR
set -u
sim=$1 src=$2
font=/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf  # far wider than the default panel font
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
[ -r "$font" ] || { echo "no $font (scripts/setup installs fonts-dejavu)"; exit 77; }

scenario=$src/tests/parity/corpus/text-one-and-two-lines.json
"$sim" run "$scenario" --out "$out/default" >/dev/null || fail "default run"
"$sim" run "$scenario" --font-file "$font" --out "$out/file" >/dev/null || fail "run with --font-file"
texts() { grep -o '"text":\[[^]]*\]' "$1/trace.jsonl"; }
texts "$out/default" >"$out/default.txt"
texts "$out/file" >"$out/file.txt"
[ -s "$out/default.txt" ] || fail "no step texts in the trace"
# The same steps, broken differently: the host's own text breaks one word earlier in the wider font.
[ "$(wc -l <"$out/default.txt")" = "$(wc -l <"$out/file.txt")" ] || fail "other snapshots with the font file"
grep -q '"7:A text the host gives itself, long enough to","need a second line of the panel"' "$out/default.txt" ||
  fail "default break moved: $(cat "$out/default.txt")"
grep -q '"7:A text the host gives itself, long enough","to need a second line of the panel"' "$out/file.txt" ||
  fail "the font file's widths did not move the break: $(cat "$out/file.txt")"
shot=03-the-host-s-own-text.png
[ -s "$out/default/$shot" ] && [ -s "$out/file/$shot" ] || fail "no $shot"
cmp -s "$out/default/$shot" "$out/file/$shot" && fail "the snapshot looks the same in both fonts"

# A file that is no font: exit 2 with one line, nothing written, for every command that draws.
for command in "run $src/examples/scenarios/typical-event.json --out $out/bad" \
  "atlas $src/examples/line --out $out/bad" "serve $src/examples/line --out $out/bad"; do
  # shellcheck disable=SC2086
  "$sim" $command --font-file "$src/README.md" >"$out/bad.txt" 2>&1
  rc=$?
  [ "$rc" = 2 ] || fail "$command: exit $rc: $(cat "$out/bad.txt")"
  grep -qx "schrittleiste-sim: --font-file: cannot read $src/README.md as a font" "$out/bad.txt" ||
    fail "$command: $(cat "$out/bad.txt")"
  [ ! -e "$out/bad" ] || fail "$command wrote output"
done
for command in run serve atlas; do
  "$sim" $command --help | grep -q -- "--font-file" || fail "$command --help does not tell --font-file"
done
echo "font file: the step text breaks at another word; a file that is no font is refused"
