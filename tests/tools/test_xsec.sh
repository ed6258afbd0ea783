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
expect_error "NaN azimuth" "PHI: 'nan' is not a finite number" 0.3 2.0 -0.3 nan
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

# All four components of gk2012 (exact kinematics, D-term, CFF tables)
# against its reference averages (docs/cff-models.md) at Q2 = 2.5, xB = 0.36,
# t = -0.25. The tables (1e-5 of each form factor) make DVCS good to 2e-5
# relative and the interference to 2e-5 sqrt(BH DVCS) = 4e-7 nb/GeV^4,
# besides the 7-digit rounding; Bethe-Heitler is exact.
out=$("$xsec" --cff gk2012 0.36 2.5 -0.25) || fail "gk2012: exit status $?"
labels=$(printf '%s\n' "$out" | awk '{print $1}' | tr '\n' ' ')
[ "$labels" = "Bethe-Heitler DVCS interference total " ] || fail "gk2012: labels '$labels'"
expect_close "Bethe-Heitler" "$(value_on_line 1 "$out")" 4.431622e-02 5e-8
expect_close "DVCS" "$(value_on_line 2 "$out")" 7.519115e-03 2e-7
expect_close "interference" "$(value_on_line 3 "$out")" -4.055102e-03 4e-7
expect_close "total" "$(value_on_line 4 "$out")" 4.778023e-02 6e-7
# Each printed value is rounded to half a unit of its 10th digit (<= 5e-12 here).
sum=$(printf '%s\n' "$out" | awk 'NR <= 3 { s += $2 } END { printf "%.9e", s }')
expect_close "total is the sum" "$(value_on_line 4 "$out")" "$sum" 2e-11

# The default model is km15 (an electron beam of 5.75 GeV): the same output
# as --cff km15 --beam electron --beam-energy 5.75, and its reference
# averages to its tables' accuracy (2e-3 of each CFF: DVCS to 4e-3 relative,
# the interference to 4e-3 sqrt(BH DVCS) = 8e-5 nb/GeV^4).
default=$("$xsec" 0.36 2.5 -0.25) || fail "default: exit status $?"
[ "$default" = "$("$xsec" --cff km15 --beam electron --beam-energy 5.75 0.36 2.5 -0.25)" ] ||
  fail "default: not km15 for a 5.75 GeV electron: '$default'"
expect_close "km15 DVCS" "$(value_on_line 2 "$default")" 9.609087e-03 4e-5
expect_close "km15 interference" "$(value_on_line 3 "$default")" -4.131735e-03 8e-5

# The model switches: another CFF model or the 2002 formulas change DVCS (by
# more than the 1e-5 of the tables) and leave Bethe-Heitler as it is; so does
# the D-term of a GK model, and it leaves km15 (its own subtraction constant) alone.
for choice in "--cff gk2009" "--cff km15" "--formulas bmk2002 --cff gk2012" "--no-d-term --cff gk2012"; do
  # shellcheck disable=SC2086
  other=$("$xsec" $choice 0.36 2.5 -0.25) || fail "$choice: exit status $?"
  [ "$(value_on_line 1 "$other")" = "$(value_on_line 1 "$out")" ] || fail "$choice: Bethe-Heitler changed"
  awk -v a="$(value_on_line 2 "$other")" -v b="$(value_on_line 2 "$out")" \
    'BEGIN { exit !(a > 0 && (a - b > 1e-3 * b || b - a > 1e-3 * b)) }' || fail "$choice: DVCS unchanged: '$other'"
done
[ "$("$xsec" --no-d-term 0.36 2.5 -0.25)" = "$default" ] || fail "--no-d-term changed km15"

# The beam. A positron: Bethe-Heitler and DVCS as the electron's, the
# interference of the other sign (to the printed digit), at the average and
# at an azimuth with polarisation. Another energy changes Bethe-Heitler.
for args in "0.36 2.5 -0.25" "--polarization 0.8 0.36 2.5 -0.25 60"; do
  # shellcheck disable=SC2086
  e=$("$xsec" $args) || fail "electron $args: exit status $?"
  # shellcheck disable=SC2086
  p=$("$xsec" --beam positron $args) || fail "positron $args: exit status $?"
  for line in 1 2; do
    [ "$(value_on_line $line "$p")" = "$(value_on_line $line "$e")" ] || fail "positron $args: line $line changed"
  done
  [ "$(value_on_line 3 "$p" | tr -d -)" = "$(value_on_line 3 "$e" | tr -d -)" ] &&
    [ "$(value_on_line 3 "$p" | cut -c1)" != "$(value_on_line 3 "$e" | cut -c1)" ] ||
    fail "positron $args: interference '$(value_on_line 3 "$p")', electron '$(value_on_line 3 "$e")'"
