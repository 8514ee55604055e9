#!/usr/bin/env bash
# The real Windows program under Wine with the stand-in WebView2 loader beside it.
#   tests/win32/program/run.sh BUILD_DIR WORK_DIR
# WINEPREFIX and DISPLAY name a prepared prefix (scripts/test-windows.sh makes one). Cases:
#   - without WebView2Loader.dll, and with a loader that finds no runtime: exit code 101, a message
#     box (dismissed with Return), nothing written to the data folder;
#   - the program with the stand-in acting as its page (page_script.txt), a second start while it
#     runs, drags with the real mouse (xdotool) where the page script asks for them, then the close
#     of "main"; check_run.py checks what the stand-in recorded. Wine's dcomp.dll has no
#     DirectComposition, so the HUD is the windowed fallback here;
#   - the HUD through DirectComposition, with the stand-in dcomp.dll beside the program
#     (page_script_overlay.txt, checked by check_overlay.py).
# Every Wine run is bounded; exits 1 when a case fails, 0 with a note when the program is not built.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
build=$1
work=$2
exe=$build/dist/quenloria-macros.exe
standin=$build/tests/win32/webview2_standin/WebView2Loader.dll
dcomp=$build/tests/win32/dcomp_standin/dcomp.dll
dist=$root/ui/dist
identifier=com.quenloria.macros

if [ ! -f "$exe" ]; then
  echo "SKIPPED: $exe is not built, so the program cases under the stand-in loader did not run"
  exit 0
fi
[ -f "$standin" ] || { echo "FAILED: the stand-in loader $standin is not built"; exit 1; }
[ -f "$dcomp" ] || { echo "FAILED: the stand-in DirectComposition $dcomp is not built"; exit 1; }
[ -f "$dist/index.html" ] || { echo "FAILED: $dist is missing (scripts/build-page.sh builds it)"; exit 1; }

winpath() { local p=$1; echo "Z:${p//\//\\}"; }

# The window "main" is 1100 logical pixels wide: the virtual desktop must be larger than the
# suite's usual 1024 x 768, or Wine keeps the window inside it. The next Wine process starts the
# desktop anew with this size.
printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]\r\n"Default"="1920x1080"\r\n' \
  >"$work/desktop.reg"
timeout 60 wine regedit /S "$(winpath "$work/desktop.reg")" >/dev/null 2>&1
timeout 60 wineserver -w || wineserver -k
noise='wine32 is missing\|multiarch needs\|dpkg --add-architecture\|apt-get install wine32\|^[0-9a-f]*:fixme:\|^[0-9a-f]*:err:'
failed=0
fail() { echo "FAILED: $*"; failed=1; }

# Drags with the real mouse what the page script asks for ("DRAG <n> <x> <y> <x2> <y2>", screen
# points of the virtual desktop, which lies at the display's origin), in small steps as a hand
# would; each is answered by the file drag-done-<n>. Counts them in `dragged`.
serve_drags() {
  local log=$1 out=$2 n x y x2 y2
  while read -r _ _ _ n x y x2 y2; do
    [ "$n" -gt "$dragged" ] || continue
    xdotool mousemove "$x" "$y" sleep 0.3 mousedown 1 sleep 0.3 \
      mousemove $(( (3 * x + x2) / 4 )) $(( (3 * y + y2) / 4 )) sleep 0.2 \
      mousemove $(( (x + x2) / 2 )) $(( (y + y2) / 2 )) sleep 0.2 \
      mousemove "$x2" "$y2" sleep 0.3 mouseup 1 sleep 0.3 || echo "xdotool drag $n failed" >&2
    : >"$out/drag-done-$n"
    dragged=$n
  done < <(grep -a '^[0-9.]* t[0-9]* DRAG ' "$log" 2>/dev/null | tr -d '\r')
}

# What the program has written under the users' folders of the prefix.
written() { find "$WINEPREFIX/drive_c/users" -ipath "*$identifier*" 2>/dev/null | sort; }

# Runs the program from a folder of its own with a bound; a message box it shows is answered with
# Return. Sets rc.
run_program() {
  local dir=$1 bound=$2 pid
  (cd "$dir" && exec timeout "$bound" wine ./quenloria-macros.exe >"$dir/stdout.txt" 2>"$dir/stderr.txt") &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    sleep 1
    kill -0 "$pid" 2>/dev/null && xdotool key Return 2>/dev/null
  done
  rc=0; wait "$pid" || rc=$?
}

