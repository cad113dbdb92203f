#!/usr/bin/env bash
# make cluster-test: starts a Slurm cluster of one machine in a new
# temporary folder (tools/cluster/start.sh), runs tools/cluster/test.R on
# it, and stops every daemon it started (tools/cluster/stop.sh) and removes
# the folder, also when a step fails, times out or is interrupted. Ends with
# the line "N passed, M failed, K skipped" (a cluster that does not start,
# a test that dies and daemons that do not stop each count as a failure)
# and adds the counts to $ISHIKOR_TEST_COUNTS when it is set.
# Needs root, the Debian packages of the target and R_LIBS naming the
# library where ishikor is installed (the Makefile sets it).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
start_limit=${ISHIKOR_CLUSTER_START_LIMIT:-120}
test_limit=${ISHIKOR_CLUSTER_TEST_LIMIT:-300}

# In /tmp rather than $TMPDIR: munged wants every folder above its socket
# searchable by all users.
dir=$(mktemp -d "${ISHIKOR_CLUSTER_TMP:-/tmp}/ishikor-cluster.XXXXXX") || exit 1
counts="$dir/counts"
child=""
passed=0 failed=0 skipped=0

finish() {
  local rc=$?
  # The cleanup goes on when the reader of the output is gone (a pipe to
  # a tee that the same interrupt ended).
  trap '' INT TERM PIPE
  if [[ -n $child ]] && kill -0 "$child" 2> /dev/null; then
    kill -TERM "$child" 2> /dev/null; wait "$child" 2> /dev/null
  fi
  if [[ -s $counts ]]; then
    read -r passed failed skipped < "$counts"
  else
    failed=$(( failed + 1 ))
  fi
  if bash "$here/stop.sh" "$dir"; then
    echo "cluster stopped"
  else
    echo "cluster-test: not every daemon stopped (see above)"
    failed=$(( failed + 1 ))
  fi
  rm -rf "$dir"
  if [[ -n ${ISHIKOR_TEST_COUNTS:-} ]]; then
    echo "$passed $failed $skipped" >> "$ISHIKOR_TEST_COUNTS"
  fi
  echo "$passed passed, $failed failed, $skipped skipped"
  (( failed == 0 && rc == 0 )) || exit 1
  exit 0
}
trap finish EXIT
trap 'echo "cluster-test: interrupted"; exit 130' INT
trap 'echo "cluster-test: terminated"; exit 143' TERM

# Each step in the background and waited for, so that a signal reaches the
# trap at once; timeout bounds it.
step() {
  local limit=$1; shift
  timeout --kill-after=10 "$limit" "$@" &
  child=$!
  wait "$child"
  local rc=$?
  child=""
  (( rc == 124 || rc == 137 )) && echo "cluster-test: $(basename "$2") did not finish in ${limit}s"
  return "$rc"
}

export USER=${USER:-$(id -un)}   # batchtools lists the jobs of $USER
export SLURM_CONF="$dir/etc/slurm.conf"
export ISHIKOR_CLUSTER_DIR="$dir"
step "$start_limit" bash "$here/start.sh" "$dir" || exit 1
step "$test_limit" Rscript "$here/test.R" "$dir" "$counts" || exit 1
