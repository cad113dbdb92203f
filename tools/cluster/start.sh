#!/usr/bin/env bash
# Starts a Slurm cluster of one machine inside the folder DIR: a munge
# daemon with its own key, slurmctld and two node daemons (n1, n2, two CPUs
# each) on loopback ports chosen from DIR's name, with configuration, state,
# spool folders, sockets and logs all under DIR. Every daemon's process id
# is appended to DIR/pids as it starts, for tools/cluster/stop.sh. Returns
# once sinfo shows both nodes idle, or fails with the tails of the logs.
# Usage: tools/cluster/start.sh DIR    (DIR: an empty folder made by mktemp)
# Needs root (SlurmUser=root) and the Debian packages slurm-wlm and munge.
set -euo pipefail
dir=${1:?usage: start.sh DIR}
dir=$(cd "$dir" && pwd)
wait_idle=${ISHIKOR_CLUSTER_WAIT:-60}

if [[ $(id -u) -ne 0 ]]; then
  echo "start.sh: the test cluster runs its daemons as root; run it as root" >&2
  exit 1
fi
for tool in munged mungekey slurmctld slurmd sinfo sbatch ss; do
  command -v "$tool" > /dev/null || { echo "start.sh: $tool is missing" >&2; exit 1; }
done

# munged wants every folder above its socket searchable by all and its key
# readable by its user only.
chmod 755 "$dir"
mkdir -p "$dir/etc" "$dir/munge" "$dir/run" "$dir/log" "$dir/state" \
  "$dir/spool/n1" "$dir/spool/n2"
chmod 700 "$dir/munge"
: > "$dir/pids"

# Ports: three consecutive ones from a base taken from the folder's name,
# moved on while any of them is in use (another cluster's, or anything
# else's), so that two copies of this cluster never meet; below the
# ephemeral range (32768 on), which outgoing connections take from.
in_use() { ss -Htan "( sport = :$1 )" 2>/dev/null | grep -q .; }
base=$(( 20000 + ($(printf '%s' "$dir" | cksum | cut -d' ' -f1) % 1200) * 10 ))
for (( try = 0; try < 50; try++ )); do
  if ! in_use "$base" && ! in_use $((base + 1)) && ! in_use $((base + 2)); then break; fi
  base=$(( base + 10 >= 32000 ? 20000 : base + 10 ))
done
if (( try == 50 )); then echo "start.sh: found no three free ports" >&2; exit 1; fi
# The cluster's name: "ik" and the folder's last characters (Slurm wants
# lower case).
name="ik$(basename "$dir" | tr -dc 'a-zA-Z0-9' | tr 'A-Z' 'a-z' | tail -c 6)"
host=$(hostname -s)
echo "cluster $name in $dir: ports $base (slurmctld), $((base + 1)) (n1), $((base + 2)) (n2)"

mungekey --create --keyfile="$dir/munge/munge.key"
sock="$dir/run/munge.sock"

cat > "$dir/etc/slurm.conf" <<EOF
ClusterName=$name
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$base
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$sock
CommunicationParameters=NoCtldInAddrAny,NoInAddrAny
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool/%n
SlurmctldPidFile=$dir/run/slurmctld.pid
SlurmdPidFile=$dir/run/slurmd-%n.pid
SlurmctldLogFile=$dir/log/slurmctld.log
SlurmdLogFile=$dir/log/slurmd-%n.log
PlugStackConfig=$dir/etc/plugstack.conf
ProctrackType=proctrack/pgid
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SwitchType=switch/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
SlurmdParameters=config_overrides
SlurmctldTimeout=30
SlurmdTimeout=30
InactiveLimit=0
KillWait=5
MinJobAge=600
MaxJobCount=1000
NodeName=n1 NodeHostname=localhost NodeAddr=127.0.0.1 Port=$((base + 1)) CPUs=2 State=UNKNOWN
NodeName=n2 NodeHostname=localhost NodeAddr=127.0.0.1 Port=$((base + 2)) CPUs=2 State=UNKNOWN
PartitionName=batch Nodes=n1,n2 Default=YES MaxTime=00:30:00 State=UP
EOF
: > "$dir/etc/plugstack.conf"
export SLURM_CONF="$dir/etc/slurm.conf"
# Every process of this cluster carries the folder in its environment, so
# that stop.sh can find the job steps its node daemons left behind.
export ISHIKOR_CLUSTER_DIR="$dir"

# Each daemon in the foreground of its own background process: $! is the
# daemon itself.
start() {
  local label=$1; shift
  "$@" < /dev/null > "$dir/log/$label.out" 2>&1 &
  echo "$! $label" >> "$dir/pids"
}
start munged munged -F --socket="$sock" --key-file="$dir/munge/munge.key" \
  --pid-file="$dir/run/munged.pid" --seed-file="$dir/munge/seed" \
  --log-file="$dir/log/munged.log"

tails() {
  local f
  for f in "$dir"/log/*; do
    [[ -s $f ]] || continue
    echo "--- $f"; tail -n 15 "$f"
  done >&2
}
fail() { echo "start.sh: $*" >&2; tails; exit 1; }
alive() { kill -0 "$1" 2> /dev/null; }

for (( i = 0; i < 50; i++ )); do [[ -S $sock ]] && break; sleep 0.2; done
[[ -S $sock ]] || fail "munged did not open its socket $sock"
timeout 10 munge -S "$sock" -n | timeout 10 unmunge -S "$sock" > /dev/null ||
  fail "munge credentials do not round-trip through $sock"

start slurmctld slurmctld -D -f "$SLURM_CONF"
ctld=$(tail -n 1 "$dir/pids" | cut -d' ' -f1)
for (( i = 0; i < 100; i++ )); do
  alive "$ctld" || fail "slurmctld exited"
  timeout 5 scontrol ping 2>/dev/null | grep -q 'is UP' && break
  sleep 0.3
done
timeout 5 scontrol ping 2>/dev/null | grep -q 'is UP' || fail "slurmctld does not answer"

for node in n1 n2; do start "slurmd-$node" slurmd -D -N "$node" -f "$SLURM_CONF"; done

deadline=$(( SECONDS + wait_idle ))
while :; do
  states=$(timeout 10 sinfo -h -N -o '%N %t' 2>/dev/null | sort -u | paste -sd ',' || true)
  idle=$(tr ',' '\n' <<< "$states" | grep -cE '^n[12] idle$' || true)
  (( idle == 2 )) && break
  while read -r pid label; do
    alive "$pid" || fail "$label exited (node states: ${states:-none})"
  done < "$dir/pids"
  (( SECONDS < deadline )) || fail "the nodes are not both idle after ${wait_idle}s: ${states:-no answer from sinfo}"
  sleep 0.5
done
echo "nodes: $states"
