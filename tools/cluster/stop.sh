#!/usr/bin/env bash
# Stops the cluster that tools/cluster/start.sh started in DIR: cancels its
# jobs, then ends every daemon listed in DIR/pids (TERM, then KILL after a
# few seconds), node daemons first and munged last, and then any process
# left behind that carries DIR in its environment (job steps). Processes of
# anything else are never touched. Safe to call twice, or on a cluster that
# never fully started.
# Usage: tools/cluster/stop.sh DIR
set -uo pipefail
dir=${1:?usage: stop.sh DIR}
[[ -d $dir ]] || exit 0
dir=$(cd "$dir" && pwd)
grace=${ISHIKOR_CLUSTER_GRACE:-10}
[[ -f $dir/pids ]] || exit 0

alive() { kill -0 "$1" 2> /dev/null; }
# Whether the process carries this cluster's folder in its environment, as
# everything start.sh started does (a recorded id that another process has
# taken since is left alone).
ours() { grep -qzxF "ISHIKOR_CLUSTER_DIR=$dir" "/proc/$1/environ" 2> /dev/null; }
# Ends the processes with the given ids: TERM, a bounded wait, KILL.
end() {
  local pid left deadline
  for pid in "$@"; do kill -TERM "$pid" 2> /dev/null; done
  deadline=$(( SECONDS + grace ))
  while (( SECONDS < deadline )); do
    left=0
    for pid in "$@"; do alive "$pid" && left=1; done
    (( left )) || return 0
    sleep 0.2
  done
  for pid in "$@"; do
    if alive "$pid"; then echo "stop.sh: killing $pid" >&2; kill -KILL "$pid" 2> /dev/null; fi
  done
  sleep 0.2
}

# The id recorded by start.sh for a label, when that process still runs.
pid_of() {
  local pid
  pid=$(awk -v l="$1" '$2 == l {print $1}' "$dir/pids")
  if [[ -n $pid ]] && ours "$pid"; then echo "$pid"; fi
}
ctld=$(pid_of slurmctld)
if [[ -n $ctld ]] && [[ -f $dir/etc/slurm.conf ]]; then
  SLURM_CONF="$dir/etc/slurm.conf" timeout 10 scancel --full --quiet --user=root 2> /dev/null
  # A few seconds for the job steps to end, and the node daemons to say so.
  for (( i = 0; i < 25; i++ )); do
    [[ -z $(SLURM_CONF="$dir/etc/slurm.conf" timeout 5 squeue -h -t R,CG 2> /dev/null) ]] && break
    sleep 0.2
  done
fi

nodes=()
for label in slurmd-n1 slurmd-n2; do
  pid=$(pid_of "$label"); [[ -n $pid ]] && nodes+=("$pid")
done
(( ${#nodes[@]} )) && end "${nodes[@]}"
[[ -n $ctld ]] && end "$ctld"

# What the node daemons started and left: job steps and their children,
# found by the folder in their environment, which only this cluster's
# processes carry. stop.sh and the processes above it (run.sh, which
# carries it too) are spared.
spared=" $$ "
pid=$$
while [[ $pid -gt 1 ]]; do
  pid=$(awk '$1 == "PPid:" {print $2}' "/proc/$pid/status" 2> /dev/null) || break
  [[ -n $pid ]] || break
  spared+="$pid "
done
strays=()
while read -r env; do
  pid=${env#/proc/}; pid=${pid%/environ}
  [[ $spared == *" $pid "* ]] || strays+=("$pid")
done < <(env -u ISHIKOR_CLUSTER_DIR grep -lzxF "ISHIKOR_CLUSTER_DIR=$dir" /proc/[0-9]*/environ 2> /dev/null)
mungepid=$(pid_of munged)
rest=()
for pid in "${strays[@]}"; do [[ $pid != "$mungepid" ]] && rest+=("$pid"); done
(( ${#rest[@]} )) && end "${rest[@]}"
[[ -n $mungepid ]] && end "$mungepid"

left=()
while read -r pid label; do ours "$pid" && left+=("$label ($pid)"); done < "$dir/pids"
if (( ${#left[@]} )); then echo "stop.sh: still running: ${left[*]}" >&2; exit 1; fi
exit 0
