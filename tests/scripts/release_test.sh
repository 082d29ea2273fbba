#!/usr/bin/env bash
# Runs scripts/release in a repository of its own, with stand-ins for the
# package database and for the steps that make the package and the page,
# and checks: as a user without the packages, one message names every
# part's missing ones before anything is built; a step that fails ends the
# run with no copy of a path it did not print and leaves dist/ as it was;
# a run that works makes dist/ with every part and SHA256SUMS that checks.
#
# Usage: release_test.sh SCRIPTS_DIR
set -uo pipefail

scripts=${1:?usage: release_test.sh SCRIPTS_DIR}
work=$(mktemp -d "${TMPDIR:-/tmp}/quorrin-release-test.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT

repo=$work/repo
mkdir -p "$repo/scripts"
cp -r "$scripts/release" "$scripts/setup" "$scripts/lib" "$repo/scripts/"
echo 'project(quorrin VERSION 1.2.3 LANGUAGES CXX)' >"$repo/CMakeLists.txt"
# The package and the page: a file and its path, or with FAKE_FAILS naming
# the step, a message and status 1.
for step in package:build-package/quorrin_1.2.3-1_amd64.deb web:build-web/quorrin.html; do
  cat >"$repo/scripts/${step%%:*}" <<EOF
#!/usr/bin/env bash
cd "\$(dirname "\$0")/.."
[ "\${FAKE_FAILS:-}" = ${step%%:*} ] && { echo "${step%%:*}: it failed" >&2; exit 1; }
mkdir -p "\$(dirname ${step#*:})" && echo ${step%%:*} >${step#*:} && echo "\$PWD/${step#*:}"
EOF
  chmod +x "$repo/scripts/${step%%:*}"
done
git -C "$repo" init -q && git -C "$repo" add . &&
  git -C "$repo" -c user.name=test -c user.email=test@invalid commit -qm source || exit 1

# Every package is installed with FAKE_ALL_INSTALLED, none otherwise; the
# caller is a user unless FAKE_UID says otherwise; apt only records.
bin=$work/bin
mkdir -p "$bin"
cat >"$bin/dpkg-query" <<'EOF'
#!/usr/bin/env bash
[ -n "${FAKE_ALL_INSTALLED:-}" ] || exit 0
for arg in "$@"; do
  case $arg in -*) ;; *) echo "$arg install ok installed" ;; esac
done
EOF
printf '#!/bin/sh\necho "${FAKE_UID:-1000}"\n' >"$bin/id"
printf '#!/bin/sh\necho "apt-get $*" >>"%s"\n' "$work/apt-calls" >"$bin/apt-get"
chmod +x "$bin"/*

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Runs the release with the given settings and parts; its status in
# $status, its standard output in $out, standard error in $err.
run() {
  local -a settings=()
  while [[ ${1:-} == *=* ]]; do settings+=("$1"); shift; done
  out=$(cd "$repo" && env PATH="$bin:$PATH" "${settings[@]}" scripts/release "$@" 2>"$work/err")
  status=$?
  err=$(cat "$work/err")
}
# No unfinished dist/ is left beside the repository's files.
no_unfinished() {
  local left
  left=$(cd "$repo" && ls -d .dist.* 2>/dev/null)
  [ -z "$left" ] || fail "$1 left $left"
}

# As a user with nothing installed: one message, every part's packages in
# it, nothing built, no dist/.
run
[ "$status" -eq 1 ] || fail "release without the packages: status $status; $err"
[ "$(grep -c '^setup: missing' <<<"$err")" -eq 1 ] || fail "release without the packages: $err"
for pkg in g++-mingw-w64-x86-64-posix zip lintian emscripten; do
  grep '^setup: missing' <<<"$err" | grep -qw -- "$pkg" ||
    fail "release without the packages does not name $pkg: $err"
done
[ ! -e "$repo/dist" ] && [ ! -e "$repo/build-package" ] ||
  fail "release without the packages made dist/ or built"
[ ! -e "$work/apt-calls" ] || fail "release as a user called apt: $(cat "$work/apt-calls")"
no_unfinished "release without the packages"

# Everything there: dist/ with each part, its sums, and its path printed
# alone.
run FAKE_ALL_INSTALLED=1 deb page source
[ "$status" -eq 0 ] && [ "$out" = "$repo/dist" ] ||
  fail "release deb page source: status $status, printed '$out'; $err"
files=$(cd "$repo/dist" 2>/dev/null && ls | tr '\n' ' ')
[ "$files" = "SHA256SUMS quorrin-1.2.3.html quorrin-1.2.3.tar.gz quorrin_1.2.3-1_amd64.deb " ] ||
  fail "release deb page source made: $files"
(cd "$repo/dist" && sha256sum -c --quiet SHA256SUMS) || fail "SHA256SUMS does not check"
no_unfinished "a release that worked"

# A step that fails: its message, nothing copied, the last dist/ kept; and
# with no dist/ before, none after.
for step in package web; do
  run FAKE_ALL_INSTALLED=1 FAKE_FAILS=$step deb page source
  [ "$status" -ne 0 ] && grep -q "^$step: it failed" <<<"$err" ||
    fail "release with $step failing: status $status; $err"
  grep -q "cannot stat" <<<"$err" && fail "release with $step failing: $err"
  [ -f "$repo/dist/SHA256SUMS" ] || fail "release with $step failing removed the last dist/"
  no_unfinished "release with $step failing"
done
rm -rf "$repo/dist"
run FAKE_ALL_INSTALLED=1 FAKE_FAILS=web deb page source
[ ! -e "$repo/dist" ] || fail "a failed release left dist/: $(ls "$repo/dist")"

exit $((failures > 0))
