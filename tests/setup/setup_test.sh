#!/usr/bin/env bash
# Runs scripts/setup against stand-ins for dpkg-query, apt-get, id and npm
# and checks what it asks for: by purpose, each package once, only what is
# missing; as a user the install line and status 1; as root one line on
# what is installed, apt's output kept in the log and shown only on failure.
#
# Usage: setup_test.sh SETUP_SCRIPT
set -uo pipefail

setup=${1:?usage: setup_test.sh SETUP_SCRIPT}
work=$(mktemp -d "${TMPDIR:-/tmp}/quorrin-setup-test.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT

# Only the stand-ins and the plain tools the script uses are on the path,
# so nothing of the real system is asked or installed.
bin=$work/bin
mkdir -p "$bin"
for tool in bash env awk grep mkdir dirname tail cat touch; do
  ln -s "$(command -v "$tool")" "$bin/$tool"
done
cat >"$bin/id" <<'EOF'
#!/usr/bin/env bash
echo "$FAKE_UID"
EOF
# Installed: the names in $FAKE_INSTALLED, an architecture's as name:arch;
# printed as name, architecture and status.
cat >"$bin/dpkg-query" <<'EOF'
#!/usr/bin/env bash
for arg in "$@"; do
  case $arg in -*) continue ;; esac
  [[ " $FAKE_INSTALLED " == *" $arg "* ]] || continue
  if [[ $arg == *:* ]]; then echo "${arg%%:*} ${arg##*:} install ok installed"
  else echo "$arg amd64 install ok installed"; fi
done
exit 0
EOF
# dpkg on amd64, told of the architectures in $FAKE_FOREIGN.
cat >"$bin/dpkg" <<'EOF'
#!/usr/bin/env bash
case $1 in
  --print-architecture) echo amd64 ;;
  --print-foreign-architectures) for arch in $FAKE_FOREIGN; do echo "$arch"; done ;;
  --add-architecture) echo "dpkg $*" >>"$FAKE_CALLS" ;;
esac
EOF
# Each package costs 1.5 MB and brings one dependency of its own. Without
# package lists (FAKE_NO_LISTS) it knows no package until an update;
# FAKE_INSTALL_FAILS makes the install itself fail.
cat >"$bin/apt-get" <<'EOF'
#!/usr/bin/env bash
echo "apt-get $*" >>"$FAKE_CALLS"
packages=()
for arg in "$@"; do
  case $arg in -o) skip=1 ;; -*|install|update) ;; *) [ -n "${skip:-}" ] && skip= || packages+=("$arg") ;; esac
done
case " $* " in
  *" update "*) touch "$FAKE_CALLS.updated"; exit 0 ;;
esac
if [ -n "${FAKE_NO_LISTS:-}" ] && [ ! -e "$FAKE_CALLS.updated" ]; then
  echo "E: Unable to locate package ${packages[0]}"; exit 100
fi
case " $* " in
  *" --print-uris "*) for p in "${packages[@]}"; do echo "'http://deb/$p.deb' $p.deb 1500000 SHA256:0"; done ;;
  *" -s "*) for p in "${packages[@]}"; do echo "Inst $p"; echo "Inst $p-dep"; done ;;
  *) echo "Unpacking ${packages[*]}"
     [ -n "${FAKE_INSTALL_FAILS:-}" ] && { echo "E: Sub-process /usr/bin/dpkg returned an error code (1)"; exit 100; } ;;
esac
exit 0
EOF
chmod +x "$bin"/id "$bin"/dpkg-query "$bin"/dpkg "$bin"/apt-get
npm_bin=$work/npm-bin
mkdir -p "$npm_bin"
printf '#!/bin/sh\n' >"$npm_bin/npm"
chmod +x "$npm_bin/npm"
# A clang++ that reports $FAKE_CLANG_VERSION.
clang_bin=$work/clang-bin
mkdir -p "$clang_bin"
printf '#!/bin/sh\n[ "$1" = -dumpversion ] && echo "$FAKE_CLANG_VERSION"\n' >"$clang_bin/clang++"
chmod +x "$clang_bin/clang++"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Runs setup with the given environment settings and purposes; leaves its
# status in $status, its output (stdout and stderr) in $out, apt's calls in
# $calls.
run() {
  local -a settings=()
  while [[ ${1:-} == *=* ]]; do settings+=("$1"); shift; done
  rm -f "$work/calls" "$work/calls.updated"
  : >"$work/calls"
  out=$(env -i PATH="$bin" HOME="$work/home" FAKE_CALLS="$work/calls" FAKE_UID=1000 \
    FAKE_INSTALLED= FAKE_FOREIGN= "${settings[@]}" bash "$setup" "$@" 2>&1)
  status=$?
  calls=$(cat "$work/calls")
}

# The packages named on the install line, one per line, as given.
named() {
  sed -n 's/^setup: install them with: sudo apt-get install --no-install-recommends //p' <<<"$out" |
    tr ' ' '\n'
}

play="cmake g++ make pkg-config libncurses-dev ncurses-base"

# As a user: purpose | installed | npm on the path | exactly these named.
while IFS='|' read -r purposes installed npm expected; do
  [ -n "$purposes" ] || continue
  path=$bin
  [ "$npm" = yes ] && path=$bin:$npm_bin
  run PATH="$path" FAKE_INSTALLED="$installed" $purposes
  got=$(named | tr '\n' ' ' | sed 's/ $//')
  if [ "$status" -ne 1 ] || [ "$got" != "$expected" ]; then
    fail "setup $purposes with '$installed' installed (npm: $npm): status $status, named '$got', want '$expected'; output: $out"
  fi
  [ -z "$calls" ] || fail "setup $purposes as a user called apt-get: $calls"