done
clas=$("$xsec" --beam-energy 10.6 0.36 2.5 -0.25) || fail "10.6 GeV: exit status $?"
[ "$(value_on_line 1 "$clas")" != "$(value_on_line 1 "$default")" ] || fail "10.6 GeV: Bethe-Heitler unchanged"
# A point of y > 1 at 5.75 GeV is physical at 10.6 GeV.
expect_error "y above 1 at 5.75 GeV" "y = .* is not below 1" 0.15 2.0 -0.3
"$xsec" --beam-energy 10.6 0.15 2.0 -0.3 >/dev/null || fail "10.6 GeV: xB 0.15 Q2 2 refused"

# The polarisation: sigma(phi, P) = sigma(2 pi - phi, -P) (to the rounding of
# sin(2 pi - phi)); it changes only the interference; --radians takes PHI in rad.
a=$("$xsec" --polarization 0.5 0.36 2.5 -0.25 60) || fail "P 0.5: exit status $?"
b=$("$xsec" --polarization -0.5 0.36 2.5 -0.25 300) || fail "P -0.5: exit status $?"
for line in 1 2 3 4; do
  expect_close "mirror line $line" "$(value_on_line $line "$a")" "$(value_on_line $line "$b")" 1e-12
done
unpolarised=$("$xsec" 0.36 2.5 -0.25 60)
[ "$(value_on_line 3 "$a")" != "$(value_on_line 3 "$unpolarised")" ] || fail "P 0.5: interference unchanged"
[ "$(value_on_line 2 "$a")" = "$(value_on_line 2 "$unpolarised")" ] || fail "P 0.5: DVCS changed"
r=$("$xsec" --radians --polarization 0.5 0.36 2.5 -0.25 1.0471975511965976) || fail "radians: exit status $?"
for line in 1 2 3 4; do
  expect_close "radians line $line" "$(value_on_line $line "$r")" "$(value_on_line $line "$a")" 1e-12
done
expect_error "polarization without PHI" "--polarization needs PHI" --polarization 0.5 0.36 2.5 -0.25
expect_error "polarization above 1" "--polarization: '1.5' is not in \[-1, 1\]" --polarization 1.5 0.36 2.5 -0.25 10
expect_error "unknown beam" "--beam: 'muon' is neither electron nor positron" --beam muon 0.36 2.5 -0.25
expect_error "beam energy not positive" "--beam-energy: '-5' is not a positive number of GeV" --beam-energy -5 0.36 2.5 -0.25
expect_error "charge asymmetry without a batch" "--charge-asymmetry needs --batch" --charge-asymmetry 0.36 2.5 -0.25

# The fixed-point radiative estimate against table 2 of the radiative-corrections
# notes (Q2 = 2, xB = 0.36, t = -0.25: e^A (1 + R) of a lab sphere DE), and
# Bethe-Heitler with it against the Born times that factor and V(-t)^2 =
# 1.025010 (table 1; six printed digits, so 2e-6 relative).
while read -r energy cut factor; do
  r=$("$xsec" --beam-energy "$energy" --radiative --max-missing-energy "$cut" 0.36 2 -0.25) ||
    fail "radiative $energy $cut: exit status $?"
  got=$(printf '%s\n' "$r" | sed -n 's/^radiative: e^A (1 + R) = \([^ ]*\) .*/\1/p')
  expect_close "e^A(1 + R) at $energy GeV, DE $cut" "$got" "$factor" 1e-6
  expect_close "BH with VP and e^A(1 + R) at $energy GeV, DE $cut" "$(printf '%s\n' "$r" | sed -n 6p | awk '{ print $2 }')" \
    "$(awk -v b="$(value_on_line 1 "$r")" -v f="$factor" 'BEGIN { printf "%.17g", b * f * 1.025010 }')" \
    "$(awk -v b="$(value_on_line 1 "$r")" 'BEGIN { print 2e-6 * b }')"
done < <(printf '5.75 0.1 0.813718\n5.75 0.3 0.877794\n10.6 0.1 0.770044\n10.6 0.3 0.830681\n')
expect_error "radiative without its cut" "--radiative and --max-missing-energy go together" --radiative 0.36 2 -0.25
expect_error "a cut without radiative" "--radiative and --max-missing-energy go together" --max-missing-energy 0.2 0.36 2 -0.25
expect_error "radiative batch" "--radiative takes one point" --radiative --max-missing-energy 0.2 --batch -
expect_error "missing-energy cut not positive" "--max-missing-energy: '0' is not a positive" --radiative --max-missing-energy 0 0.36 2 -0.25

