# An X display of the caller's own, for scripts that source this file.
#
#   start_xvfb DIR SIZE  (SIZE as 1024x768x24)
#
# Xvfb picks a free display number and writes it to a FIFO once it takes
# connections; the read waits for that, or gives up after 30 s. Sets
# xvfb_pid and xvfb_display (":N"); on failure prints Xvfb's log to
# stderr and returns 1. The caller ends xvfb_pid.
start_xvfb() {
  local dir=$1 size=$2 number=""
  mkfifo "$dir/xvfb-display"
  Xvfb -displayfd 3 -screen 0 "$size" -nolisten tcp 3>"$dir/xvfb-display" >"$dir/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 8<>"$dir/xvfb-display"  # open without blocking on the writer
  read -r -t 30 number <&8 || true
  exec 8<&-
  if [ -z "$number" ]; then
    cat "$dir/xvfb.log" >&2
    return 1
  fi
  xvfb_display=:$number
}
