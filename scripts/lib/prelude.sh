# shellcheck shell=bash
# What every script shares; each sources it first:
#
#   source "$(dirname "$0")/lib/prelude.sh"
#
# It stops a script at its first failing command, makes the repository's
# root the working directory, and gives the steps the scripts have in common.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."

jobs=$(nproc)

# Nothing a script starts outlives it. Everything it starts carries its mark
# in the environment; on the way out the steps given to on_exit run (a
# script's own ending of what it started, by id), then any marked process
# still running is named and killed, and the script fails.
QUORRIN_STAGE=${0##*/}.$$.$EPOCHSECONDS
export QUORRIN_STAGE
left_running=$PWD/scripts/lib/left-running
exit_steps=()
on_exit() {
  exit_steps+=("$1")
}
end_of_script() {
  local status=$? step
  for step in "${exit_steps[@]}"; do "$step" || true; done
  env -u QUORRIN_STAGE "$left_running" "$QUORRIN_STAGE" || status=1
  exit "$status"
}
trap end_of_script EXIT

# The web page scripts/web builds, relative to the root.
web_page=build-web/quorrin.html

# Makes sure the Debian packages of each purpose are there (scripts/setup).
needs() {
  scripts/setup "$@"
}

# Configures a preset's build tree; only errors and warnings are shown.
configure_preset() {
  local preset=$1
  shift
  cmake --preset "$preset" "$@" >/dev/null
}

# Builds a preset on every core; only errors and warnings are shown.
build_preset() {
  local preset=$1
  shift
  cmake --build --preset "$preset" -j "$jobs" "$@" >/dev/null
}

# Configures a preset's tree in DIR only when it is new or the presets
# changed since, so that starting a built program costs no CMake run; the
# build itself reruns CMake when a CMakeLists.txt changes.
configure_preset_once() {
  local preset=$1 dir=$2
  [ "$dir/.configured" -nt CMakePresets.json ] && return
  configure_preset "$preset"
  touch "$dir/.configured"
}

# Both; extra arguments go to the build (--target ...).
preset_build() {
  configure_preset "$1"
  build_preset "$@"
}

# The web tests' and benchmarks' node modules (puppeteer-core), fetched from
# the npm registry as tests/web/package-lock.json pins them.
web_node_modules() {
  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
}