expect_error "unknown CFF model" "--cff: unknown CFF model 'km17'" --cff km17 0.36 2.5 -0.25
expect_error "unknown option" "unknown option '--cf'" --cf km15 0.36 2.5 -0.25

# Help: the usage and the options on standard output, status 0, wherever it stands.
for args in "--help" "-h" "0.36 --help"; do
  # shellcheck disable=SC2086
  out=$("$xsec" $args 2>"$scratch/err"); status=$?
  [ "$status" -eq 0 ] || fail "help ($args): exit status $status"
  [ -s "$scratch/err" ] && fail "help ($args): standard error '$(cat "$scratch/err")'"
  [[ "$out" == "usage: xsec "* ]] || fail "help ($args): does not start with the usage: '$out'"
  for option in --beam-energy --beam --polarization --cff --formulas --no-d-term --radians --batch \
    --charge-asymmetry --version; do
    [[ "$out" == *"  $option "* ]] || fail "help ($args): option $option missing: '$out'"
  done
done
expect_error "formulas without a value" "--formulas needs a value" 0.36 2.5 -0.25 --formulas

out=$("$xsec" --version 2>"$scratch/err"); status=$?
[ "$status" -eq 0 ] && [ ! -s "$scratch/err" ] && [[ "$out" =~ ^xsec\ [0-9]+\.[0-9]+\ \(.+\)$ ]] ||
  fail "--version: status $status, '$out'"

# The batch mode. Points from a file, '#' and empty lines skipped, blanks or
# commas between the numbers, a CRLF line end.
printf '# xB Q2 t phi\n0.36 2.5 -0.25 60\n\n0.36,2.5,-0.25,300\r\n  0.2 1.5 -0.15 180\n0.45 3 -0.6 0\n' > "$scratch/points"
header="xB,Q2_GeV2,t_GeV2,phi_deg,BH_nb_per_GeV4,DVCS_nb_per_GeV4,INT_nb_per_GeV4,total_nb_per_GeV4,sigma_UU_nb_per_GeV4,dsigma_LU_nb_per_GeV4,A_LU"
csv=$("$xsec" --polarization 0.5 --batch "$scratch/points" 2>"$scratch/err") || fail "batch: exit status $?"
[ -s "$scratch/err" ] && fail "batch: standard error '$(cat "$scratch/err")'"
[ "$(printf '%s\n' "$csv" | head -1)" = "$header" ] || fail "batch: header '$(printf '%s\n' "$csv" | head -1)'"
[ "$(printf '%s\n' "$csv" | wc -l)" -eq 5 ] || fail "batch: expected a header and 4 lines: '$csv'"
[ "$(printf '%s\n' "$csv" | sed -n 2p | cut -d, -f1-4)" = "0.36,2.5,-0.25,60" ] || fail "batch: point not echoed: '$csv'"
printf '%s\n' "$csv" | grep -qi "nan\|inf" && fail "batch: not a number in '$csv'"
# column N of CSV line L
column() { printf '%s\n' "$csv" | sed -n "$1p" | cut -d, -f"$2"; }
# Each line against single points: the components at P (to the 10 printed
# digits), the totals at helicity +1 and -1 for sigma_UU and dsigma_LU, and
# A_LU = dsigma_LU/sigma_UU (to rounding).
line=2
while read -r xB Q2 t phi; do
  single=$("$xsec" --polarization 0.5 "$xB" "$Q2" "$t" "$phi")
  plus=$(value_on_line 4 "$("$xsec" --polarization 1 "$xB" "$Q2" "$t" "$phi")")
  minus=$(value_on_line 4 "$("$xsec" --polarization -1 "$xB" "$Q2" "$t" "$phi")")
  for c in 5 6 7 8; do
    [ "$(awk -v v="$(column $line $c)" 'BEGIN { printf "%.9e", v }')" = "$(value_on_line $((c - 4)) "$single")" ] ||
      fail "batch line $line column $c: $(column $line $c), single point '$single'"
  done
  expect_close "sigma_UU line $line" "$(column $line 9)" "$(awk -v a="$plus" -v b="$minus" 'BEGIN { printf "%.17g", (a + b) / 2 }')" \
    "$(awk -v a="$plus" 'BEGIN { print 1e-9 * a }')"
  expect_close "dsigma_LU line $line" "$(column $line 10)" "$(awk -v a="$plus" -v b="$minus" 'BEGIN { printf "%.17g", (a - b) / 2 }')" \
    "$(awk -v a="$plus" 'BEGIN { print 1e-9 * a }')"
  expect_close "A_LU line $line" "$(column $line 11)" "$(awk -v u="$(column $line 9)" -v d="$(column $line 10)" 'BEGIN { printf "%.17g", d / u }')" 1e-15
  line=$((line + 1))
