#!/bin/bash
# dvcsreport refuses the weights of another run: two runs of the same settings
# and length but other seeds, each weighed by dvcstool; the report of run a's
# events with run b's weights stops with status 1 and one message, and
# writes no report. Arguments: dvcsgen, dvcstool, dvcsreport.py.
set -u
dvcsgen=$1 dvcstool=$2 report=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
dir="$(mktemp -d)"
trap 'rm -rf -- "$dir"' EXIT
cd "$dir" || exit 1
mkdir a b
for run in a b; do
  seed=$([ "$run" = a ] && echo 1 || echo 2)
  "$dvcsgen" --seed "$seed" -n 50 -o "$run/ev.out" > /dev/null || fail "dvcsgen run $run"
  "$dvcstool" weights "$run/ev.out" > /dev/null || fail "dvcstool weights $run"
done

/usr/bin/python3 "$report" a/ev.out a/ev.weights -o same > /dev/null 2> same.err || fail "its own weights refused: $(cat same.err)"

/usr/bin/python3 "$report" a/ev.out b/ev.weights -o other > /dev/null 2> other.err
status=$?
[ "$status" -eq 1 ] || fail "another run's weights: status $status, not 1"
[ "$(wc -l < other.err)" -eq 1 ] || fail "not one message: $(cat other.err)"
grep -q '^dvcsreport: b/ev.weights: the weights of philox seed 2 of [0-9]* trials and 50 events, but a/ev.out is the run philox seed 1 of [0-9]* trials and 50 events (its record a/ev.out.json)' other.err ||
  fail "message: $(cat other.err)"
[ ! -e other ] || fail "a report was written"
echo "ok"
