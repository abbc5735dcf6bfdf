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
  echo ".B schrittleiste-sim run"
  echo "SCENARIO [\\-\\-out DIR] [\\-\\-text\\-metric font|fixed]"
  echo ".br"
  echo ".B schrittleiste-sim check"
  echo "FILEAREA [\\-\\-scenario SCENARIO]"
  echo ".br"
  echo ".B schrittleiste-sim atlas"
  echo "AREA \\-\\-out DIR [\\-\\-scenario FILE] [\\-\\-languages LIST] [\\-\\-resolutions LIST] [\\-\\-machines K1,K2,...] [\\-\\-jobs N]"
  echo ".br"
  echo ".B schrittleiste-sim \\-\\-version"
  for section in "" run check atlas; do
    if [ -z "$section" ]; then echo ".SH DESCRIPTION"; else echo ".SH \"COMMAND ${section^^}\""; fi
    echo ".nf"
    # shellcheck disable=SC2086
    "$program" $section --help | roff
    echo ".fi"
  done
  echo ".SH FILES"
  echo "/usr/share/schrittleiste-sim/examples: an example line's file area and scenarios."
} >"$out"
