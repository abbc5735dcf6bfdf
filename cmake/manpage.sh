#!/usr/bin/env bash
# cmake/manpage.sh PROGRAM VERSION OUT.1: the manual page, made from the program's own --help texts.
set -euo pipefail
program=$1 version=$2 out=$3
# A line that troff would read as a request, or a backslash, is escaped.
roff() { sed -e 's/\\/\\e/g' -e 's/^\([.'"'"']\)/\\\&\1/'; }
{
  echo ".TH SCHRITTLEISTE-SIM 1 \"\" \"schrittleiste-sim $version\" \"User Commands\""
  echo ".SH NAME"
  echo "schrittleiste-sim \\- dry-run a material change on a simulated line; check a file area; draw its atlas"
  echo ".SH SYNOPSIS"
  # Every subcommand the program's own help lists, each with its own help.
  subcommands=$("$program" --help | awk '/^Subcommands:/ { on = 1; next } on && /^  [a-z]/ { print $1 }')
  for section in $subcommands; do
    echo ".B schrittleiste-sim $section"
    "$program" "$section" --help | sed -n 's/^Usage: schrittleiste-sim [a-z]* //p' | roff
    echo ".br"
  done
  echo ".B schrittleiste-sim \\-\\-version"
  for section in "" $subcommands; do
    if [ -z "$section" ]; then echo ".SH DESCRIPTION"; else echo ".SH \"COMMAND ${section^^}\""; fi
    echo ".nf"
    # shellcheck disable=SC2086
    "$program" $section --help | roff
    echo ".fi"
  done
  echo ".SH EXIT STATUS"
  echo "0: done, or (check) a clean file area. 1: check found problems, or run could not write a picture or"
  echo "its output. 2: a scenario, file area or argument that cannot be read; nothing was played."
  echo ".SH SCENARIOS"
  echo "A scenario is a JSON object: fileArea (the file area's folder, relative to the scenario; required),"
  echo "language, texts, screen, variables (the line's process variables and their start values), desktop"
  echo "(windows, programs, code pages), until and events. Each event has at (ms of virtual time) and one"
  echo "action: set, call, variables, press, snapshot, desktop, destroy or fail. run writes trace.jsonl (one"
  echo "JSON object a line, each with t and ev), a PNG per snapshot and index.html."
  echo "/usr/share/doc/schrittleiste-sim/SCENARIOS.md is the full reference of the format, the trace and the"
  echo "file area's layout."
  echo ".SH FILES"
  echo "/usr/share/schrittleiste-sim/examples: an example line's file area and scenarios."
  echo ".br"
  echo "/usr/share/doc/schrittleiste-sim: SCENARIOS.md and INTEGRATION.md, the HMI engineer's guide."
} >"$out"
