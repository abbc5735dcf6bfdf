#!/usr/bin/env bash
# cmake/manpage.sh PROGRAM VERSION OUT.1: the manual page, made from the program's own --help texts: each
# subcommand's usage, options and notes, and its exit status from the sentence of its help that tells it.
set -euo pipefail
program=$1 version=$2 out=$3
share=/usr/share/schrittleiste-sim/examples

# A line that troff would read as a request, or a backslash, is escaped; a minus is a minus.
roff() { sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e 's/^\([.'"'"']\)/\\\&\1/'; }

# options SUBCOMMAND: the help's Positionals and Options as tagged paragraphs. CLI11 puts the name at
# column 2 and the text at column 30, on the name's line or, for a long name, on the next.
options() {
  "$program" "$1" --help | awk '
    /^(Positionals|Options):$/ { on = 1; next }
    on && /^$/ { on = 0; flush(); next }
    !on { next }
    /^  [^ ]/ {
      flush()
      name = substr($0, 3, 28); sub(/ +$/, "", name)
      text = length($0) > 30 ? substr($0, 31) : ""
      if (length(substr($0, 3)) > 28 && substr($0, 30, 1) != " ") { name = substr($0, 3); text = "" }
      next
    }
    { t = $0; sub(/^ +/, "", t); text = text == "" ? t : text " " t }
    function flush() {
      if (name == "") return
      print ".TP"; print ".B " name; print text
      name = ""; text = ""
    }
    END { flush() }' | roff | sed 's/^\\\&\.\(TP\|B \)/.\1/'
}

# notes SUBCOMMAND: the help's text after its options.
notes() { "$program" "$1" --help | awk 'seen && /^$/ { after = 1; next } /^Options:$/ { seen = 1 } after'; }

# exit_status SUBCOMMAND: the sentence of its notes that tells its exit codes, joined to one line.
exit_status() { notes "$1" | tr '\n' ' ' | sed -n 's/.*\(Exit [0-9].*\)$/\1/p' | sed 's/ *$//'; }

subcommands=$("$program" --help | awk '/^Subcommands:/ { on = 1; next } on && /^  [a-z]/ { print $1 }')
{
  echo ".TH SCHRITTLEISTE-SIM 1 \"\" \"schrittleiste-sim $version\" \"User Commands\""
  echo ".nh"
  echo ".SH NAME"
  echo "schrittleiste-sim \\- dry-run a material change on a simulated line; check a file area; draw its atlas"
  echo ".SH SYNOPSIS"
  for section in $subcommands; do
    echo ".B schrittleiste-sim $section"
    "$program" "$section" --help | sed -n 's/^Usage: schrittleiste-sim [a-z]* //p' | roff
    echo ".br"
  done
  echo ".B schrittleiste-sim \\-\\-help"
  echo ".br"
  echo ".B schrittleiste-sim \\-\\-version"
  echo ".SH DESCRIPTION"
  "$program" --help | awk '/^Usage:/ { exit } { print }' | roff
  echo ".PP"
  echo "Every subcommand takes \\fB\\-h\\fR, \\fB\\-\\-help\\fR and prints its own help."
  for section in $subcommands; do
    echo ".SH \"COMMAND ${section^^}\""
    "$program" "$section" --help | head -1 | roff
    echo ".PP"
    echo ".B schrittleiste-sim $section"
    "$program" "$section" --help | sed -n 's/^Usage: schrittleiste-sim [a-z]* //p' | roff
    echo ".SS Options"
    options "$section"
    echo ".SS Notes"
    notes "$section" | roff
  done
  echo ".SH EXIT STATUS"
  for section in $subcommands; do
    echo ".TP"
    echo ".B $section"
    status=$(exit_status "$section")
    if [ -z "$status" ] && [ "$section" = serve ]; then
      # serve's help tells how it ends, not its codes.
      status="Exit 0 when the session ended and its trace was written, 1 when its output folder or trace could not be written or the control's end did not return within the scenario's endWaitMs, 2 for a folder or scenario that cannot be read or an address that cannot be listened on."
    fi
    [ -n "$status" ] || { echo "manpage: the help of $section tells no exit status" >&2; exit 1; }
    echo "$status" | roff
  done
  echo ".TP"
  echo ".B \\-\\-help, \\-\\-version"
  echo "Exit 0."
  echo ".PP"
  echo "Every subcommand: 2 for an unknown subcommand, an unknown or bad option or an unusable"
  echo "\\fB\\-\\-font\\-file\\fR, with one line on standard error; 1 for a failure of the program itself, also"
  echo "with one line."
  echo ".SH EXAMPLES"
  echo "Check the example line's file area, alone and with the machines and steps of a scenario; both"
  echo "print \\fBclean\\fR and exit 0:"
  echo ".PP"
  echo ".nf"
  echo ".RS 4"
  echo "schrittleiste-sim check $share/line" | roff
  echo "schrittleiste-sim check $share/line \\" | roff
  echo "    --scenario $share/scenarios/full-procedure.json" | roff
  echo ".RE"
  echo ".fi"
  echo ".PP"
  echo "Play a scenario and read its report, \\fI/tmp/typical/index.html\\fR (and \\fIreport.pdf\\fR beside it); it prints a summary"
  echo "line and exits 0:"
  echo ".PP"
  echo ".nf"
  echo ".RS 4"
  echo "schrittleiste-sim run $share/scenarios/typical-event.json \\" | roff
  echo "    --out /tmp/typical" | roff
  echo ".RE"
  echo ".fi"
  echo ".PP"
  echo "Draw every step's panel in English at 1280 pixels into \\fI/tmp/atlas\\fR; nothing is flagged on"
  echo "the example line, so it exits 0 (1 when a text does not fit or a picture is missing):"
  echo ".PP"
  echo ".nf"
  echo ".RS 4"
  echo "schrittleiste-sim atlas $share/line \\" | roff
  echo "    --languages en --resolutions 1280 --out /tmp/atlas" | roff
  echo ".RE"
  echo ".fi"
  echo ".PP"
  echo "Try the example line by hand: open the address it prints in a browser, and end with Ctrl-C, which"
  echo "writes the session's trace to \\fI/tmp/serve/trace.jsonl\\fR:"
  echo ".PP"
  echo ".nf"
  echo ".RS 4"
  echo "schrittleiste-sim serve $share/line --out /tmp/serve" | roff
  echo ".RE"
  echo ".fi"
  echo ".SH SCENARIOS"
  echo "A scenario is a JSON object: fileArea (the file area's folder, relative to the scenario; required),"
  echo "language, texts, screen, variables (the line's process variables and their start values), desktop"
  echo "(windows, programs, code pages), until and events. Each event has at (ms of virtual time) and one"
  echo "action: set, call, variables, press, snapshot, desktop, destroy or fail. run writes trace.jsonl (one"
  echo "JSON object a line, each with t and ev), a PNG per snapshot, index.html (the report) and report.pdf."
  echo "/usr/share/doc/schrittleiste\\-sim/SCENARIOS.md is the full reference of the format, the trace and the"
  echo "file area's layout."
  echo ".SH FILES"
  echo "/usr/share/schrittleiste\\-sim/examples: an example line's file area and scenarios."
  echo ".br"
  echo "/usr/share/doc/schrittleiste\\-sim: SCENARIOS.md and INTEGRATION.md, the HMI engineer's guide."
} >"$out"