# 1 and 2: no loader; a loader without runtime.
for case in no-loader no-runtime; do
  dir=$work/$case
  mkdir -p "$dir/out"
  cp "$exe" "$dir/"
  [ "$case" = no-runtime ] && cp "$standin" "$dir/"
  before=$(written)
  t0=$SECONDS
  QM_STANDIN_DIR=$(winpath "$dir/out") QM_STANDIN_MODE=no-runtime run_program "$dir" 60
  after=$(written)
  problems=()
  [ "$rc" -eq 101 ] || problems+=("exit code $rc, expected 101")
  grep -qi 'webview2' "$dir/stderr.txt" || problems+=("standard error does not name WebView2")
  [ "$before" = "$after" ] || problems+=("files appeared in the data folder: $(comm -13 <(echo "$before") <(echo "$after") | tr '\n' ' ')")
  if [ "$case" = no-runtime ] && ! grep -q 'LOADER no runtime' "$dir/out/standin.log" 2>/dev/null; then
    problems+=("the program never asked the stand-in loader for an environment")
  fi
  if [ ${#problems[@]} -eq 0 ]; then
    echo "$case: passed in $((SECONDS - t0)) s (exit code 101, message on standard error, nothing written)"
  else
    fail "$case: ${problems[*]}"
    grep -av "$noise" "$dir/stderr.txt" | tail -20
  fi
done

# 3 to 6: the web view fails. Its controller cannot be made, or its first page not loaded: exit
# code 101 with the message. The runtime's processes end while a macro holds a key: a renderer that
# ends is reloaded once and its page reads the stored macros again; the browser process ending, or
# the renderer ending again, stops every macro (the key is let go) and ends with exit code 1 and the
# message. Each with the stand-in playing the failure (QM_STANDIN_MODE, or a step of the page).
failure_case() {
  local case=$1 mode=$2 code=$3 text=$4 end=$5
  local dir=$work/$case problems=()
  mkdir -p "$dir/out"
  cp "$exe" "$standin" "$dir/"
  awk -v end="$end" '$0 == "@end" { gsub(/;/, "\n", end); print end; next } { print }' "$here/process_failed_script.txt" >"$dir/page.txt"
  find "$WINEPREFIX/drive_c/users" -maxdepth 4 -ipath "*AppData/Roaming/$identifier" -exec rm -rf {} + 2>/dev/null
  t0=$SECONDS
  QM_STANDIN_DIR=$(winpath "$dir/out") QM_STANDIN_MODE=$mode QM_STANDIN_PAGE=$(winpath "$dir/page.txt") run_program "$dir" 120
  local log=$dir/out/standin.log
  [ "$rc" -eq "$code" ] || problems+=("exit code $rc, expected $code")
  grep -aq "$text" "$dir/stderr.txt" || problems+=("standard error does not say \"$text\"")
  # The process ends inside the stand-in's own event, which still holds the view that raised it: a
  # leak report is no fault of the program here; every other fault is.
  grep -a 'FAULT ' "$log" | grep -avq 'FAULT leak ' && problems+=("the stand-in saw faults: $(grep -a 'FAULT ' "$log" | grep -av 'FAULT leak ' | head -3 | tr '\n' ' ')")
  grep -aq 'STEP-FAILED' "$log" && problems+=("steps failed: $(grep -a 'STEP-FAILED' "$log" | head -3 | tr '\n' ' ')")
  local down
  down=$(grep -a 'KEYS-DOWN at-exit' "$log" | awk '{print $NF}')
  # A, the macro's key (the Return that answers the message box may still be on its way up).
  case ",$down," in
    ,, ) problems+=("the keys down at the end were not recorded") ;;
    *,sc1E,*) problems+=("A was still down when the process ended: $down") ;;
  esac
  if [ -z "$mode" ]; then
    grep -aq 'KEYS-DOWN step-[0-9]* .*sc1E' "$log" || problems+=("the macro never held A before the failure")
  fi
  if [ "$case" = renderer-ends ]; then
    [ "$(grep -ac 'PAGE view1 reload' "$log")" -eq 1 ] || problems+=("the page was not loaded again exactly once")
    grep -aq 'AWAITED view1 "hold A"' "$log" || problems+=("the reloaded page did not get the stored macros from load_state")
  fi
  if [ ${#problems[@]} -eq 0 ]; then
    echo "$case: passed in $((SECONDS - t0)) s (exit code $code, \"$text\", no key left down)"
  else
    fail "$case: ${problems[*]}"
    grep -av "$noise" "$dir/stderr.txt" | tail -10
  fi
  rm -rf "$build/failure-last-$case"; cp -r "$dir/out" "$build/failure-last-$case" 2>/dev/null
}
failure_case controller-fails controller-fails 101 'could not create its web view (error 0x80070005' 'mark no-page-expected'
failure_case navigation-fails navigation-fails 101 'its page could not be loaded' 'mark no-page-expected'
failure_case renderer-ends '' 1 'ended a second time' \
  'process-failed main renderer;wait-loaded main 30000;post-string main {"id":2,"cmd":"load_state","args":{}};await main 10000 hold A;process-failed main renderer'
failure_case browser-ends '' 1 "browser process ended unexpectedly" 'process-failed browser'

# 7: the program with the stand-in as its page, on a fresh data folder ("load_state" answers the
# empty state).
find "$WINEPREFIX/drive_c/users" -maxdepth 4 -ipath "*AppData/Roaming/$identifier" -exec rm -rf {} + 2>/dev/null
dir=$work/program
mkdir -p "$dir/out" "$dir/second/out"
cp "$exe" "$standin" "$dir/"
cp "$exe" "$standin" "$dir/second/"
assets=$(cd "$dist" && find . -type f | sed 's|^\.||' | sort | sed 's|^|fetch main |')
awk -v assets="$assets" '$0 == "@assets" { print assets; next } { print }' "$here/page_script.txt" >"$dir/page.txt"
log=$dir/out/standin.log
t0=$SECONDS
(cd "$dir" && QM_STANDIN_DIR=$(winpath "$dir/out") QM_STANDIN_PAGE=$(winpath "$dir/page.txt") \
  exec timeout 180 wine ./quenloria-macros.exe >"$dir/stdout.txt" 2>"$dir/stderr.txt") &
pid=$!
# The second start, once the first has its page: it must end by itself with exit code 0, at once:
# within a small multiple of a plain start of a Wine process (cmd.exe ending at once), measured
# just before it, and before it has loaded the WebView2 loader (so before any window or web view).
ms_now() { date +%s%3N; }
second_rc=none
dragged=0
while kill -0 "$pid" 2>/dev/null; do
  serve_drags "$log" "$dir/out"
  if [ "$second_rc" = none ] && grep -q 'MARK second-start' "$log" 2>/dev/null; then
    p0=$(ms_now); timeout 60 wine cmd /c exit 0 >/dev/null 2>&1; plain_ms=$(( $(ms_now) - p0 ))
    s0=$(ms_now)
    (cd "$dir/second" && QM_STANDIN_DIR=$(winpath "$dir/second/out") \
      exec timeout 60 wine ./quenloria-macros.exe >"$dir/second/stdout.txt" 2>"$dir/second/stderr.txt")
    second_rc=$?
    second_ms=$(( $(ms_now) - s0 ))
    : >"$dir/out/second-done"
  fi
  sleep 0.2
done
rc=0; wait "$pid" || rc=$?
echo "program: exit code $rc after $((SECONDS - t0)) s; second start: exit code $second_rc after ${second_ms:-?} ms (a plain Wine start: ${plain_ms:-?} ms)"
if [ "$second_rc" != none ]; then
  bound=$(( 3 * plain_ms + 1000 ))
  [ "$second_ms" -le "$bound" ] || fail "the second start took $second_ms ms, more than $bound ms (3 plain Wine starts and 1 s)"
  if grep -aq 'CreateCoreWebView2EnvironmentWithOptions\|^[0-9.]* t[0-9]* ATTACH' "$dir/second/out/standin.log" 2>/dev/null; then
    fail "the second start loaded the WebView2 loader or made an environment before it ended: $(head -c 300 "$dir/second/out/standin.log")"
  fi
  [ -s "$dir/second/stderr.txt" ] && grep -av "$noise" "$dir/second/stderr.txt" | grep -q . &&
    fail "the second start wrote to standard error: $(grep -av "$noise" "$dir/second/stderr.txt" | head -3)"
fi
if ! python3 "$here/check_run.py" --log "$log" --out "$dir/out" --dist "$dist" --exit-code "$rc" --stderr "$dir/stderr.txt" \
    --second-exit-code "$second_rc" --data "$(find "$WINEPREFIX/drive_c/users" -maxdepth 4 -ipath '*AppData/Roaming' | head -1)/$identifier"; then
  failed=1
  echo "--- standard error of the program"
  grep -av "$noise" "$dir/stderr.txt" | tail -20
fi
# The records stay for a look after a failure.
rm -rf "$build/program-last"
mkdir -p "$build/program-last"
cp -r "$dir/out" "$build/program-last/" 2>/dev/null
cp "$dir/page.txt" "$dir/stderr.txt" "$build/program-last/" 2>/dev/null

# 4: the HUD drawn through DirectComposition: the stand-in dcomp.dll beside the program, loaded
# before Wine's own.
dir=$work/overlay
mkdir -p "$dir/out"
cp "$exe" "$standin" "$dcomp" "$dir/"
t0=$SECONDS
(cd "$dir" && QM_STANDIN_DIR=$(winpath "$dir/out") QM_STANDIN_PAGE=$(winpath "$here/page_script_overlay.txt") \
  WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}dcomp=n" \
  exec timeout 120 wine ./quenloria-macros.exe >"$dir/stdout.txt" 2>"$dir/stderr.txt")
rc=$?
echo "overlay: exit code $rc after $((SECONDS - t0)) s"
if ! python3 "$here/check_overlay.py" --log "$dir/out/standin.log" --stderr "$dir/stderr.txt" --exit-code "$rc"; then
  failed=1
  echo "--- standard error of the program"
  grep -av "$noise" "$dir/stderr.txt" | tail -20
fi
rm -rf "$build/overlay-last"
mkdir -p "$build/overlay-last"
cp -r "$dir/out" "$dir/stderr.txt" "$build/overlay-last/" 2>/dev/null
exit "$failed"
