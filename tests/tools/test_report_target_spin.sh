#!/bin/bash
# The report of a spin-tagged sample: an unweighted run on a longitudinally
# polarised target; the report's target-spin page and summary give the
# sample's <tau> in phi bins beside P_t times the model's asymmetry, and the
# sample's sin(phi) amplitude agrees with the model's within 4 standard
# deviations (a fixed seed; by chance it would fail with probability 6e-5).
# Without the module tostrel the sample's side alone is given.
# Arguments: dvcsgen, dvcstool, dvcsreport.py, the directory of tostrel.
set -u
dvcsgen=$1 dvcstool=$2 report=$3 module=$4
fail() { echo "FAIL: $*" >&2; exit 1; }
dir="$(mktemp -d)"
trap 'rm -rf -- "$dir"' EXIT
cd "$dir" || exit 1
"$dvcsgen" --seed 2 --unweighted --beam-polarization 0.85 --target-polarization 0.8 -n 6000 -o long.out > /dev/null ||
  fail "dvcsgen"
"$dvcstool" weights long.out > /dev/null || fail "dvcstool weights"
PYTHONPATH="$module" /usr/bin/python3 "$report" long.out long.weights -o with > /dev/null 2> with.err ||
  fail "report: $(cat with.err)"
[ -s with/target_spin.png ] || fail "no target_spin.png"
[ "$(grep -c '^  phi .* deg: [-+]' with/summary.txt)" -eq 12 ] || fail "not 12 phi bins: $(cat with/summary.txt)"
line=$(grep '^target-spin sin(phi) amplitude: sample ' with/summary.txt) || fail "no amplitude line"
# "... sample A +- E, model M"
read -r sample error model < <(echo "$line" | sed -E 's/.*sample ([-+0-9.e]+) \+- ([0-9.e]+), model ([-+0-9.e]+)$/\1 \2 \3/')
/usr/bin/python3 -c "import sys; a, e, m = map(float, sys.argv[1:]); sys.exit(0 if e > 0 and abs(a - m) <= 4 * e and m < 0 else 1)" \
  "$sample" "$error" "$model" || fail "sample $sample +- $error against the model $model: $line"
# Without the module: the sample alone, and the report says what it lacks.
PYTHONPATH= /usr/bin/python3 "$report" long.out long.weights -o without > /dev/null 2> without.err ||
  fail "report without the module: $(cat without.err)"
grep -q 'the model needs the module tostrel on PYTHONPATH' without/summary.txt || fail "no note of the missing model"
echo "ok: $line"
