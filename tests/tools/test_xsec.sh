#!/usr/bin/env bash
# Checks xsec's output at reference points of docs/physics.md and its
# error paths: one line on standard error, nothing on standard output, status 2.
set -uo pipefail
xsec=$1
failures=0

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT

# expect_status STATUS NAME PATTERN ARGS...: exit status STATUS, one stderr
# line matching PATTERN, empty stdout.
expect_status() {
  local expected=$1 name=$2 pattern=$3; shift 3
  local out err status
  out=$("$xsec" "$@" 2>"$scratch/err"); status=$?
  err=$(cat "$scratch/err")
  [ "$status" -eq "$expected" ] || fail "$name: exit status $status, expected $expected"
  [ -z "$out" ] || fail "$name: unexpected standard output '$out'"
  [ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] || fail "$name: expected one line on standard error, got '$err'"
  [[ "$err" =~ ^xsec:\ .*$pattern ]] || fail "$name: message '$err' does not match '$pattern'"
}
# A command line xsec cannot take: status 2.
expect_error() { expect_status 2 "$@"; }

expect_error "no arguments" "expected 3 or 4 arguments, got 0"
expect_error "missing t" "expected 3 or 4 arguments, got 2" 0.3 2.0
expect_error "too many" "expected 3 or 4 arguments, got 5" 0.3 2.0 -0.3 10 1
expect_error "xB not a number" "XB: 'abc' is not a finite number" abc 2.0 -0.3
expect_error "trailing junk" "T: '-0.3x' is not a finite number" 0.3 2.0 -0.3x
expect_error "empty Q2" "Q2: '' is not a finite number" 0.3 "" -0.3
expect_error "NaN azimuth" "PHI_DEG: 'nan' is not a finite number" 0.3 2.0 -0.3 nan
expect_error "t above t_min" "outside the physical region: t = -0.01 GeV\^2 is above t_min" 0.3 2.0 -0.01
expect_error "xB above 1" "outside the physical region: xB = 1.3 is not in \(0, 1\)" 1.3 2.0 -0.3
expect_error "y above 1" "outside the physical region: y = .* is not below 1" 0.1 2.0 -0.3
expect_error "no real angle" "below the backward-scattering limit" 0.188 2.0 -0.3
expect_error "t below t_max" "is below t_max" 0.3 2.0 -30

# Arguments inside the physical region where the model's numbers overflow or
# vanish: no NaN on standard output, a failure (status 1).
expect_status 1 "azimuth beyond the range of the radian conversion" \
  "no finite Bethe-Heitler cross-section at xB 0.2, Q2 2 GeV\^2, t -0.3 GeV\^2, phi 1e\+308 deg" 0.2 2 -0.3 1e308
expect_status 1 "kinematics at 1e-300" "no finite .* cross-section at xB 1e-300" 1e-300 1e-300 -1e-300

# A standard output that cannot take the numbers: status 1.
"$xsec" 0.3 2.0 -0.3 >/dev/full 2>"$scratch/err"; status=$?
[ "$status" -eq 1 ] || fail "full standard output: exit status $status, expected 1"
grep -q "^xsec: standard output: write failed: No space left on device$" "$scratch/err" ||
  fail "full standard output: message '$(cat "$scratch/err")'"

# line N VALUE_OF OUTPUT: the number on line N of xsec's output.
value_on_line() { printf '%s\n' "$2" | sed -n "$1p" | awk '{print $(NF-1)}'; }

# expect_close NAME VALUE EXPECTED TOLERANCE: |VALUE - EXPECTED| <= TOLERANCE.
expect_close() {
  awk -v v="$2" -v e="$3" -v tol="$4" 'BEGIN { d = v - e; if (d < 0) d = -d; exit !(d <= tol) }' ||
    fail "$1: $2, expected $3 within $4"
}

