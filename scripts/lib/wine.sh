# shellcheck shell=bash
# Wine for the Windows stages, in the build tree's own prefix:
#
#   source "$(dirname "$0")/lib/wine.sh"
#   start_wine        # after DISPLAY is set, where a console window is wanted
#   ...
#   stop_wine         # in the script's on_exit steps
#
# The prefix is made on first use (slow) and kept. One wineserver serves
# every Wine process of the script, so that none finds the last one's
# server shutting down; Wine's own services are started here with nothing
# of ours as their output: started by a test, they would keep its output
# pipe open, and ctest would wait for them. A server and services started
# without a display give a console window nowhere to show, so a script
# that wants one sets DISPLAY first. No Mono or Gecko installer: the prefix
# is for console programs.
export WINEPREFIX=${WINEPREFIX:-$PWD/build-windows/wine-prefix} WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

wine_started=

start_wine() {
  mkdir -p "$WINEPREFIX"
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  wineserver -p
  wine_started=1
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

# Ends the server start_wine started, and waits until it is gone.
stop_wine() {
  [ -n "$wine_started" ] || return 0
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  wine_started=
}
