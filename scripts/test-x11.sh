#!/usr/bin/env bash
# The X11 input port's tests on a private Xvfb: builds the default preset, starts a server on the
# first free display from :81 to :89 and runs the tests labelled x11 against it, one at a time.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/suite.sh
step "building the default preset"
cmake --preset default >/dev/null
cmake --build --preset default -j4

source scripts/lib/xvfb.sh
trap stop_xvfb EXIT
# -noreset: the server must outlive each test's last connection.
step "starting Xvfb"
start_xvfb 81 89 1024x768x24 -noreset
display=$DISPLAY

step "running the X11 tests on $display (ctest --preset default -L x11)"
QM_X11_TEST_DISPLAY="$display" ctest --preset default -L x11 -j1
