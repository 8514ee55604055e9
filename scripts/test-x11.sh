#!/usr/bin/env bash
# The X11 input port's tests on a private Xvfb: builds the default preset, starts a server on the
# first free display from :81 to :89 and runs the tests labelled x11 against it, one at a time.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default -j4

display=""
for n in 81 82 83 84 85 86 87 88 89; do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free display between :81 and :89" >&2; exit 1; }

# -noreset: the server must outlive each test's last connection.
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.05; done
[ -e "/tmp/.X11-unix/X${display#:}" ] || { echo "Xvfb did not start on $display" >&2; exit 1; }

QM_X11_TEST_DISPLAY="$display" ctest --preset default -L x11 -j1
