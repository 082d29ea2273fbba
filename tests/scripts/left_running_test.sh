#!/usr/bin/env bash
# Checks scripts/lib/left-running: with nothing of a mark running it passes
# at once; a marked process that ends within the grace (as one just asked to
# end does) passes; one that stays, however far it went from its parent (a
# daemon, as tmux's server and screen's session are), is named, killed and
# fails it; a process of another mark is left alone.
#
# Usage: left_running_test.sh LEFT_RUNNING
set -uo pipefail

left_running=${1:?usage: left_running_test.sh LEFT_RUNNING}
mark=left-running-test.$$.$EPOCHSECONDS
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# Whether pid $1 runs (a zombie has ended, whoever is yet to reap it).
running() {
  local state
  state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) && [ "$state" != Z ]
}
check() {  # expected-status what
  out=$(env -u QUORRIN_STAGE "$left_running" "$mark" 2>&1)
  status=$?
  [ "$status" -eq "$1" ] || fail "$2: status $status, not $1; $out"
}
# Runs a command with the mark in its environment, detached in a session of
# its own; prints its pid.
start() {
  QUORRIN_STAGE=$mark setsid "$@" >/dev/null 2>&1 &
  echo $!
}

check 0 "nothing marked"

pid=$(start sleep 0.5)
check 0 "a marked process that ends within the grace"
wait "$pid" 2>/dev/null

# A daemon: its parent has gone, it is nobody's child here.
QUORRIN_STAGE=$mark setsid bash -c 'sleep 60 & echo $! >"$0"' "${TMPDIR:-/tmp}/$mark.pid"
daemon=$(cat "${TMPDIR:-/tmp}/$mark.pid")
rm -f "${TMPDIR:-/tmp}/$mark.pid"
other=$(QUORRIN_STAGE=another-$mark setsid sleep 60 >/dev/null 2>&1 & echo $!)
check 1 "a daemon left running"
grep -q "^left running by left-running-test: $daemon sleep 60" <<<"$out" ||
  fail "the daemon is not named: $out"
running "$daemon" && fail "the daemon $daemon was not killed"
running "$other" || fail "a process of another mark was killed"
kill "$other" 2>/dev/null
check 0 "after the kill"

exit $((failures > 0))
