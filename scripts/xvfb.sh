# Sourced by scripts/test and scripts/demo: a private Xvfb display.
#   start_private_display  starts Xvfb on a free display number, exports
#                          DISPLAY and sets xvfb_pid; returns 1 with a
#                          message when Xvfb does not come up.
#   stop_private_display   ends that Xvfb again (safe to call twice).
xvfb_pid=""

start_private_display() {
  local log number
  log=$(mktemp)
  # Xvfb writes the display number it took to the descriptor of -displayfd
  # once it accepts connections.
  exec 8< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>"$log" & echo "pid $!")
  read -r _ xvfb_pid <&8
  if ! read -r number <&8; then
    exec 8<&-
    echo "cannot start Xvfb (package xvfb):" >&2
    cat "$log" >&2
    rm -f "$log"
    xvfb_pid=""
    return 1
  fi
  # fd 8 stays open: Xvfb keeps it as its standard output.
  rm -f "$log"
  export DISPLAY=":$number"
}

stop_private_display() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
  fi
}
