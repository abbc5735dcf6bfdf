#!/usr/bin/env bash
# stand_ins_test.sh WINHOST SIM OUTDIR: plays stand-in-titles.json with --stand-ins in winhost and in the
# simulator (titles with a tab, line breaks and non-ASCII characters must reach both traces unchanged), then
# checks that the stand-in whose window never appears did not outlive winhost.
set -u
here=$(cd "$(dirname "$0")" && pwd)
winhost=$1 sim=$2 out=$3
bash "$here/../../../tools/winhost/parity_test.sh" "$winhost" "$sim" tests/win/hostile/stand-in-titles.json "$out" \
  --stand-ins || exit $?
# The job ends its processes as winhost ends; Wine may take a moment to let them go.
for _ in $(seq 50); do
  pgrep -f 'GlueControl.glue\.exe' >/dev/null || { echo "no stand-in outlived winhost"; exit 0; }
  sleep 0.1
done
echo "stand-ins still running after winhost ended:"
pgrep -af 'GlueControl.glue\.exe'
exit 1
