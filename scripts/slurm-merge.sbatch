#!/usr/bin/env bash
# The last step of a Slurm sample: merges the runs of the array into
# OUTDIR/sample.weights (scripts/dvcs-merge), once every task succeeded.
#
#   sbatch --dependency=afterok:<array job id> scripts/slurm-merge.sbatch OUTDIR JOBS
#SBATCH --job-name=dvcsmerge
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
set -euo pipefail
: "${DVCS_SCRIPTS:?the scripts/ folder of the dvcsgen checkout: export it, or submit with scripts/slurm-submit}"
exec "$DVCS_SCRIPTS/dvcs-merge" "$@"
