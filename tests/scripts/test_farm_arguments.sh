#!/usr/bin/env bash
# The farm scripts' arguments, one table for scripts/dvcs-local: numbers
# with leading zeros or a power of ten, shell metacharacters, spaces,
# quotes, a newline, {} and %j in the output directory and in the options,
# a leading dash. Each row either makes a sample, whose run records must
# hold the seeds and event counts of the row, or is refused (exit 2) before
# anything is created. No row may leave a file that an injected `touch P`
# or `$(touch Q)` would make. Then: stale and linked output directories
# (--overwrite), a failed job, the log of a job behind a link, and the text
# that slurm-submit hands to sbatch and htcondor-submit writes into its DAG
# (with stand-ins for sbatch and condor_submit_dag), the DAG read back by
# HTCondor's quoting rules and its jobs run here.
#
#   test_farm_arguments.sh DVCSGEN DVCSTOOL SCRIPTS_DIR
set -uo pipefail

DVCSGEN="$(realpath -- "$1")" DVCSTOOL="$(realpath -- "$2")"
export DVCSGEN DVCSTOOL
scripts=$3
scratch="$(mktemp -d /tmp/dvcs-farm-XXXXXX)"
failures=0
trap 'if [ "$failures" -eq 0 ]; then rm -rf -- "$scratch"; else echo "kept for inspection: $scratch"; fi' EXIT
fail() { echo "FAILED: $row: $*"; failures=$(( failures + 1 )); }

# Whether an injection left its side effect, files P or Q anywhere below
# the scratch directory (removed, so that the next case starts clean).
injected() { [ -n "$(find "$scratch" \( -name P -o -name Q \) -print -delete)" ]; }

# Value of "key": N in a run record (the first such line).
record_value() { sed -n "s/^ *\"$1\": \\(.*\\),\$/\\1/p" "$2" | head -n 1; }

