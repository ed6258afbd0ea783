#!/usr/bin/env bash
# The Slurm array of scripts/slurm-submit on a real Slurm: a one-node cluster
# started here on localhost (munged, slurmctld and slurmd, as root, with
# their own configuration, spool, state and socket under a scratch
# directory and ports of their own), a 4-task array of small jobs and the
# merge step after it, and the merged sample checked against the runs. The
# sample's directory has a name that Slurm's log patterns (%j) and a shell
# (;, $(...), a space) would each read as more than a name, and the base
# seed is written with a leading zero, which is decimal. Then an unweighted
# sample, whose tasks all sample with the one majorant made at submission.
# The daemons are stopped by their process ids. Where they cannot start, the
# test says why and exits 77, which ctest reports as skipped.
#
#   test_slurm_array.sh DVCSGEN DVCSTOOL SCRIPTS_DIR
set -uo pipefail

dvcsgen="$(realpath -- "$1")" dvcstool="$(realpath -- "$2")" scripts=$3
# Bounds [s]: the daemons to come up, the jobs to finish, a daemon to stop.
# All of them together stay below the ctest timeout (300 s).
readonly kStartTimeout=30 kJobsTimeout=150 kStopTimeout=10
# The sample: 4 tasks of 500 events, seeds 101 to 104.
readonly kTotal=2000 kJobs=4 kBaseSeed=101 kBaseSeedText=0101
# The unweighted sample: 4 tasks of 50 events, sharing one majorant.
readonly kUnweightedTotal=200
readonly kSkipped=77

skip() { echo "SKIPPED: $*"; exit "$kSkipped"; }

[ "$(id -u)" -eq 0 ] || skip "slurmctld and slurmd run as root in this test, and it runs as $(id -un)"
for program in munged mungekey slurmctld slurmd sbatch squeue scontrol sinfo scancel python3; do
  command -v "$program" >/dev/null || skip "$program is not installed (scripts/install-deps installs slurm-wlm and munge)"
done

