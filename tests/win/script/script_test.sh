#!/usr/bin/env bash
# script_test.sh BITS SCRIPT-DIR LINE-DIR WORK-DIR
# Wine's own script host drives the control: each case gets a fresh folder of test host objects
# (config.txt), runs one script in cscript of the build's bitness, and checks what the script printed
# and what the host objects recorded. Scripts print "STEP <name> <Err.Number> <size of record.txt>"
# after each statement, so each statement's records are the bytes between two such lines.
set -u
bits=$1 here=$2 line=$3 work=$4
if [ "$bits" = 64 ]; then
  loader=/usr/lib/wine/wine64 arch=AMD64
else
  loader=wine arch=x86
fi
export WINEDEBUG="${WINEDEBUG:--all}"
line_win=$(winepath -w "$line" 2>/dev/null)
tab=$'\t'
failures=0
case_name=""

fail() {
  echo "FAIL [$case_name] $*"
  failures=$((failures + 1))
}

base_config() {
  cat <<CONFIG
var${tab}parameter<.maschinenanzahl>${tab}Integer${tab}3
var${tab}parameter<.maschinenbez_1>${tab}String${tab}M1
var${tab}parameter<.maschinenbez_2>${tab}String${tab}M2
var${tab}parameter<.maschinenbez_3>${tab}String${tab}M3
var${tab}parameter<.aufloesung>${tab}Integer${tab}1280
var${tab}Ch-1.param_client<.arabisch>${tab}Boolean${tab}False
var${tab}Ch1.T_zyk_linie<.mw_schritt_am>${tab}Integer${tab}2003
var${tab}Ch1.T_zyk_linie<.mw_handein>${tab}Integer${tab}257
var${tab}Ch1.T_zyk_linie<.mw_schritt_customer>${tab}Integer${tab}0
var${tab}Ch1.T_zyk_linie<.mw_funktion>${tab}Integer${tab}0
var${tab}Ch1.T_zyk_linie<.mw_handein2>${tab}Integer${tab}0
var${tab}Ch1.M1_T_zyk_allge<.mM1_mw_visubits>${tab}Integer${tab}0
var${tab}Ch1.M2_T_zyk_allge<.mM2_mw_visubits>${tab}Integer${tab}17
var${tab}Ch1.M3_T_zyk_allge<.mM3_mw_visubits>${tab}Integer${tab}0
text${tab}@MaterialChange.M2.3${tab}Change the die and confirm with OK
root${tab}${line_win}
CONFIG
}

# run_case NAME SCRIPT [CONFIG-LINE...]: tab-separated fields in the config lines are written as "|".
run_case() {
  case_name=$1
  local script=$2
  shift 2
  dir="$work/$case_name"
  rm -rf "$dir"
  mkdir -p "$dir"
  { base_config; for l in "$@"; do printf '%s\n' "${l//|/$tab}"; done; } >"$dir/config.txt"
  # Wine's VBScript has no ExecuteGlobal: the shared step helper is appended (procedures are known
  # before the script runs, wherever they stand).
  case $script in
    *.vbs) cat "$here/$script" "$here/step.vbs" >"$dir/$script" ;;
    *) cp "$here/$script" "$dir/" ;;
  esac
  local dir_win
  dir_win=$(winepath -w "$dir" 2>/dev/null)
  # A relative script path: an absolute Unix one would be taken as a switch.
  (cd "$dir" && OVRELT_TEST_HOSTS="$dir_win" "$loader" cscript //nologo "$script" "$dir_win" \
     >"$dir/out.raw" 2>"$dir/err.txt" </dev/null)
  rc=$?
  tr -d '\r' <"$dir/out.raw" >"$dir/out.txt"
  tr -d '\r' <"$dir/record.txt" >"$dir/record.lf" 2>/dev/null || : >"$dir/record.lf"
  [ "$rc" = 17 ] || fail "exit code $rc, not the script's own 17"
  grep -qx END "$dir/out.txt" || fail "no end marker"
}

# expect_err STEP NUMBER: the statement's Err.Number.
expect_err() {
  local got
  got=$(awk -v s="$1" '$1 == "STEP" && $2 == s { print $3 }' "$dir/out.txt")
  [ "$got" = "$2" ] || fail "step $1: Err.Number '${got}', expected $2"
}

expect_out() { grep -qxF -- "$1" "$dir/out.txt" || fail "output lacks line: $1"; }

# The record lines of one statement: between the previous STEP line's size and its own.
records_of() {
  local from to
  read -r from to < <(awk -v s="$1" '$1 == "STEP" { if ($2 == s) { print prev + 0, $4; exit } prev = $4 }' \
                     "$dir/out.txt")
  [ -n "${to:-}" ] || return
  tail -c +$((from + 1)) "$dir/record.txt" | head -c $((to - from)) | tr -d '\r'
}

