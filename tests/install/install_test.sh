#!/usr/bin/env bash
# Installs a build tree into a temporary prefix and checks what a user finds
# there: a program that runs, and a manual page that formats without warnings
# and tells what the player needs to know.
#
# Usage: install_test.sh BUILD_DIR [BINDIR]
# BINDIR is where the tree installs the program, relative to the prefix:
# the tree's CMAKE_INSTALL_BINDIR, bin unless configured otherwise.
# Exit status: 0 passed, 1 failed, 77 skipped (no man page formatter).
# A cross build's program runs through the command in QUORRIN_EMULATOR
# (qemu-user), as ctest runs its tests.
set -uo pipefail

build=${1:?usage: install_test.sh BUILD_DIR [BINDIR]}
bindir=${2:-bin}
work=$(mktemp -d "${TMPDIR:-/tmp}/quorrin-install-test.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
read -ra emulator <<<"${QUORRIN_EMULATOR:-}"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log" >&2
  echo "FAIL: cmake --install $build --prefix $prefix" >&2
  exit 1
fi

program=$prefix/$bindir/quorrin
page=$prefix/share/man/man6/quorrin.6

if [ ! -f "$program" ] || [ ! -x "$program" ]; then
  fail "$bindir/quorrin is missing or not executable"
elif command -v setsid >/dev/null; then
  # In a session of its own there is no controlling terminal: the installed
  # program must start, say so on standard error and end with status 1,
  # writing nothing to standard output.
  setsid -w "${emulator[@]}" "$program" </dev/null >"$work/out" 2>"$work/err"
  status=$?
  [ "$status" -eq 1 ] || fail "without a terminal $bindir/quorrin ended with $status, not 1"
  [ ! -s "$work/out" ] || fail "without a terminal $bindir/quorrin wrote to standard output"
  grep -q '^quorrin: .*/dev/tty' "$work/err" ||
    fail "without a terminal $bindir/quorrin did not name /dev/tty on standard error: $(cat "$work/err")"
fi

[ -f "$page" ] || fail "share/man/man6/quorrin.6 is missing"
# Nothing else: the Debian package's own layout is for cpack alone.
others=$(cd "$prefix" && find . -type f ! -path "./$bindir/quorrin" ! -path ./share/man/man6/quorrin.6)
[ -z "$others" ] || fail "the install tree has more than the program and its page: $others"

have_man=false
have_groff=false
command -v man >/dev/null && have_man=true
command -v groff >/dev/null && have_groff=true

if [ "$failures" -eq 0 ] && ! $have_man && ! $have_groff; then
  echo "SKIP: neither man nor groff is installed (scripts/setup installs them);" \
    "the manual page was not formatted" >&2
  exit 77
fi

if [ -f "$page" ]; then
  export LC_ALL=C MANWIDTH=80 MANPAGER=cat PAGER=cat
  if $have_groff; then
    groff -ww -man -z "$page" >"$work/groff.out" 2>&1
    [ ! -s "$work/groff.out" ] || fail "groff -ww warns about the page: $(cat "$work/groff.out")"
  fi
  if $have_man; then
    man --warnings -l "$page" >"$work/page.txt" 2>"$work/man.err" || fail "man -l failed"
    [ ! -s "$work/man.err" ] || fail "man --warnings warns about the page: $(cat "$work/man.err")"
  else
    groff -man -Tascii -P-c "$page" 2>/dev/null | sed 's/.\x08//g' >"$work/page.txt"
  fi

  text=$work/page.txt
  # The text of one section: from its heading up to the next heading.
  section() { awk -v name="$1" '/^[A-Z]/ { on = ($0 == name) } on' "$text"; }

  head -n 1 "$text" | grep -q '^QUORRIN(6)' || fail "the page is not headed QUORRIN(6)"
  for heading in NAME SYNOPSIS DESCRIPTION KEYS "SPEED LEVELS" "EXIT STATUS" ENVIRONMENT FILES; do
    grep -qx "$heading" "$text" || fail "the page has no $heading section"
  done
  section NAME | grep -q 'quorrin - ' || fail "the NAME section does not read 'quorrin - ...'"

  statuses=$(section "EXIT STATUS")
  for tag in 0 1 255; do
    grep -Eq "^ +$tag( |$)" <<<"$statuses" || fail "EXIT STATUS does not list status $tag"
  done
  for signal_status in 129 131 143; do
    grep -q "$signal_status" <<<"$statuses" || fail "EXIT STATUS does not give $signal_status"
  done
  grep -q 'Ctrl-C' <<<"$statuses" || fail "EXIT STATUS does not say which status Ctrl-C gives"
  section ENVIRONMENT | grep -q NO_COLOR || fail "ENVIRONMENT does not mention NO_COLOR"
  section FILES | grep -q /dev/tty || fail "FILES does not mention /dev/tty"

  if command -v lexgrog >/dev/null; then
    # What whatis and apropos will show once mandb has indexed the page.
    lexgrog "$page" >"$work/whatis" 2>&1 ||
      fail "lexgrog cannot read the NAME section: $(cat "$work/whatis")"
  fi
fi

[ "$failures" -eq 0 ] || exit 1
echo "install tree: $bindir/quorrin and share/man/man6/quorrin.6 are in order"