# Bethe-Heitler reference values of docs/physics.md at Q2 = 2,
# xB = 0.3, t = -0.3, printed there to 10 digits, as xsec prints them.
out=$("$xsec" 0.30 2.0 -0.30) || fail "average: exit status $?"
[ "$(printf '%s\n' "$out" | sed -n 1p)" = "Bethe-Heitler 8.239875238e-02 nb/GeV^4" ] || fail "average: '$out'"
[ "$(printf '%s\n' "$out" | wc -l)" -eq 4 ] || fail "average: expected four lines, got '$out'"
out=$("$xsec" +0.30 2.0 -0.30 180) || fail "phi 180: exit status $?"
[ "$(printf '%s\n' "$out" | sed -n 1p)" = "Bethe-Heitler 1.425125073e-02 nb/GeV^4" ] || fail "phi 180: '$out'"

# All four components of the default model (exact kinematics, gk2012 CFFs,
# D-term, CFF tables) against the gk2012 reference averages (docs/cff-models.md)
# at Q2 = 2.5, xB = 0.36, t = -0.25. The tables (1e-5 of each form factor) make
# DVCS good to 2e-5 relative and the interference to 2e-5 sqrt(BH DVCS) =
# 4e-7 nb/GeV^4, besides the 7-digit rounding; Bethe-Heitler is exact.
out=$("$xsec" 0.36 2.5 -0.25) || fail "full model: exit status $?"
labels=$(printf '%s\n' "$out" | awk '{print $1}' | tr '\n' ' ')
[ "$labels" = "Bethe-Heitler DVCS interference total " ] || fail "full model: labels '$labels'"
expect_close "Bethe-Heitler" "$(value_on_line 1 "$out")" 4.431622e-02 5e-8
expect_close "DVCS" "$(value_on_line 2 "$out")" 7.519115e-03 2e-7
expect_close "interference" "$(value_on_line 3 "$out")" -4.055102e-03 4e-7
expect_close "total" "$(value_on_line 4 "$out")" 4.778023e-02 6e-7
# Each printed value is rounded to half a unit of its 10th digit (<= 5e-12 here).
sum=$(printf '%s\n' "$out" | awk 'NR <= 3 { s += $2 } END { printf "%.9e", s }')
expect_close "total is the sum" "$(value_on_line 4 "$out")" "$sum" 2e-11

# The model switches: another CFF model or the 2002 formulas change DVCS (by
# more than the 1e-5 of the tables) and leave Bethe-Heitler as it is.
for choice in "--cff gk2009" "--cff km15" "--formulas bmk2002"; do
  # shellcheck disable=SC2086
  other=$("$xsec" $choice 0.36 2.5 -0.25) || fail "$choice: exit status $?"
  [ "$(value_on_line 1 "$other")" = "$(value_on_line 1 "$out")" ] || fail "$choice: Bethe-Heitler changed"
  awk -v a="$(value_on_line 2 "$other")" -v b="$(value_on_line 2 "$out")" \
    'BEGIN { exit !(a > 0 && (a - b > 1e-3 * b || b - a > 1e-3 * b)) }' || fail "$choice: DVCS unchanged: '$other'"
done
expect_error "unknown CFF model" "--cff: unknown CFF model 'km17'" --cff km17 0.36 2.5 -0.25
expect_error "unknown option" "unknown option '--cf'" --cf km15 0.36 2.5 -0.25

# Help: the usage and the options on standard output, status 0, wherever it stands.
for args in "--help" "-h" "0.36 --help"; do
  # shellcheck disable=SC2086
  out=$("$xsec" $args 2>"$scratch/err"); status=$?
  [ "$status" -eq 0 ] || fail "help ($args): exit status $status"
  [ -s "$scratch/err" ] && fail "help ($args): standard error '$(cat "$scratch/err")'"
  [[ "$out" == "usage: xsec "* ]] || fail "help ($args): does not start with the usage: '$out'"
  [[ "$out" == *"--cff NAME"*"--formulas NAME"* ]] || fail "help ($args): options missing: '$out'"
done
expect_error "formulas without a value" "--formulas needs a value" 0.36 2.5 -0.25 --formulas

[ "$failures" -eq 0 ] && echo "xsec: all checks passed"
exit $((failures > 0))
