#!/usr/bin/env bash
# The Windows build and its tests. Cross-compiles the windows preset, then runs, under Wine on a
# private Xvfb display with a fresh prefix and Wine's virtual desktop, the unit tests built for
# Windows (ctest, with wine as the emulator) and the end-to-end driver, whose physical input this
# script plays with xdotool on the driver's request; then the program itself with the stand-in
# WebView2 loader (tests/win32/program/run.sh).
#   scripts/test-windows.sh           build and every suite
#   scripts/test-windows.sh --build   build only
#   scripts/test-windows.sh --bench   build, then the precise-wait and memory benchmarks under Wine
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
mode=${1:-all}

source scripts/lib/suite.sh
# The program embeds the page, and the build takes the WebView2 SDK from NuGet.
if ! lack=$(node_lack); then skip "$lack"; fi
if ! lack=$(dotnet_lack); then skip "$lack"; fi

# The page first: the program embeds ui/dist, and its suite compares what it serves with it.
step "building the page (scripts/build-page.sh)"
./scripts/build-page.sh
step "configuring the windows preset"
cmake --preset windows >/dev/null
step "cross-building the windows preset"
cmake --build --preset windows -j 4
if [ "$mode" = "--bench" ]; then cmake --build --preset windows -j 4 --target precise_wait_bench qm_memory_bench; fi
[ "$mode" = "--build" ] && exit 0
step "checking that configuring again rebuilds nothing"
# Configuring again changes nothing that was built (the generated headers are written only when
# their content changes), so a run of this script rebuilds only what was edited.
cmake --preset windows >/dev/null
redone=$(cmake --build --preset windows -j 4 | grep -E '(Building|Linking|Compressing|Generating|Stubs) ' || true)
if [ -n "$redone" ]; then
  echo "FAILED: configuring the windows preset again makes the build redo:"
  echo "$redone" | head -10
  exit 1
fi
build=$root/build/windows

work=$(mktemp -d /tmp/qm-win32-run.XXXXXX)
source "$root/scripts/lib/xvfb.sh"
cleanup() {
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then wineserver -k >/dev/null 2>&1 || true; fi
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

step "starting Xvfb and a fresh Wine prefix"
# 1920 x 1080: the program's windows lie on a virtual desktop of that size, and the real mouse must reach them.
start_xvfb 41 99 1920x1080x24
export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
echo "Wine prefix $WINEPREFIX on display $DISPLAY"
start=$SECONDS
wine wineboot -i >"$work/wineboot.log" 2>&1
# Wine's virtual desktop: low-level hooks then see input anywhere on the screen, as on Windows.
printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]\r\n"Desktop"="Default"\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]\r\n"Default"="1024x768"\r\n' \
  >"$work/desktop.reg"
wine regedit /S "$work/desktop.reg" >/dev/null 2>&1
wineserver -w
echo "prefix ready in $((SECONDS - start)) s"

failed=0

if [ "$mode" = "--bench" ]; then
  wine "$build/bench/win32/precise_wait_bench.exe" 2>/dev/null
  wine "$build/bench/core/qm_memory_bench.exe" 2>/dev/null
  wineserver -w
  exit 0
fi

# Each test program runs whole, in one Wine process: a process per test case, as ctest's discovery
# would make, costs Wine seconds each.
step "unit tests under Wine"
while IFS= read -r exe; do
  name=$(basename "$exe" .exe)
  t0=$SECONDS
  step "unit tests under Wine: $name"
  if (cd "$(dirname "$exe")" && timeout 600 wine "./$name.exe" --gtest_brief=1 >"$work/$name.log" 2>&1); then
    echo "$name: passed in $((SECONDS - t0)) s ($(grep -a -o '[0-9]* tests\? from [0-9]* test suites\? ran' "$work/$name.log" | head -1))"
  else
    echo "$name: FAILED after $((SECONDS - t0)) s"
    grep -av 'wine32 is missing\|multiarch needs\|dpkg --add-architecture\|apt-get install wine32' "$work/$name.log" | tail -40
    failed=1
  fi
done < <(find "$build/tests" -name '*_tests.exe' | sort)
wineserver -w

step "end-to-end under Wine"
driver_exe=$build/tests/win32/e2e/e2e_driver.exe
if [ ! -f "$driver_exe" ]; then
  echo "e2e driver not built (the engine is missing)"; failed=1
else
  e2e=$work/e2e
  mkdir -p "$e2e"
  log=$e2e/driver.log
  : >"$log"
  timeout 600 wine "$driver_exe" "Z:${e2e//\//\\}" >"$log" 2>"$e2e/driver.err" &
  driver=$!
  # Serve the driver's requests for physical input: each "XDO <n> <arguments>" line runs xdotool
  # once and is answered by the file ack-<n>. A line without its newline yet is left for the next round.
  served=0
  while :; do
    alive=0; kill -0 "$driver" 2>/dev/null && alive=1
    seen=0
    while IFS= read -r line; do
      case $line in
        XDO\ *)
          seen=$((seen + 1))
          if [ "$seen" -gt "$served" ]; then
            read -r _ number arguments <<<"${line%$'\r'}"
            # shellcheck disable=SC2086  # the arguments are words for xdotool
            xdotool $arguments || echo "xdotool $arguments failed" >&2
            : >"$e2e/ack-$number"
            served=$seen
          fi
          ;;
      esac
    done <"$log"
    [ "$alive" -eq 1 ] || break
    sleep 0.01
  done
  rc=0; wait "$driver" || rc=$?
  grep -av '^XDO ' "$log" || true
  if [ -s "$e2e/driver.err" ]; then grep -av 'wine32 is missing\|multiarch needs\|dpkg --add-architecture\|apt-get install wine32' "$e2e/driver.err" || true; fi
  # The logs of the last run stay in the build folder for a look after a failure.
  rm -rf "$build/e2e-last"; mkdir -p "$build/e2e-last"; cp "$e2e"/*.log "$e2e/driver.err" "$build/e2e-last/" 2>/dev/null || true
  echo "e2e driver exit code $rc (logs in $build/e2e-last)"
  [ "$rc" -eq 0 ] || failed=1
  # A process left behind must not hold the suite up.
  timeout 60 wineserver -w || wineserver -k
fi

step "the program under the stand-in WebView2 loader"
mkdir -p "$work/program"
"$root/tests/win32/program/run.sh" "$build" "$work/program" || failed=1
timeout 60 wineserver -w || wineserver -k

echo "Windows suite took $((SECONDS - start)) s under Wine"
exit "$failed"
