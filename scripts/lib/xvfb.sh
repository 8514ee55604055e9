# Sourced by the suites that need a private X display.
#   start_xvfb FIRST LAST [GEOMETRY [XVFB ARGS...]]
# starts Xvfb on the first free display from :FIRST to :LAST (a display whose socket or lock exists
# belongs to someone else), waits for its socket, exports DISPLAY and sets xvfb_pid.
#   stop_xvfb
# ends it by its PID.
xvfb_pid=

start_xvfb() {
  local first=$1 last=$2 geometry=${3:-1024x768x24} n tries
  shift $(( $# < 3 ? $# : 3 ))
  for n in $(seq "$first" "$last"); do
    { [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; } && continue
    Xvfb ":$n" -screen 0 "$geometry" -nolisten tcp "$@" >/dev/null 2>&1 &
    xvfb_pid=$!
    for tries in $(seq 1 500); do
      if [ -S "/tmp/.X11-unix/X$n" ]; then export DISPLAY=":$n"; return 0; fi
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.02
    done
    stop_xvfb
  done
  echo "no free X display between :$first and :$last" >&2
  return 1
}

stop_xvfb() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
  fi
}
