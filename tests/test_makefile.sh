#!/usr/bin/env bash
# The Makefile as a new user meets it, run from a directory outside the
# repository: plain `make` lists the targets, `make report` without a sample
# says what to do before it builds anything, `make deps` finds its script.
set -uo pipefail
makefile=$1
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
# A make of its own, not a job of the make that runs the tests.
mk() { env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make --no-print-directory -f "$makefile" "$@"; }

out=$(mk 2>"$scratch/err"); status=$?
[ "$status" -eq 0 ] || fail "make: exit status $status: $(cat "$scratch/err")"
for target in run report test release bench deps sample clean; do
  printf '%s\n' "$out" | grep -q "^make $target  *[a-z]" || fail "make: no line for '$target' in '$out'"
done
[ "$(printf '%s\n' "$out" | grep -vc '^make [a-z]*  ')" -eq 0 ] || fail "make: lines other than targets: '$out'"

out=$(mk report 2>"$scratch/err"); status=$?
[ "$status" -ne 0 ] || fail "make report without a sample: exit status 0"
grep -q 'run `make run` first' "$scratch/err" || fail "make report: message '$(cat "$scratch/err")'"
[ -z "$out" ] || fail "make report without a sample: built or ran something: '$out'"
[ ! -e report ] || fail "make report without a sample: left report/"

mk deps >/dev/null 2>"$scratch/err" || fail "make deps from another directory: $(cat "$scratch/err")"

[ "$failures" -eq 0 ] && echo "Makefile: all checks passed"
exit $((failures > 0))
