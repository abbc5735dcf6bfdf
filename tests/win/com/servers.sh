#!/usr/bin/env bash
# servers.sh register|unregister DLL...: registers the servers the tests create by ProgID. Per machine:
# Wine's COM looks classes up in the machine's classes only.
set -u
action=$1
shift
rc=0
for dll in "$@"; do
  path=$(winepath -w "$dll" 2>/dev/null)
  if [ "$action" = register ]; then
    wine regsvr32 /s "$path" >/dev/null 2>&1 </dev/null || { echo "cannot register $dll"; rc=1; }
  else
    wine regsvr32 /u /s "$path" >/dev/null 2>&1 </dev/null || { echo "cannot unregister $dll"; rc=1; }
  fi
done
exit $rc
