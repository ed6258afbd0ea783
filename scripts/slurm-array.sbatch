#!/usr/bin/env bash
# One task of a Slurm job array of a sample: task k runs scripts/dvcs-job k,
# that is dvcsgen with seed BASE_SEED + k into OUTDIR/job_NNNN.
#
#   sbatch --array=0-<JOBS-1> scripts/slurm-array.sbatch TOTAL JOBS BASE_SEED OUTDIR [dvcsgen options]
#
# scripts/slurm-submit submits it together with the merge step. Slurm runs a
# copy of this script, so the checkout's scripts/ folder comes from
# $DVCS_SCRIPTS, and the programs from $DVCSGEN (and $DVCSTOOL for the merge).
#SBATCH --job-name=dvcsgen
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
set -euo pipefail
: "${SLURM_ARRAY_TASK_ID:?not a task of a job array: submit with sbatch --array=0-<JOBS-1>}"
: "${DVCS_SCRIPTS:?the scripts/ folder of the dvcsgen checkout: export it, or submit with scripts/slurm-submit}"
exec "$DVCS_SCRIPTS/dvcs-job" "$SLURM_ARRAY_TASK_ID" "$@"
