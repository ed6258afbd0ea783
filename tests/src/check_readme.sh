#!/usr/bin/env bash
# The README's session of the default sample against the programs: the
# last lines `make run` prints, and what `dvcstool weights` prints of that
# sample, must stand in the README as they are printed.
#
#   check_readme.sh DVCSTOOL SAMPLE_DIR README
set -uo pipefail
dvcstool="$(realpath -- "$1")" sample=$2 readme=$3
scratch="$(mktemp -d /tmp/dvcs-readme-XXXXXX)"
trap 'rm -rf -- "$scratch"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$(( failures + 1 )); }
text="$(cat "$readme")"

# The run's last progress line and its trial count, as the README quotes them.
last="$(tail -n 2 "$sample/dvcsgen.log" | head -n 1)" count="$(tail -n 1 "$sample/dvcsgen.log")"
quoted="\`make run\` ends with \`$last\` and \`$count\`."
[[ "$text" == *"$quoted"* ]] || fail "the README does not say: $quoted"

# dvcstool weights on a copy of the sample: its output, indented as a
# README listing, one block.
cp "$sample/eventravu_Vindle.out" "$sample/eventravu_Vindle.out.json" "$scratch/" || exit 1
out="$(cd "$scratch" && "$dvcstool" weights 2> "$scratch/err")" || fail "dvcstool weights: $(cat "$scratch/err")"
block="$(sed 's/^/    /' <<< "$out")"
[ -n "$out" ] && [[ "$text" == *$'\n'"$block"$'\n'* ]] || fail "the README does not show the weights summary as printed:
$block"

[ "$failures" -eq 0 ] && echo "the README's default session is as the programs print it"
exit $(( failures > 0 ))
