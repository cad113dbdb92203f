#!/usr/bin/env bash
# Runs a command with two limits: TOTAL seconds in all, and HANG seconds
# without a change of the PROGRESS file (written before every case). Exits
# with the command's status, or 124 when a limit stopped it.
# The command runs in a process group of its own, which is killed whole.
# Usage: watch.sh PROGRESS HANG TOTAL command...
progress=$1 hang=$2 total=$3
shift 3
setsid "$@" &
pid=$!
start=$(date +%s)
while kill -0 "$pid" 2>/dev/null; do
  sleep 0.5
  now=$(date +%s)
  stale=0
  if [[ -f $progress ]]; then
    (( now - $(stat -c %Y "$progress") > hang )) && stale=1
  fi
  if (( stale || now - start > total )); then
    kill -KILL -- "-$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    exit 124
  fi
done
wait "$pid"
