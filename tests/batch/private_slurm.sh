# shellcheck shell=bash
# A private single-node Slurm for tests and measurements (sourced, after batch_support.sh):
# munged, slurmctld and slurmd with their own key, sockets, ports, configuration, state and logs
# in one folder, so that a system Slurm or munge is never touched. Clients find it through
# SLURM_CONF, which start_private_slurm exports. Needs root.
#   reason=$(private_slurm_unusable) && skip "$reason"
#   start_private_slurm FOLDER          (sets slurm_node; the node is idle when it returns)
#   stop_private_slurm                  (cancels jobs left, stops the daemons by their pids)

slurm_daemons=()
slurm_node=
slurm_dir=

# The daemons' and clients' paths: /usr/sbin is not on every PATH.
slurm_tool() {  # name
  command -v "$1" 2>/dev/null || { [ -x "/usr/sbin/$1" ] && echo "/usr/sbin/$1"; }
}

# Prints why no private cluster can start here; fails when one can.
private_slurm_unusable() {
  local name
  if [ "$(id -u)" -ne 0 ]; then
    echo "not root: a private munged and slurmd need root"
    return 0
  fi
  for name in munged slurmctld slurmd sbatch sinfo squeue scancel; do
    if ! slurm_tool "$name" >/dev/null; then
      echo "$name is missing (Debian: apt install slurm-wlm munge)"
      return 0
    fi
  done
  return 1
}

# A TCP port nobody listens on, from /proc/net/tcp*: local address column, state 0A (LISTEN).
slurm_free_port() {  # other ports to avoid...
  local port
  for ((port = 20000 + RANDOM % 30000; ; port++)); do
    case " $* " in *" $port "*) continue ;; esac
    awk -v p="$(printf ':%04X' "$port")" '$4 == "0A" && substr($2, length($2) - 4) == p {
      found = 1 } END { exit !found }' /proc/net/tcp /proc/net/tcp6 2>/dev/null || break
  done
  echo "$port"
}

slurm_node_idle() {  # folder
  local state
  state=$(sinfo -h -n "$slurm_node" -o %t 2>/dev/null) || return 1
  case $state in
    idle) return 0 ;;
    drain* | down* | fail*)
      cat "$1"/*.err >&2
      fail "the node is $state: $(sinfo -h -R 2>/dev/null)"
      ;;
  esac
  return 1
}

start_private_slurm() {  # folder
  local dir=$1 node ctld_port d_port
  slurm_dir=$dir
  mkdir -p "$dir/state" "$dir/spool"
  chmod 711 "$dir"  # munged wants its socket's folder searchable by all

  # munge: a key, socket, pid, seed and log of our own. It refuses root without --force.
  head -c 1024 /dev/urandom >"$dir/munge.key"
  chmod 400 "$dir/munge.key"
  "$(slurm_tool munged)" --foreground --force --key-file="$dir/munge.key" \
    --socket="$dir/munge.socket" --pid-file="$dir/munged.pid" \
    --seed-file="$dir/munged.seed" --log-file="$dir/munged.log" 2>"$dir/munged.err" &
  slurm_daemons+=($!)
  wait_for 20 "munged's socket" test -S "$dir/munge.socket"

  # Slurm: one node as slurmd -C reports it (another count of CPUs or memory drains it).
  ctld_port=$(slurm_free_port)
  d_port=$(slurm_free_port "$ctld_port")
  node=$("$(slurm_tool slurmd)" -C | head -n 1)
  slurm_node=${node%% *}
  slurm_node=${slurm_node#NodeName=}
  cat >"$dir/slurm.conf" <<CONF
ClusterName=respx_test
SlurmctldHost=$slurm_node(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$d_port
AuthType=auth/munge
AuthInfo=socket=$dir/munge.socket
CredType=cred/munge
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/affinity
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
ReturnToService=2
$node NodeAddr=127.0.0.1 State=UNKNOWN
PartitionName=test Nodes=$slurm_node Default=YES MaxTime=INFINITE State=UP
CONF
  export SLURM_CONF=$dir/slurm.conf
  "$(slurm_tool slurmctld)" -D -f "$SLURM_CONF" 2>"$dir/slurmctld.err" &
  slurm_daemons+=($!)
  "$(slurm_tool slurmd)" -D -f "$SLURM_CONF" 2>"$dir/slurmd.err" &
  slurm_daemons+=($!)
  wait_for 60 "the node to be idle in sinfo" slurm_node_idle "$dir"
}

slurm_busy() {
  [ -n "$(squeue -h -o %A 2>/dev/null)" ] || [ -n "$(find "$slurm_dir/spool" -type s)" ]
}

stop_private_slurm() {
  local pid i deadline
  # Jobs still running (a test failed part way) are cancelled, and every job's slurmstepd (which
  # keeps a socket in the spool folder) has ended, before slurmd stops.
  if [ ${#slurm_daemons[@]} -eq 3 ]; then
    # shellcheck disable=SC2046  # one job id a word
    scancel --quiet $(squeue -h -o %A 2>/dev/null) 2>/dev/null || :
    deadline=$((SECONDS + 60))
    while slurm_busy && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
  fi
  for ((i = ${#slurm_daemons[@]} - 1; i >= 0; i--)); do
    pid=${slurm_daemons[i]}
    kill -TERM "$pid" 2>/dev/null || :
    wait "$pid" 2>/dev/null || :
  done
  slurm_daemons=()
}