done <<EOF
play||no|$play
play|cmake g++ ncurses-base|no|make pkg-config libncurses-dev
web-test|$play emscripten node-acorn|no|xvfb chromium chromium-sandbox firefox-esr webkit2gtk-driver npm
web-test|$play emscripten node-acorn|yes|xvfb chromium chromium-sandbox firefox-esr webkit2gtk-driver
dev play|cmake|no|g++ make pkg-config libncurses-dev ncurses-base libgtest-dev libvterm-dev libfaketime ncurses-term man-db groff-base
EOF

# The whole list: every package once, and playing asks for none of the
# browsers', Emscripten's or the terminal emulators' packages.
run test
all=$(named)
[ "$status" -eq 1 ] || fail "setup test as a user: status $status"
repeated=$(sort <<<"$all" | uniq -d)
[ -z "$repeated" ] || fail "setup test names more than once: $repeated"
for pkg in chromium chromium-sandbox firefox-esr webkit2gtk-driver xvfb emscripten xterm clang lintian libgtest-dev wine zip; do
  grep -qx "$pkg" <<<"$all" || fail "setup test does not name $pkg"
done
run
[ "$(named)" = "$all" ] || fail "setup without a purpose differs from setup test"

# The sanitizer runtime is that of the clang++ installed (Debian 12 has 14,
# 13 has 19, and neither has the other's); without one, the runtime of the
# clang that apt will install with it, a name every release has.
while IFS='|' read -r version runtime; do
  if [ "$version" = none ]; then
    run fuzz
  else
    run PATH="$bin:$clang_bin" FAKE_CLANG_VERSION="$version" fuzz
  fi
  got=$(named | grep '^libclang-rt' | tr '\n' ' ' | sed 's/ $//')
  [ "$got" = "$runtime" ] || fail "setup fuzz with clang++ $version names '$got', want '$runtime'"
done <<EOF
none|libclang-rt-dev
14.0.6|libclang-rt-14-dev
19|libclang-rt-19-dev
19.1.7|libclang-rt-19-dev
EOF

# Nothing missing: silent, status 0, no apt.
run FAKE_INSTALLED="$play" play
[ "$status" -eq 0 ] && [ -z "$out" ] && [ -z "$calls" ] ||
  fail "setup play with everything installed: status $status, output '$out', apt '$calls'"

run play nonsense
[ "$status" -eq 2 ] && [ -z "$calls" ] || fail "setup with an unknown purpose: status $status"

# As root: one line with what apt would install (dependencies counted) and
# its download size, then the install; apt's own output only in the log.
log=$work/home/.cache/quorrin/setup.log
run FAKE_UID=0 FAKE_INSTALLED="cmake g++ make pkg-config" play
[ "$status" -eq 0 ] || fail "setup play as root: status $status; $out"
[ "$out" = "setup: installing 4 packages (3 MB) for playing…" ] ||
  fail "setup play as root printed: $out"
grep -q "install -y libncurses-dev ncurses-base$" <<<"$calls" ||
  fail "setup play as root did not install the missing two: $calls"
grep -q "^Unpacking" "$log" || fail "apt's output is not in $log"
grep -q " update" <<<"$calls" && fail "setup updated the package lists it had: $calls"

# Without package lists it fetches them first.
run FAKE_UID=0 FAKE_NO_LISTS=1 FAKE_INSTALLED="$play" dev
[ "$status" -eq 0 ] && grep -q "^setup: installing 12 packages (9 MB) for the native tests…$" <<<"$out" ||
  fail "setup dev as root without package lists: status $status; $out"
grep -q " update" <<<"$calls" || fail "setup did not fetch the package lists: $calls"

# Another architecture's packages (multiarch): present only as that
# architecture's; as a user the line that adds the architecture comes
# first, unless dpkg has it; as root it is added and the lists fetched
# before the install.
run FAKE_INSTALLED="$play libncurses-dev g++-aarch64-linux-gnu" arm64
[ "$status" -eq 1 ] && grep -qxF "setup: first add their architecture: sudo dpkg --add-architecture arm64 && sudo apt-get update" <<<"$out" ||
  fail "setup arm64 as a user without arm64: status $status; $out"
named | grep -qx libncurses-dev:arm64 || fail "setup arm64 with the amd64 libncurses-dev took it for the arm64 one: $out"
named | grep -qx g++-aarch64-linux-gnu && fail "setup arm64 named an installed package: $out"
run FAKE_FOREIGN=arm64 FAKE_INSTALLED="$play libncurses-dev:arm64" arm64
grep -q "add-architecture" <<<"$out" && fail "setup arm64 with arm64 added asks to add it: $out"
named | grep -qx libncurses-dev:arm64 && fail "setup arm64 named the installed libncurses-dev:arm64: $out"
run FAKE_UID=0 FAKE_INSTALLED="$play" arm64
grep -q "^dpkg --add-architecture arm64$" <<<"$calls" &&
  [ "$(grep -A1 add-architecture <<<"$calls" | tail -n 1 | grep -c ' update$')" = 1 ] ||
  fail "setup arm64 as root did not add arm64 and fetch the lists: $calls"

# A failing install: status 1 and the end of apt's log.
run FAKE_UID=0 FAKE_INSTALL_FAILS=1 play
[ "$status" -eq 1 ] && grep -q "returned an error code" <<<"$out" && grep -qF "$log" <<<"$out" ||
  fail "setup play as root with a failing apt: status $status; $out"

exit $((failures > 0))
