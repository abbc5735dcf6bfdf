#!/usr/bin/env bash
# Under a file-size limit (ulimit -f) run, atlas and serve say which output could not be written, as on a
# full disk, and exit 1; no temporary file or folder is left, and the output of the run before is intact.
# usage: file_size_limit_test.sh SIM SOURCE_DIR
set -u
sim=$1 src=$2
work=$(mktemp -d)
trap 'kill "${server:-}" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
command -v curl >/dev/null || { echo "no curl (scripts/setup installs it)"; exit 77; }

# The limit is the command's own: its messages go through pipes to files the limit does not touch.
limited() {  # limited NAME COMMAND...: runs it under ulimit -f 1; its exit status in $work/NAME.exit
  local name=$1
  shift
  (ulimit -f 1 && exec "$@") >  >(cat >"$work/$name.out") 2> >(cat >"$work/$name.err")
  echo $? >"$work/$name.exit"
  wait
}
# The output of the run before, and nothing of ours beside it.
check() {  # check NAME DIR: exit 1, the disk's words, DIR as it was
  local name=$1 dir=$2
  [ "$(cat "$work/$name.exit")" = 1 ] || fail "$name: exit $(cat "$work/$name.exit"): $(head -c 300 "$work/$name.err")"
  grep -q "(the disk may be full)" "$work/$name.err" || fail "$name does not say what it could not write: $(head -c 300 "$work/$name.err")"
  left=$(find "$dir" -name '.*' | head -3)
  [ -z "$left" ] || fail "$name left temporaries: $left"
  diff -r "$work/before" "$dir" >/dev/null || fail "$name changed the output of the run before"
}

out=$work/run
"$sim" run "$src/examples/scenarios/full-procedure.json" --out "$out" >/dev/null || fail "run without a limit"
cp -r "$out" "$work/before"
limited run "$sim" run "$src/examples/scenarios/full-procedure.json" --out "$out"
check run "$out"

out=$work/atlas
rm -rf "$work/before"
"$sim" atlas "$src/examples/line" --languages en --resolutions 800 --out "$out" >/dev/null 2>&1
cp -r "$out" "$work/before"
limited atlas "$sim" atlas "$src/examples/line" --languages en --resolutions 800 --out "$out"
check atlas "$out"

# serve: ten minutes of virtual time make a trace beyond the limit; the stop cannot write it.
out=$work/serve
rm -rf "$work/before"
mkdir -p "$out"
echo '{"t":0,"ev":"the trace of the session before"}' >"$out/trace.jsonl"
cp -r "$out" "$work/before"
(ulimit -f 1 && exec "$sim" serve "$src/examples/line" --out "$out") > >(cat >"$work/serve.out") \
  2> >(cat >"$work/serve.err") &
server=$!
timeout 10 sh -c "until grep -q '^serving ' '$work/serve.out'; do sleep 0.1; done" || fail "serve did not start"
url=$(sed -n 's/^serving //p' "$work/serve.out")
curl -sS -o /dev/null -H "X-Token: ${url##*token=}" -d '{"ms": 600000}' "${url%%/?token=*}/api/advance" ||
  fail "serve did not play"
kill -TERM "$server"
wait "$server"
echo $? >"$work/serve.exit"
server=
check serve "$out"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "file-size limit: run, atlas and serve report it, exit 1 and leave the output before intact"