done < <(printf '0.36 2.5 -0.25 60\n0.36 2.5 -0.25 300\n0.2 1.5 -0.15 180\n0.45 3 -0.6 0\n')
# The beam-spin asymmetry is odd in phi and vanishes at 0 and 180 degrees.
expect_close "A_LU odd in phi" "$(column 2 11)" "$(awk -v a="$(column 3 11)" 'BEGIN { printf "%.17g", -a }')" 1e-12
awk -v a="$(column 2 11)" 'BEGIN { exit !(a > 0.05) }' || fail "A_LU at 60 degrees: $(column 2 11)"
expect_close "A_LU at 180 degrees" "$(column 4 11)" 0 1e-12
expect_close "A_LU at 0 degrees" "$(column 5 11)" 0 1e-12

# The beam-charge asymmetry (sigma(e+) - sigma(e-))/(sigma(e+) + sigma(e-)),
# unpolarised: -INT/(BH + DVCS) of the electron, whichever the beam; standard
# input as '-', the azimuth in radians.
printf '0.36 2.5 -0.25 0\n0.36 2.5 -0.25 3.14159\n' > "$scratch/radians"
for beam in electron positron; do
  csv=$("$xsec" --beam $beam --radians --charge-asymmetry --batch - < "$scratch/radians") || fail "A_C $beam: status $?"
  [ "$(printf '%s\n' "$csv" | head -1)" = "${header/phi_deg/phi_rad},A_C" ] || fail "A_C $beam: header"
  for l in 2 3; do
    phi=$(column $l 4)
    e=$("$xsec" --radians 0.36 2.5 -0.25 "$phi")
    expected=$(awk -v b="$(value_on_line 1 "$e")" -v d="$(value_on_line 2 "$e")" -v i="$(value_on_line 3 "$e")" \
      'BEGIN { printf "%.17g", -i / (b + d) }')
    expect_close "A_C $beam phi $phi" "$(column $l 12)" "$expected" 1e-9
  done
done
# At phi = 0 the electron's interference is negative here (it adds to the
# cross-section of a positron): A_C > 0.
awk -v a="$(column 2 12)" 'BEGIN { exit !(a > 0) }' || fail "A_C at phi 0: $(column 2 12)"

# A bad point refuses the whole input: one message naming the file and line,
# nothing on standard output, status 1.
expect_batch_error() {
  local name=$1 pattern=$2 text=$3; shift 3
  printf '%b' "$text" > "$scratch/bad"
  expect_status 1 "$name" "$pattern" "$@" --batch "$scratch/bad"
}
expect_batch_error "unphysical point" "bad:3: kinematics outside the physical region: t = -0.01 GeV\^2 is above t_min .*the whole input is refused" \
  "0.36 2.5 -0.25 60\n\n0.3 2.0 -0.01 10\n0.36 2.5 -0.25 90\n"
expect_batch_error "y above 1" "bad:1: kinematics outside the physical region: y = " "0.1 2.0 -0.3 10\n"
expect_batch_error "three numbers" "bad:2: expected 4 numbers \(XB Q2 T PHI\), got 3" "0.36 2.5 -0.25 60\n0.36 2.5 -0.25\n"
expect_batch_error "five numbers" "bad:1: expected 4 numbers \(XB Q2 T PHI\), got more" "0.36 2.5 -0.25 60 1\n"
expect_batch_error "not a number" "bad:1: 'nan' is not a finite number" "0.36 2.5 -0.25 nan\n"
expect_batch_error "a header line" "bad:1: 'xB' is not a finite number" "xB Q2 t phi\n0.36 2.5 -0.25 60\n"
expect_batch_error "azimuth beyond the radian conversion" "bad:1: the model gives no finite value at xB 0.2" "0.2 2 -0.3 1e308\n"
expect_status 1 "missing file" "$scratch/none: cannot open: No such file or directory" --batch "$scratch/none"
expect_error "numbers beside --batch" "--batch takes its points from" --batch - 0.36
# A large input, parsed and computed in pieces on several processors: the
# line of a bad point counts every line before it, and a point gives the
# same line wherever it stands.
awk 'BEGIN { print "# many"; for (i = 0; i < 150000; i++) printf "0.36 2.5 -0.25 %d\n", i % 360 }' > "$scratch/many"
many=$("$xsec" --batch "$scratch/many") || fail "many points: exit status $?"
[ "$(printf '%s\n' "$many" | wc -l)" -eq 150001 ] || fail "many points: not 150001 lines"
[ "$(printf '%s\n' "$many" | sed -n 2p)" = "$(printf '%s\n' "$many" | sed -n 149762p)" ] ||
  fail "many points: the same point gives another line"
