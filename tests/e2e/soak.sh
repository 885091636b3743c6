# Thirty seconds of random keyboard and mouse use of the real program: it keeps drawing and
# reporting, writes only whole lines, holds its memory steady and ends with status 0 on Escape.
# The run's summary prints the seed of its events; SOAK_SEED repeats them.
: "${ROBOTNAV:?path of the robotnav program}"
exec bash "$(dirname "$0")/../../scripts/soak.sh" 0.5