# Checks the sample in OUTDIR ($1): jobs of seeds $2 (comma-separated) and
# events $3, completed, merged into sample.weights; each record holding the
# line $4 if given.
check_sample() {
  local outdir=$1 seeds=(${2//,/ }) events=(${3//,/ }) line=${4:-} k record total=0
  [ -d "$outdir" ] || { fail "no directory '$outdir'"; return; }
  for (( k = 0; k < ${#seeds[@]}; ++k )); do
    record="$(printf '%s/job_%04d/events.out.json' "$outdir" "$k")"
    [ -f "$record" ] || { fail "no $record"; return; }
    [ "$(record_value state "$record")" = '"completed"' ] || fail "$record: not completed"
    [ "$(record_value seed "$record")" = "${seeds[k]}" ] || fail "$record: seed $(record_value seed "$record"), not ${seeds[k]}"
    [ "$(record_value events_wanted "$record")" = "${events[k]}" ] ||
      fail "$record: $(record_value events_wanted "$record") events, not ${events[k]}"
    [ -z "$line" ] || grep -qF -- "$line" "$record" || fail "$record: no line '$line'"
    total=$(( total + events[k] ))
  done
  [ ! -e "$(printf '%s/job_%04d' "$outdir" "${#seeds[@]}")" ] || fail "more jobs than ${#seeds[@]}"
  grep -qx "# events $total" "$outdir/sample.weights" 2>/dev/null || fail "$outdir/sample.weights: not the $total events"
}

# One row: NAME EXPECTATION ARGUMENTS... where EXPECTATION is
# "sample SEEDS EVENTS [RECORD_LINE]" (OUTDIR is the fourth argument) or
# "refused TEXT" (exit 2, TEXT in the one message, nothing created).
row() {
  row=$1
  local expectation=$2 dir="$scratch/rows/$1"
  shift 2
  mkdir -p "$dir"
  local out status
  out="$(cd "$dir" && "$scripts/dvcs-local" "$@" 2>&1)"
  status=$?
  injected && fail "an injected command ran"
  read -r -a expect <<< "$expectation"
  case "${expect[0]}" in
    sample)
      [ "$status" -eq 0 ] || { fail "exit $status: $out"; return; }
      local outdir=$4
      [[ "$outdir" == -* ]] && outdir="./$outdir"
      (cd "$dir" && check_sample "$outdir" "${expect[1]}" "${expect[2]}" "${expect[*]:3}")
      [ "$(ls -A "$dir" | wc -l)" -eq 1 ] || fail "files beside the sample: $(ls -A "$dir" | tr '\n' ' ')"
      ;;
    refused)
      [ "$status" -eq 2 ] || fail "exit $status, not 2: $out"
      [[ "$out" == *"${expectation#refused }"* ]] || fail "the message is not about '${expectation#refused }': $out"
      [[ "$out" == dvcs-local:* ]] || fail "not one message of dvcs-local: $out"
      [ -z "$(ls -A "$dir")" ] || fail "created $(ls -A "$dir" | tr '\n' ' ')"
      ;;
  esac
}

kNotNumber="is not a whole number written in decimal"
row zeros_in_total          "sample 1,2,3 34,33,33"   0100 3 1 d
row zero_seed_010           "sample 10,11,12 10,10,10" 30 3 010 d
row zero_seed_08            "sample 8,9,10 10,10,10"  30 3 08 d
row zero_jobs               "sample 1,2 15,15"        30 02 1 d
row power_of_ten            "sample 1,2 50,50"        1e2 2 1 d
row power_of_ten_fraction   "sample 5,6 13,12"        2.5E1 2 5 d
row whole_fraction          "sample 1 30"             30.0 1 1 d
row metacharacters_outdir   "sample 1,2 10,10"        20 2 1 'x;touch P;$(touch Q)`touch P`|touch P&'
row spaces_quotes_outdir    "sample 1,2 10,10"        20 2 1 "it's a \"sample\" dir"
row braces_outdir           "sample 1,2 10,10"        20 2 1 'd{}'
row percent_j_outdir        "sample 1,2 10,10"        20 2 1 'd%j'
row leading_dash_outdir     "sample 1,2 10,10"        20 2 1 '-d'
row options_reach_dvcsgen   'sample 1,2 10,10 "beam_energy_gev": 10.6' 20 2 1 d --beam-energy 10.6 --model bh
row hex                     "refused $kNotNumber"     0x10 2 1 d
row negative                "refused $kNotNumber"     -5 2 1 d
row empty_number            "refused $kNotNumber"     '' 2 1 d
row leading_space           "refused $kNotNumber"     ' 6' 2 1 d
row fraction                "refused $kNotNumber"     1.5e0 1 1 d
row fractional_seed         "refused $kNotNumber"     30 3 1.5 d
row too_large               "refused $kNotNumber"     1e19 2 1 d
row semicolon_number        "refused $kNotNumber"     '30;touch P' 2 1 d
row no_jobs                 "refused is not at least 1" 30 0 1 d
row seed_zero               "refused is not at least 1" 30 3 00 d
row fewer_events_than_jobs  "refused cannot be shared by 3 jobs" 2 3 1 d
row newline_outdir          "refused holds a newline" 20 2 1 $'d\ntouch P'
row empty_outdir            "refused name is empty"   20 2 1 ''
row unknown_option          "refused no job was started" 20 2 1 d --bogus
row injected_option         "refused no job was started" 20 2 1 d --beam-energy '6; touch P'
row braces_option           "refused no job was started" 20 2 1 d --beam-energy '{}'
row quote_newline_option    "refused no job was started" 20 2 1 d --model $'bh"\nSCRIPT PRE generate /usr/bin/touch P'
row output_option           "refused are set by the script" 20 2 1 d -o '$(touch P)'
row seed_option             "refused are set by the script" 20 2 1 d --seed=4
row events_option           "refused are set by the script" 20 2 1 d -n5
row help_option             "refused would make no events" 20 2 1 d --help
row majorant_option         "refused one majorant for all its jobs" 20 2 1 d --unweighted --majorant=m
row majorant_seed_option    "refused one majorant for all its jobs" 20 2 1 d --unweighted --majorant-seed 3
row too_few_arguments       "refused usage: dvcs-local [--overwrite]" 20 2 1

# --help in the first place: the usage on standard output, exit 0, nothing
# created (after the four numbers it is a dvcsgen option, refused above).
row=help
mkdir -p "$scratch/help" && cd "$scratch/help" || exit 1
for flag in --help -h; do
  out="$("$scripts/dvcs-local" "$flag" 2> err)"
  status=$?
  [ "$status" -eq 0 ] || fail "$flag: exit $status: $(cat err)"
  [[ "$out" == *"dvcs-local [--overwrite] TOTAL JOBS BASE_SEED OUTDIR"*"--overwrite empties"* ]] || fail "$flag: not the usage: $out"
  [ ! -s err ] && [ "$(ls -A)" = err ] || fail "$flag: wrote to stderr or created files: $(ls -A | tr '\n' ' ')"
  rm -f err
done

# Old output directories. A stale sample of 15 jobs is refused as it is;
# --overwrite empties it, and the new merge holds the 3 new runs only.
row=stale_sample
dir="$scratch/stale"
mkdir -p "$dir" && cd "$dir" || exit 1
"$scripts/dvcs-local" 15 15 1 d > /dev/null 2>&1 || fail "the stale sample was not made"
before="$(find d -printf '%p %s %T@\n' | sort)"
out="$("$scripts/dvcs-local" 30 3 08 d 2>&1)"
[ $? -eq 2 ] && [[ "$out" == *"d is not empty"*"--overwrite"* ]] || fail "a stale sample was not refused: $out"
[ "$(find d -printf '%p %s %T@\n' | sort)" = "$before" ] || fail "the refusal changed the stale sample"
out="$("$scripts/dvcs-local" --overwrite 30 3 08 d 2>&1)" || fail "--overwrite: $out"
check_sample d 8,9,10 10,10,10
grep -c '^# run ' d/sample.weights | grep -qx 3 || fail "the merge does not hold just the 3 new runs"

# Links in an old sample's directory are removed, never followed; anything
# that no sample script makes stops --overwrite before it removes anything.
row=links_in_old_sample
mkdir -p "$scratch/links/outside" "$scratch/links/d/job_0003" && cd "$scratch/links" || exit 1
echo keep > target && echo keep > outside/keep.txt
ln -s ../target d/.finished
ln -s ../target d/parallel.log
ln -s ../outside d/job_0007
out="$("$scripts/dvcs-local" --overwrite 20 2 1 d 2>&1)" || fail "--overwrite: $out"
check_sample d 1,2 10,10
[ "$(cat target)" = keep ] && [ "$(cat outside/keep.txt)" = keep ] || fail "a file behind a link was written or removed"
[ ! -e d/job_0007 ] && [ ! -L d/parallel.log ] || fail "the links were kept"
row=foreign_file
mkdir -p "$scratch/foreign/d/job_0000" && cd "$scratch/foreign" || exit 1
echo notes > d/notes.txt
out="$("$scripts/dvcs-local" --overwrite 20 2 1 d 2>&1)"
[ $? -eq 2 ] && [[ "$out" == *"'notes.txt', which no sample script makes"* ]] || fail "not refused: $out"
[ -f d/notes.txt ] && [ -d d/job_0000 ] || fail "the refusal removed something"

# An unweighted sample: one majorant, made before the jobs from the base
# seed's pre-scan, beside the events; every job's record names that file
# and its key, and a job's events are those of the same run making that
# majorant itself. A job refuses, naming the file and both keys, a
# majorant of other settings and a damaged one. --overwrite then empties
# the directory of the majorant too.
row=unweighted_majorant
mkdir -p "$scratch/unweighted" && cd "$scratch/unweighted" || exit 1
out="$("$scripts/dvcs-local" 30 3 7 d --unweighted 2>&1)" || fail "dvcs-local --unweighted: $out"
check_sample d 7,8,9 10,10,10 '"majorant_seed": 7,'
key="$(sed -n 's/^key //p' d/majorant 2>/dev/null)"
[ -n "$key" ] || fail "no majorant with a key beside the sample: $(ls d | tr '\n' ' ')"
for k in 0 1 2; do
  record="d/job_000$k/events.out.json"
  [ "$(record_value majorant_key "$record")" = "\"$key\"" ] || fail "$record: key $(record_value majorant_key "$record"), not the majorant's $key"
  [ "$(record_value majorant_file "$record")" = "\"$PWD/d/majorant\"" ] ||
    fail "$record: majorant file $(record_value majorant_file "$record"), not $PWD/d/majorant"
done
"$DVCSGEN" --unweighted --seed 8 --majorant-seed 7 -n 10 -o alone.out > alone.log 2>&1 || fail "the job alone: $(cat alone.log)"
cmp -s alone.out d/job_0001/events.out || fail "job 1 with the sample's majorant made other events than with its own pre-scan"
grep -q '"majorant_file": "",' alone.out.json && grep -qF "\"majorant_key\": \"$key\"," alone.out.json ||
  fail "the run making its own majorant does not name the same key with no file"
"$scripts/dvcs-job" 0 30 3 7 d --unweighted --beam-energy 6.6 > /dev/null 2>&1 && fail "a majorant of other settings was taken"
grep -qF "the majorant $PWD/d/majorant was made with other settings than this run's: its key $key, this run's " d/job_0000/dvcsgen.log &&
  grep -q 'they differ in beam_energy_gev (5.75 and 6.6)$' d/job_0000/dvcsgen.log || fail "not the refusal of other settings: $(cat d/job_0000/dvcsgen.log)"
sed -i '9s/^0/1/' d/majorant
"$scripts/dvcs-job" 0 30 3 7 d --unweighted > /dev/null 2>&1 && fail "a damaged majorant was taken"
grep -qx "dvcsgen: $PWD/d/majorant: damaged: its content does not match its checksum xxh3_128 (changed or cut short since it was written)" \
  d/job_0000/dvcsgen.log || fail "not the refusal of a damaged majorant: $(cat d/job_0000/dvcsgen.log)"
out="$("$scripts/dvcs-local" --overwrite 20 2 1 d 2>&1)" || fail "--overwrite of an unweighted sample: $out"
check_sample d 1,2 10,10
[ ! -e d/majorant ] && [ ! -e d/majorant.log ] || fail "a weighted sample kept the old majorant"

# A radiative unweighted sample: no majorant file (its majorant spans the
# ISR draw too), every job making the base seed's majorant itself, the same
# table in every job and a job's events those of the same run alone.
row=radiative_unweighted_majorant
mkdir -p "$scratch/radiative" && cd "$scratch/radiative" || exit 1
out="$("$scripts/dvcs-local" 30 3 7 d --unweighted --radiative 2>&1)" || fail "dvcs-local --unweighted --radiative: $out"
check_sample d 7,8,9 10,10,10 '"majorant_seed": 7,'
[ ! -e d/majorant ] || fail "a radiative sample wrote a majorant file"
table="$(record_value majorant_checksum d/job_0000/events.out.json)"
for k in 1 2; do
  [ "$(record_value majorant_checksum "d/job_000$k/events.out.json")" = "$table" ] || fail "job $k made another majorant"
done
"$DVCSGEN" --unweighted --radiative --seed 8 --majorant-seed 7 -n 10 -o alone.out > alone.log 2>&1 || fail "the job alone: $(cat alone.log)"
cmp -s alone.out d/job_0001/events.out || fail "job 1 made other events than the same run alone"

# A job whose log name is a link (a rerun, a requeued task) writes a log of
# its own; a job directory that is a link is refused.
row=job_log_link
mkdir -p "$scratch/joblink/d/job_0000" && cd "$scratch/joblink" || exit 1
echo keep > target
ln -s ../../target d/job_0000/dvcsgen.log
"$scripts/dvcs-job" 0 10 1 1 d > out 2>&1 || fail "dvcs-job: $(cat out)"
[ "$(cat target)" = keep ] || fail "the log was written through the link"
[ -f d/job_0000/dvcsgen.log ] && [ ! -L d/job_0000/dvcsgen.log ] || fail "no log of its own"
ln -s ../target_dir d/job_0001 && mkdir target_dir
out="$("$scripts/dvcs-job" 1 10 2 1 d 2>&1)"
[ $? -eq 2 ] && [[ "$out" == *"is a symbolic link"* ]] && [ -z "$(ls target_dir)" ] || fail "a linked job directory was used: $out"

# A failed job: exit 1, no "all jobs done", no merge.
row=failed_job
mkdir -p "$scratch/failed" && cd "$scratch/failed" || exit 1
printf '#!/bin/sh\ncase " $* " in *" --check "*) ;; *" --seed 2 "*) exit 1;; esac\nexec "%s" "$@"\n' "$DVCSGEN" > failing
chmod +x failing
out="$(DVCSGEN="$PWD/failing" "$scripts/dvcs-local" 30 3 1 d 2>&1)"
status=$?
[ "$status" -eq 1 ] || fail "exit $status, not 1"
[[ "$out" == *"job 1 (seed 2) failed"* && "$out" != *"all 3 jobs done"* ]] || fail "not reported as a failure: $out"
[ ! -e d/sample.weights ] || fail "merged after a failure"

# slurm-submit: the arguments sbatch gets (a stand-in that records them).
fakes="$scratch/fakes"
mkdir -p "$fakes"
cat > "$fakes/sbatch" <<'FAKE'
#!/usr/bin/env bash
# Records its arguments, NUL-separated, one file per call; prints a job id.
n=$(ls "$FAKE_CALLS" | wc -l)
printf '%s\0' "$@" > "$FAKE_CALLS/$n"
echo "$(( 100 + n ));cluster"
FAKE
cp "$fakes/sbatch" "$fakes/condor_submit_dag"
chmod +x "$fakes"/*
# The arguments of call $1, one per line with NUL shown as a line break.
call() { tr '\0' '\n' < "$FAKE_CALLS/$1"; }

row=slurm_names
mkdir -p "$scratch/slurm/calls" && cd "$scratch/slurm" || exit 1
export FAKE_CALLS="$scratch/slurm/calls"
outdir='s %j;$(touch P) "q"'
out="$(PATH="$fakes:$PATH" "$scripts/slurm-submit" 0100 2 08 "$outdir" --beam-energy 10.6 2>&1)" || fail "slurm-submit: $out"
abs="$scratch/slurm/$outdir"
expected="$(printf '%s\n' --parsable --export=ALL --array=0-1 "--output=${abs//%/%%}/slurm/task_%a.out" \
  "$scripts/slurm-array.sbatch" 100 2 8 "$abs" --beam-energy 10.6)"
[ "$(call 0)" = "$expected" ] || fail "the array's sbatch arguments: $(call 0)"
call 1 | grep -qxF -- "--output=${abs//%/%%}/slurm/merge.out" || fail "the merge's log name: $(call 1)"
call 1 | grep -qx -- "--dependency=afterok:100" || fail "the merge's dependency: $(call 1)"
injected && fail "an injected command ran"
# Refused submissions: exit 2 with the reason $1, sbatch never called.
slurm_refuses() {
  local what=$1 out
  shift
  out="$(PATH="$fakes:$PATH" "$scripts/slurm-submit" "$@" 2>&1)"
  [ $? -eq 2 ] && [[ "$out" == *"$what"* ]] || fail "slurm-submit $*: not refused ($what): $out"
}
slurm_refuses "holds a backslash" 20 2 1 'a\b'
slurm_refuses "is not empty" 20 2 1 "$outdir"
slurm_refuses "no job was started" 20 2 1 new --bogus
slurm_refuses "$kNotNumber" 0x10 2 1 new
[ "$(ls calls | wc -l)" -eq 2 ] || fail "a refused submission called sbatch"

# htcondor-submit: the DAG, read back by HTCondor's rules for VARS values
# (backslash escapes), macros and the arguments and environment commands
# (single-quoted words, '' and "" for quotes), gives each job and the merge
# their arguments exactly; run here, they make the sample.
row=htcondor_dag
mkdir -p "$scratch/condor/calls" && cd "$scratch/condor" || exit 1
export FAKE_CALLS="$scratch/condor/calls"
outdir="it's \"q\" {} %j;touch P"
out="$(PATH="$fakes:$PATH" "$scripts/htcondor-submit" 1e2 2 010 "$outdir" --beam-energy 10.6 2>&1)" ||
  fail "htcondor-submit: $out"
abs="$scratch/condor/$outdir"
dag="$abs/sample.dag"
[ "$(grep -c . "$dag")" -eq 9 ] || fail "not the 9 lines of the DAG: $(cat "$dag")"
mkdir -p "$scratch/condor/commands"
python3 - "$dag" "$scratch/condor/commands" <<'PY' || fail "the DAG cannot be read back"
import re, sys

def vars_values(text):
    """name="value" pairs of a VARS line; \\ and \" are escapes."""
    out, i = {}, 0
    for m in re.finditer(r'(\w+)="((?:[^"\\]|\\.)*)"', text):
        out[m.group(1)] = re.sub(r'\\(.)', r'\1', m.group(2))
    return out

def words(value):
    """HTCondor's new syntax: the whole in double quotes, words split by
    spaces, single quotes group, '' and "" are literal quotes."""
    assert value.startswith('"') and value.endswith('"'), value
    s, out, word, quoted, i, have = value[1:-1], [], '', False, 0, False
    while i < len(s):
        c = s[i]
        if c == '"':
            assert s[i + 1] == '"', s
            word += '"'; i += 2; have = True; continue
        if c == "'":
            if quoted and i + 1 < len(s) and s[i + 1] == "'":
                word += "'"; i += 2; continue
            quoted = not quoted; i += 1; have = True; continue
        if c == ' ' and not quoted:
            if have: out.append(word)
            word, have = '', False; i += 1; continue
        word += c; have = True; i += 1
    assert not quoted, s
    if have: out.append(word)
    return out

def expand(text, macros):
    while True:
        new = re.sub(r'\$\((\w+)\)', lambda m: macros[m.group(1)], text)
        if new == text: return text
        text = new

dag, commands = sys.argv[1], sys.argv[2]
jobs, macros = {}, {}
for line in open(dag):
    kind, rest = line.split(' ', 1)
    if kind == 'JOB':
        name, sub = rest.split()
        jobs[name] = sub
        macros[name] = {}
    elif kind == 'VARS':
        name, values = rest.split(' ', 1)
        macros[name].update(vars_values(values))
n = 0
for name, sub in jobs.items():
        commands_of = {}
        for line in open(sub):
            m = re.match(r'(\w+)\s*=\s*(.*)$', line.rstrip('\n'))
            if m: commands_of[m.group(1)] = m.group(2)
            m = re.match(r'queue\s*(.*)$', line.rstrip('\n'))
            if m: count = int(expand(m.group(1), macros[name]) or 1)
        for process in range(count):
            m = dict(macros[name], Process=str(process))
            env = [w for w in words(expand(commands_of['environment'], m))]
            argv = [expand(commands_of['executable'], m)] + words(expand(commands_of['arguments'], m))
            with open('%s/%03d' % (commands, n), 'w') as out:
                out.write(''.join(a + '\0' for a in ['env'] + env + argv))
            n += 1
PY
# Each file of commands/, in order: a command line, NUL-separated.
for file in "$scratch/condor/commands"/*; do
  mapfile -d '' -t command < "$file"
  "${command[@]}" > /dev/null 2>&1 || fail "the DAG's command ${command[*]} failed"
done
check_sample "$abs" 10,11 50,50 '"beam_energy_gev": 10.6'
injected && fail "an injected command ran"
condor_refuses() {
  local what=$1 out
  shift
  out="$(PATH="$fakes:$PATH" "$scripts/htcondor-submit" "$@" 2>&1)"
  [ $? -eq 2 ] && [[ "$out" == *"$what"* ]] || fail "htcondor-submit $*: not refused ($what): $out"
}
condor_refuses 'holds a $, which HTCondor would read as a macro' 20 2 1 'd$(x)'
condor_refuses "holds a newline" 20 2 1 $'d\nJOB x /bin/true'
condor_refuses "are set by the script" 20 2 1 new -o x
condor_refuses "no job was started" 20 2 1 new --model $'bh"\nSCRIPT PRE generate /usr/bin/touch P'
condor_refuses "is not empty" 20 2 1 "$outdir"
[ "$(ls calls | wc -l)" -eq 1 ] || fail "a refused submission called condor_submit_dag"

if [ "$failures" -gt 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "PASSED: the farm scripts' argument table, old directories, links, a failed job, the Slurm and HTCondor texts"