echo "0.3 2.0 -0.01 10" >> "$scratch/many"
expect_status 1 "bad point after 150000" "many:150002: kinematics outside the physical region" --batch "$scratch/many"
# An empty input: the header alone.
[ "$("$xsec" --batch - < /dev/null)" = "$header" ] || fail "empty batch: not the header alone"
"$xsec" --batch "$scratch/points" >/dev/full 2>"$scratch/err"; status=$?
[ "$status" -eq 1 ] && grep -q "^xsec: standard output: write failed: No space left on device$" "$scratch/err" ||
  fail "batch to a full device: status $status, '$(cat "$scratch/err")'"

# A target spin: the command lines it cannot take.
expect_error "spin of two numbers" "--target-spin: '1,0' is not three numbers SX,SY,SZ" --target-spin 1,0 0.25 2 -0.3 60
expect_error "spin of four numbers" "--target-spin: '0,0,1,0' is not three numbers" --target-spin 0,0,1,0 0.25 2 -0.3 60
expect_error "spin not a number" "--target-spin: '0,x,1' is not three numbers" --target-spin 0,x,1 0.25 2 -0.3 60
expect_error "spin longer than 1" "--target-spin: '0.8,0,0.8' is longer than 1" --target-spin 0.8,0,0.8 0.25 2 -0.3 60
expect_error "spin with bmk2002" "--target-spin needs the exact formulas: bmk2002's target-spin terms are incomplete" \
  --formulas bmk2002 --target-spin 0,0,1 0.25 2 -0.3 60
expect_error "spin without PHI" "--target-spin needs PHI" --target-spin 0,0,1 0.25 2 -0.3
expect_error "phi_e without a spin" "--phi-e needs --target-spin" --phi-e 30 0.25 2 -0.3 60
expect_error "phi_e not a number" "--phi-e: 'nan' is not a finite number" --target-spin 0,0,1 --phi-e nan 0.25 2 -0.3 60

# column NAME CSV: the column NAME of the first data line of xsec's CSV.
column() { printf '%s\n' "$2" | awk -F, -v name="$1" 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == name) c = i }
                                                     NR == 2 { print $c }'; }
# A spin along the beam seen from the virtual photon: S_par = cos(theta_gamma),
# S_x = sin(theta_gamma), sin(theta_gamma) = 0.242535 at 10.6 GeV, xB 0.25,
# Q2 2 GeV^2 (the polarised-target sheet, section 1.3, from its own formula),
# so that A_S = cos A_UL + sin A_UT0 (the sheet's six digits: 1e-6 of the terms).
spin=$(echo "0.25 2 -0.3 60" | "$xsec" --beam-energy 10.6 --target-spin 0,0,1 --batch -) || fail "spin batch: status $?"
awk -v s="$(column A_S "$spin")" -v ul="$(column A_UL "$spin")" -v ut="$(column A_UT0 "$spin")" 'BEGIN {
  st = 0.242535; ct = sqrt(1 - st * st); d = s - (ct * ul + st * ut); if (d < 0) d = -d; exit !(d < 1e-6) }' ||
  fail "A_S of a spin along the beam is not cos A_UL + sin A_UT0: '$spin'"
# A laboratory-transverse spin depends on its azimuth relative to the electron's only.
a=$(column A_S "$(echo "0.25 2 -0.3 60" | "$xsec" --target-spin 0.6,0.8,0 --phi-e 20 --batch -)")
b=$(column A_S "$(echo "0.25 2 -0.3 60" | "$xsec" --target-spin 0.8,-0.6,0 --phi-e -70 --batch -)")
expect_close "transverse spin turned with the electron" "$a" "$b" 1e-12
[ "$(column A_S "$(echo "0.25 2 -0.3 60" | "$xsec" --target-spin 0.8,0,0 --phi-e 90 --batch -)")" != "$a" ] ||
  fail "the electron azimuth changes nothing"

[ "$failures" -eq 0 ] && echo "xsec: all checks passed"
exit $((failures > 0))
