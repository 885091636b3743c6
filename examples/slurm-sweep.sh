#!/usr/bin/env bash
# A sweep spread by a Slurm job array: one array task a run, each running one line of the
# sweep's list. Make the list once, submit the array with as many tasks as it has lines, then
# build the tables where the run folders are:
#   build/robotnav-sweep --list --runs 8 --seconds 300 --controller 'python3 examples/explorer.py' \
#       --out sweep maps/sensors.jpg >runs.txt
#   sbatch --array=1-"$(wc -l <runs.txt)" examples/slurm-sweep.sh runs.txt
#   build/robotnav-sweep --collect sweep
# The list holds absolute paths, so the nodes need the same files at the same places (a shared
# file system), and a controller named by a relative path is found from the folder sbatch was
# run in, which Slurm starts each task in.
#SBATCH --job-name=robotnav-sweep
#SBATCH --cpus-per-task=1
#SBATCH --time=00:30:00
#SBATCH --output=slurm-%A_%a.out
set -euo pipefail
list=${1:?usage: sbatch --array=1-N examples/slurm-sweep.sh LIST}
line=$(sed -n "${SLURM_ARRAY_TASK_ID:?run as a job array}p" "$list")
[ -n "$line" ] || { echo "no line ${SLURM_ARRAY_TASK_ID} in $list" >&2; exit 2; }
# The line is a command line the sweep quoted for the shell.
exec bash -c "exec $line"
