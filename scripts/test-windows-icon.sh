#!/usr/bin/env bash
# The Windows icon loader and the executable's resources, under Wine on a virtual X display: the
# test executable carries the program's own resources and loads icon group 32512 from itself.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset windows >/dev/null
cmake --build --preset windows -j4 --target window_icon_tests
exe=$(pwd)/build/windows/tests/config/window_icon_tests.exe

display=
for n in 61 62 63 64 65 66 67 68 69; do
  if [ ! -e /tmp/.X11-unix/X$n ] && [ ! -e /tmp/.X$n-lock ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "no free display among :61 to :69" >&2; exit 1; }
prefix=$(mktemp -d)
Xvfb :$display -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
cleanup() { kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$prefix"; }
trap cleanup EXIT
for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$display ] && break; sleep 0.1; done

export DISPLAY=:$display WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >/dev/null 2>&1
status=0
wine "$exe" || status=$?
wineserver -w || true
exit $status