# has STEP TEXT / lacks STEP TEXT: a record line of that statement contains TEXT ("|" for a tab).
has() { records_of "$1" | grep -qF -- "${2//|/$tab}" || fail "step $1: no record with '$2'"; }
lacks() { ! records_of "$1" | grep -qF -- "${2//|/$tab}" || fail "step $1: unexpected record with '$2'"; }
none() { [ -z "$(records_of "$1")" ] || fail "step $1: expected no record, got: $(records_of "$1" | head -3)"; }
# The first reads of a statement, in order.
reads_start() {
  local step=$1 got want
  shift
  want=$(printf '%s\n' "$@")
  got=$(records_of "$step" | awk -F'\t' '$1 == "read" { print $3 }' | head -n $#)
  [ "$got" = "$want" ] || fail "step $step: reads were [$(echo $got)], expected [$(echo $want)]"
}
no_report_anywhere() { ! grep -q "^report${tab}" "$dir/record.lf" || fail "unexpected report: $(grep "^report" "$dir/record.lf" | head -2)"; }

cyclic=(Ch1.T_zyk_linie"<.mw_schritt_am>" Ch1.T_zyk_linie"<.mw_handein>" Ch1.T_zyk_linie"<.mw_schritt_customer>"
        Ch1.T_zyk_linie"<.mw_funktion>" Ch1.T_zyk_linie"<.mw_handein2>")
lookup_step="lookup|ok|@MaterialChange.M2.3|Change the die and confirm with OK"
report_text="###U:### ###B:false### ###F:0###"
bad_count=450 type_mismatch=13 overflow=6 no_member=438

# The host of the right bitness ran: the 64-bit build's class is not in the 32-bit registry view.
check_arch() {
  local got
  got=$(awk '$1 == "ARCH" { print $2 }' "$dir/out.txt")
  [ "$got" = "$arch" ] || fail "script host ran as '$got', expected $arch"
}

# --- VBScript, literals ----------------------------------------------------------------------------
run_case vbs_literals literals.vbs
check_arch
expect_out "TYPE _Schrittleiste"
for s in create HandOkErlaubt BackColor AktuelleMaschine startTrue WerteLesen SchrittTextAnzeigen \
         KopfzeileGedrueckt startFalse release; do expect_err $s 0; done
has create "create|ok|VariableServer"
reads_start create "parameter<.maschinenanzahl>" "parameter<.maschinenbez_1>" "parameter<.maschinenbez_2>" \
  "parameter<.maschinenbez_3>"
none HandOkErlaubt
none BackColor
none AktuelleMaschine
reads_start startTrue "${cyclic[@]}"
has startTrue "read|ok|Ch1.M2_T_zyk_allge<.mM2_mw_visubits>|Integer|17"
reads_start WerteLesen "${cyclic[@]}"
none SchrittTextAnzeigen
[ "$(records_of KopfzeileGedrueckt)" = "${lookup_step//|/$tab}${tab}vtable" ] ||
  fail "KopfzeileGedrueckt: records [$(records_of KopfzeileGedrueckt)]"
lacks startFalse "closeMe"
no_report_anywhere

# --- VBScript, variables (VT_VARIANT|VT_BYREF) and the versioned ProgID -----------------------------
run_case vbs_variables variables.vbs
for s in create HandOkErlaubt BackColorInteger BackColorLong AktuelleMaschine AktuelleMaschineText startTrue \
         WerteLesen SchrittTextAnzeigen SchrittTextAnzeigenCall KopfzeileGedrueckt startMinusOne startFalse; do
  expect_err $s 0
done
expect_out "VALUE b Boolean [True]"
expect_out "VALUE c Integer [255]"
expect_out "VALUE c4 Long [12632256]"
expect_out "VALUE m Integer [2]"
expect_out "VALUE ms String [3]"
expect_out "VALUE t Boolean [True]"
expect_out "VALUE s String [  Die Matrize wechseln  ]"
expect_out "VALUE a1 Boolean [True]"
expect_out "VALUE n Integer [-1]"
expect_out "VALUE f Boolean [False]"
[ "$(grep -c '^VALUE s String \[  Die Matrize wechseln  \]$' "$dir/out.txt")" = 2 ] || fail "the text variable changed"
reads_start startTrue "${cyclic[@]}"
reads_start WerteLesen "${cyclic[@]}"
has KopfzeileGedrueckt "$lookup_step"
# -1 in an Integer variable is True: the control refreshes at once.
reads_start startMinusOne "${cyclic[@]}"
no_report_anywhere

# --- VBScript, calls that do not fit ---------------------------------------------------------------
run_case vbs_wrong_calls wrong_calls.vbs
for s in WerteLesenOne WerteLesenTwo SchrittTextAnzeigenNone SchrittTextAnzeigenTwo \
         SchrittTextAnzeigenTwoVariables startIndexed KopfzeileIndexed; do
  expect_err $s $bad_count
done
for s in startRead WerteLesenPut unknown; do expect_err $s $no_member; done
for s in AktuelleMaschineText startTextVariable HandOkErlaubtText BackColorNull BackColorNullVariable \
         SchrittTextAnzeigenArray SchrittTextAnzeigenArrayVariable SchrittTextAnzeigenObject; do
  expect_err $s $type_mismatch
done
for s in AktuelleMaschineOverflow AktuelleMaschineOverflowVariable BackColorHuge; do expect_err $s $overflow; done
expect_err stillWorks 0
reads_start stillWorks "${cyclic[@]}"
# None of them reached a member: nothing was read between creation and the last call.
[ "$(awk '$1 == "STEP" && $2 == "create" { print $4 }' "$dir/out.txt")" = \
  "$(awk '$1 == "STEP" && $2 == "SchrittTextAnzeigenObject" { print $4 }' "$dir/out.txt")" ] ||
  fail "a rejected call reached the control"
no_report_anywhere

# --- VBScript, failing host objects ----------------------------------------------------------------
run_case vbs_failing_read failures.vbs \
  "fail|ReadVariable|Ch1.T_zyk_linie<.mw_handein2>|1234|Lesefehler|2" \
  "fail|LookupText|@MaterialChange.M2.3|5555|Kein Text|*"
for s in create WerteLesen SchrittTextAnzeigen startFalse WerteLesenAfterClose release; do expect_err $s 0; done
has WerteLesen "read|fail 1234|Ch1.T_zyk_linie<.mw_handein2>"
has WerteLesen "create|ok|ErrorReport"
has WerteLesen "report|ok|1234|Lesefehler|OvreltSchrittleiste.VariableServer|${report_text}WerteLesen|True|"
expect_err KopfzeileGedrueckt 5555
expect_out "ERR KopfzeileGedrueckt Kein Text | OvreltSchrittleiste.LanguageTexts"
has KopfzeileGedrueckt "lookup|fail 5555|@MaterialChange.M2.3"
lacks KopfzeileGedrueckt "report"
has startFalse "closeMe|ok"
# After the close a report goes to a new object again, as its first report.
has WerteLesenAfterClose "create|ok|ErrorReport"
has WerteLesenAfterClose "report|ok|1234|Lesefehler|OvreltSchrittleiste.VariableServer|${report_text}WerteLesen|True|"

# Machine 6 has no designation: KopfzeileGedrueckt hands the index error to the script, as the error itself.
run_case vbs_machine_six failures.vbs "var|Ch1.T_zyk_linie<.mw_schritt_am>|Integer|6003"
for s in create WerteLesen SchrittTextAnzeigen startFalse release; do expect_err $s 0; done
expect_err KopfzeileGedrueckt 9
expect_out "ERR KopfzeileGedrueckt Subscript out of range | OvreltSchrittleiste"

# Each host object missing in turn: no statement fails, the script runs to its end.
for kind in ErrorReport VariableServer LanguageTexts PathResolver; do
  run_case "vbs_no_${kind}" failures.vbs "fail|Create|${kind}|429|Kein Objekt|*" \
    "fail|ReadVariable|Ch1.T_zyk_linie<.mw_handein2>|1234|Lesefehler|*"
  for s in create WerteLesen SchrittTextAnzeigen startFalse WerteLesenAfterClose release; do expect_err $s 0; done
  grep -qF "create${tab}fail 429${tab}${kind}" "$dir/record.lf" || fail "no failed creation of $kind"
done
# Without an error-report object the failed report ends the reporting procedure: no step display.
case_name=vbs_no_ErrorReport dir="$work/vbs_no_ErrorReport"
has WerteLesen "read|fail 1234|Ch1.T_zyk_linie<.mw_handein2>"
lacks WerteLesen "mM2_mw_visubits"
has KopfzeileGedrueckt "$lookup_step"
# Without a variable server every read fails and each is reported; the control names the missing class.
case_name=vbs_no_VariableServer dir="$work/vbs_no_VariableServer"
has WerteLesen "report|ok|429|ActiveX component can't create object|OvreltSchrittleiste.VariableServer|${report_text}WerteLesen|False|"
expect_err KopfzeileGedrueckt 0
case_name=vbs_no_LanguageTexts dir="$work/vbs_no_LanguageTexts"
expect_err KopfzeileGedrueckt 429

# --- JScript ---------------------------------------------------------------------------------------
run_case js_main main.js
for s in create HandOkErlaubt BackColor AktuelleMaschine startTrue WerteLesen SchrittTextAnzeigen \
         KopfzeileGedrueckt startFalse release; do expect_err $s 0; done
reads_start startTrue "${cyclic[@]}"
reads_start WerteLesen "${cyclic[@]}"
none SchrittTextAnzeigen
expect_out "VALUE text string [Die Matrize wechseln]"
[ "$(records_of KopfzeileGedrueckt)" = "${lookup_step//|/$tab}${tab}vtable" ] ||
  fail "KopfzeileGedrueckt: records [$(records_of KopfzeileGedrueckt)]"
# JScript shows the HRESULTs themselves.
expect_err WerteLesenOne -2147352562
expect_err AktuelleMaschineText -2147352571
no_report_anywhere

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed; outputs under $work"
  exit 1
fi
echo "all script cases passed"
