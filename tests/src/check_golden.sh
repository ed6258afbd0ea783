#!/usr/bin/env bash
# The default sample (made by dvcsgen with no arguments in DIR, its standard
# output kept in DIR/dvcsgen.log) against its pin: trial count, standard
# output and event file to the byte. A third argument names another pinned
# run (made with the options it names) in the messages.
set -euo pipefail
dir=$1 pin=$2 name=${3:-golden default run}
hint="a deliberate model change re-pins with scripts/pin-golden"
[ $# -ge 3 ] && hint="pinned for good: this run must not change"
value() { sed -n "s/^$1 //p" "$pin"; }
status=0
check() {
  if [ "$2" != "$3" ]; then
    echo "$name: $1 is $2, pinned $3 ($hint)" >&2
    status=1
  fi
}
check "the trial count" "$(tail -n 1 "$dir/dvcsgen.log" | sed -n 's/^ N: \([0-9]*\)$/\1/p')" "$(value trials)"
check "the SHA-256 of standard output" "$(sha256sum < "$dir/dvcsgen.log" | cut -d' ' -f1)" "$(value stdout_sha256)"
check "the SHA-256 of the event file" "$(sha256sum < "$dir/eventravu_Vindle.out" | cut -d' ' -f1)" "$(value events_sha256)"
[ $status -eq 0 ] && echo "$name: $(value trials) trials, standard output and event file as pinned"
exit $status
