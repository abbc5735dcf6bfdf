#!/usr/bin/env bash
# manpage_test.sh PROGRAM PAGE.1.gz: the manual page tells what the program's help tells: every
# subcommand with each of its options, each subcommand's exit status as its help words it, and examples
# of every subcommand; man renders it without a warning.
set -u
program=$1 page=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

LC_ALL=C.UTF-8 MANWIDTH=200 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" >/dev/null 2>"$work/warnings" ||
  fail "man cannot render the page"
[ ! -s "$work/warnings" ] || fail "man warns: $(head -5 "$work/warnings")"
# The page as text, one line a paragraph, so that a sentence can be looked for whole; hyphens and minus
# signs as the help writes them.
LC_ALL=C.UTF-8 MANWIDTH=10000 man -E UTF-8 -l "$page" 2>/dev/null | sed 's/\xe2\x80\x90/-/g; s/\xe2\x88\x92/-/g' \
  >"$work/page"
section() {  # section NAME: the lines of that section of the page, whose heading stands at the margin
  awk -v name="$1" '/^[A-Z]/ { on = ($0 == name); next } on { sub(/^ +/, ""); gsub(/  +/, " "); print }' "$work/page"
}
squeeze() { tr '\n' ' ' | sed 's/  */ /g; s/^ //; s/ $//'; }

subcommands=$("$program" --help | awk '/^Subcommands:/ { on = 1; next } on && /^  [a-z]/ { print $1 }')
[ -n "$subcommands" ] || fail "the program's help lists no subcommands"
section "EXIT STATUS" | squeeze >"$work/exit"
section EXAMPLES >"$work/examples"
for command in $subcommands; do
  section "COMMAND ${command^^}" >"$work/command"
  [ -s "$work/command" ] || { fail "no section COMMAND ${command^^}"; continue; }
  # Every option and positional of the help, as the help names it, in the command's own section.
  "$program" "$command" --help | awk '/^(Positionals|Options):$/ { on = 1; next } on && /^$/ { on = 0 }
    on && /^  [^ ]/ { print $1 }' | while IFS= read -r option; do
    grep -qF -- "$option" "$work/command" || echo "$option"
  done >"$work/missing"
  [ ! -s "$work/missing" ] || fail "COMMAND ${command^^} lacks $(paste -sd' ' "$work/missing")"
  grep -q "^$command " "$work/exit" || grep -q " $command Exit" "$work/exit" ||
    fail "EXIT STATUS has no entry for $command"
  said=$("$program" "$command" --help | squeeze | sed -n 's/.*\(Exit [0-9].*\)$/\1/p')
  if [ -n "$said" ]; then
    grep -qF -- "$said" "$work/exit" || fail "EXIT STATUS does not say what $command's help says: $said"
  fi
  grep -q "^schrittleiste-sim $command " "$work/examples" || fail "EXAMPLES has no example of $command"
done
# What the program answers to anything it cannot parse, and the codes beside.
grep -q "2 for an unknown subcommand" "$work/exit" || fail "EXIT STATUS does not tell the exit of a bad argument"
"$program" no-such-command >/dev/null 2>&1
[ $? -eq 2 ] || fail "an unknown subcommand does not exit 2, as the page says"
"$program" check --no-such-option . >/dev/null 2>&1
[ $? -eq 2 ] || fail "an unknown option does not exit 2, as the page says"

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "manual page: all checks passed"