scratch="$(mktemp -d /tmp/dvcs-slurm-XXXXXX)"
chmod 755 "$scratch"
pids=()
failed=0
stop_daemons() {
  if [ -n "${SLURM_CONF:-}" ] && [ -f "$SLURM_CONF" ]; then
    timeout 5 scancel --quiet --user=root >/dev/null 2>&1 || true
  fi
  local k pid
  for (( k = ${#pids[@]} - 1; k >= 0; --k )); do
    pid=${pids[k]}
    kill "$pid" 2>/dev/null || continue
    for (( t = 0; t < kStopTimeout * 10; ++t )); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  done
  if [ "$failed" -eq 0 ]; then rm -rf "$scratch"; else echo "kept for inspection: $scratch"; fi
}
trap stop_daemons EXIT
# A signal (ctest's timeout, ^C) ends the test through the same cleanup.
trap 'exit 143' TERM INT HUP

fail() {
  failed=1
  echo "FAILED: $*"
  for log in "$scratch"/log/*.log "$sample"/slurm/*.out; do
    [ -f "$log" ] && { echo "--- $log (end)"; tail -n 15 "$log"; }
  done
  exit 1
}

# Waits up to $1 seconds of the clock for the command after it to succeed.
wait_for() {
  local deadline=$(( SECONDS + $1 ))
  shift
  while [ "$SECONDS" -lt "$deadline" ]; do
    "$@" && return 0
    sleep 0.2
  done
  return 1
}
# Each call of a Slurm client is cut off after this [s]: it waits long for a
# controller that is not there.
readonly kTryTimeout=5
slurm() { timeout "$kTryTimeout" "$@"; }

mkdir -p "$scratch"/{munge,state,spool,log}
chmod 700 "$scratch/munge"
# Two free TCP ports on localhost for slurmctld and slurmd.
read -r ctld_port slurmd_port < <(python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*(x.getsockname()[1] for x in s))')

mungekey --create --keyfile="$scratch/munge/munge.key" >/dev/null 2>&1 || skip "mungekey cannot make a key"
munged --foreground --force --socket="$scratch/munge/munge.socket" --key-file="$scratch/munge/munge.key" \
  --pid-file="$scratch/munge/munged.pid" --seed-file="$scratch/munge/munged.seed" \
  --log-file="$scratch/log/munged.log" > "$scratch/log/munged.out.log" 2>&1 < /dev/null &
pids+=($!)
wait_for "$kStartTimeout" test -S "$scratch/munge/munge.socket" ||
  skip "munged did not start: $(tail -n 3 "$scratch/log/munged.out.log" | tr '\n' ' ')"

node=dvcsnode
cat > "$scratch/slurm.conf" <<CONF
ClusterName=dvcstest
SlurmctldHost=localhost
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
AuthType=auth/munge
AuthInfo=socket=$scratch/munge/munge.socket
CredType=cred/munge
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$scratch/state
SlurmdSpoolDir=$scratch/spool
SlurmctldPidFile=$scratch/slurmctld.pid
SlurmdPidFile=$scratch/slurmd.pid
SlurmctldLogFile=$scratch/log/slurmctld.log
SlurmdLogFile=$scratch/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
MpiDefault=none
MailProg=/bin/true
ReturnToService=2
NodeName=$node NodeHostname=$(hostname -s) NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=dvcs Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF="$scratch/slurm.conf"
unset SBATCH_PARTITION SBATCH_ACCOUNT SBATCH_TIMELIMIT SBATCH_EXPORT

slurmctld -D -i -f "$SLURM_CONF" > "$scratch/log/slurmctld.out.log" 2>&1 < /dev/null &
pids+=($!)
slurmd -D -N "$node" -f "$SLURM_CONF" > "$scratch/log/slurmd.out.log" 2>&1 < /dev/null &
pids+=($!)
node_idle() { [ "$(slurm sinfo -h -N -n "$node" -o %t 2>/dev/null)" = idle ]; }
daemons_alive() {
  local pid
  for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null || return 1; done
}
node_idle_or_daemon_dead() { ! daemons_alive || node_idle; }
wait_for "$kStartTimeout" node_idle_or_daemon_dead
for k in 1 2; do
  daemon=$([ "$k" -eq 1 ] && echo slurmctld || echo slurmd)
  kill -0 "${pids[k]}" 2>/dev/null ||
    skip "$daemon did not start: $(tail -n 2 "$scratch/log/$daemon.out.log" | tr '\n' ' ')"
done
node_idle || skip "the node did not come up within ${kStartTimeout} s: $(slurm sinfo -h -N -o '%t %E' 2>&1 | head -n 1)"

sample="$scratch/sample %j;\$(touch P)"
submitted="$(cd "$scratch" && DVCSGEN="$dvcsgen" DVCSTOOL="$dvcstool" "$scripts/slurm-submit" "$kTotal" "$kJobs" \
  "$kBaseSeedText" "$sample" 2>&1)" || fail "slurm-submit: $submitted"
echo "$submitted"
array="$(sed -n 's/^slurm-submit: array job \([0-9]*\):.*/\1/p' <<< "$submitted")"
merge="$(sed -n 's/^slurm-submit: merge job \([0-9]*\),.*/\1/p' <<< "$submitted")"
[ -n "$array" ] && [ -n "$merge" ] || fail "no job ids in: $submitted"

queue_empty() {
  local queue
  queue="$(slurm squeue -h -j "$array,$merge" 2>&1)" && [ -z "$queue" ]
}
wait_for "$kJobsTimeout" queue_empty || fail "the jobs did not finish within ${kJobsTimeout} s: $(slurm squeue 2>&1)"

# Every task and the merge completed with exit code 0 (finished jobs stay
# known to slurmctld for MinJobAge, 300 s by default).
states="$(slurm scontrol -o show job "$array" 2>&1; slurm scontrol -o show job "$merge" 2>&1)"
[ "$(grep -c 'JobState=COMPLETED .*ExitCode=0:0' <<< "$states")" -eq $(( kJobs + 1 )) ] ||
  fail "not every job completed: $(grep -o 'JobId=[0-9_]* .*JobState=[A-Z]*' <<< "$states" | cut -c1-60)"

# The merged sample: the four runs of seeds 101 to 104, the trials of all,
# and the very file that dvcstool makes of the four runs here.
weights="$sample/sample.weights"
[ -f "$weights" ] || fail "no merged sample $weights"
files=() trials=0
for (( k = 0; k < kJobs; ++k )); do
  file="$(printf '%s/job_%04d/events.out' "$sample" "$k")"
  files+=("$file")
  grep -q '"state": "completed"' "$file.json" || fail "$file.json: not completed"
  grep -q "\"seed\": $(( kBaseSeed + k ))," "$file.json" || fail "$file.json: not seed $(( kBaseSeed + k ))"
  trials=$(( trials + $(sed -n 's/.*"trials": \([0-9]*\).*/\1/p' "$file.json") ))
  grep -q "^# run $(( k + 1 )) [0-9]* [0-9]* philox $(( kBaseSeed + k )) $file\$" "$weights" ||
    fail "$weights: no run $(( k + 1 )) of seed $(( kBaseSeed + k ))"
done
grep -qx "# trials $trials" "$weights" || fail "$weights: trials are not the sum $trials of the runs"
grep -qx "# events $kTotal" "$weights" || fail "$weights: not $kTotal events"
"$dvcstool" weights "${files[@]}" -o "$scratch/here.weights" > "$scratch/here.out" 2>&1 || fail "dvcstool: $(cat "$scratch/here.out")"
cmp -s "$weights" "$scratch/here.weights" || fail "the merge on Slurm differs from the merge here"
grep -q "^events:        $kTotal in $kJobs event files, from $trials trials" "$sample/slurm/merge.out" ||
  fail "the merge step did not print the sample: $(head -n 3 "$sample/slurm/merge.out" 2>&1)"
[ -z "$(find "$scratch" -name P)" ] || fail "the directory's name ran as a command"
[ -f "$sample/slurm/task_3.out" ] || fail "the tasks' logs are not in $sample/slurm: $(ls "$scratch")"

# An unweighted sample: its one majorant made at submission, beside the
# events, and every task's record naming that file and its key.
unweighted="$scratch/unweighted sample"
submitted="$(cd "$scratch" && DVCSGEN="$dvcsgen" DVCSTOOL="$dvcstool" "$scripts/slurm-submit" "$kUnweightedTotal" \
  "$kJobs" "$kBaseSeed" "$unweighted" --unweighted 2>&1)" || fail "slurm-submit --unweighted: $submitted"
array="$(sed -n 's/^slurm-submit: array job \([0-9]*\):.*/\1/p' <<< "$submitted")"
merge="$(sed -n 's/^slurm-submit: merge job \([0-9]*\),.*/\1/p' <<< "$submitted")"
[ -n "$array" ] && [ -n "$merge" ] || fail "no job ids in: $submitted"
wait_for "$kJobsTimeout" queue_empty || fail "the unweighted jobs did not finish within ${kJobsTimeout} s: $(slurm squeue 2>&1)"
key="$(sed -n 's/^key //p' "$unweighted/majorant" 2>/dev/null)"
[ -n "$key" ] || fail "no majorant with a key in $unweighted"
for (( k = 0; k < kJobs; ++k )); do
  file="$(printf '%s/job_%04d/events.out.json' "$unweighted" "$k")"
  grep -q '"state": "completed"' "$file" || fail "$file: not completed"
  grep -qF "\"majorant_file\": \"$unweighted/majorant\"," "$file" && grep -qF "\"majorant_key\": \"$key\"," "$file" ||
    fail "$file: does not name the sample's majorant $unweighted/majorant, key $key"
done
grep -qx "# events $kUnweightedTotal" "$unweighted/sample.weights" || fail "the unweighted sample was not merged"
echo "PASSED: $kJobs tasks and the merge on Slurm $(sinfo -V | cut -d' ' -f2): $kTotal events from $trials trials;" \
  "an unweighted sample of $kJobs tasks with one majorant"
