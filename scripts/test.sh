#!/usr/bin/env bash
# Runs every test of the project: installs what is missing, then each suite in turn, each within a
# time bound. A suite whose tool is missing (Node.js, the .NET SDK) reports "skipped: <reason>" and
# the others go on; on CI (CI=true) everything must run, so a skipped suite fails the run there.
# Exits non-zero when any suite fails; the last line sums the suites up.
set -uo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh || { echo "installing the dependencies failed"; exit 1; }
source scripts/lib/tools.sh

on_ci=0
case "${CI:-}" in true|1|yes) on_ci=1 ;; esac

# Which suites ran in full, for the later ones that need not repeat what an earlier one proved.
QM_SUITES_PASSED=$(mktemp -d /tmp/qm-suites.XXXXXX)
export QM_SUITES_PASSED
step_file=$QM_SUITES_PASSED/step
trap 'rm -rf "$QM_SUITES_PASSED"' EXIT

passed=0; failed=0; skipped=0; failures=(); skips=()
# suite NAME LIMIT SCRIPT: runs SCRIPT, ended (with everything it started in its process group)
# once it has run LIMIT seconds: three times or more the suite's time on two cores of a busy machine.
suite() {
  local name=$1 limit=$2 script=$3
  [ -x "$script" ] || return 0
  echo; echo "=== suite $name ($script)"
  local start=$SECONDS rc=0
  : >"$step_file"
  # timeout makes the suite a process group of its own: a Ctrl-C here is passed on to all of it.
  QM_SUITE_STEP_FILE=$step_file timeout --kill-after=30 "$limit" "$script" &
  local pid=$!
  trap 'kill -TERM -- "-$pid" 2>/dev/null; wait "$pid"; echo "interrupted during suite $name"; exit 130' INT TERM
  wait "$pid" || rc=$?
  trap - INT TERM
  local took=$((SECONDS - start))
  if [ "$rc" -eq 0 ]; then
    echo "=== suite $name passed in $took s"; passed=$((passed + 1))
    : >"$QM_SUITES_PASSED/$name"
  elif [ "$rc" -eq "$skip_status" ] && [ "$on_ci" -eq 0 ]; then
    echo "=== suite $name skipped"; skipped=$((skipped + 1)); skips+=("$name")
  else
    if [ "$rc" -eq "$skip_status" ]; then
      echo "=== suite $name FAILED: skipped on CI, where every suite must run"
    elif { [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; } && [ "$took" -ge "$limit" ]; then
      echo "=== suite $name FAILED: out of time after $took s (its bound is $limit s) while: $(cat "$step_file" 2>/dev/null || true)"
    else
      echo "=== suite $name FAILED after $took s (exit code $rc) while: $(cat "$step_file" 2>/dev/null || true)"
    fi
    failed=$((failed + 1)); failures+=("$name")
  fi
}

suite native      3000 scripts/test-native.sh      # unit tests, Linux debug build
suite sanitizers  3000 scripts/test-sanitizers.sh  # the same under ASan+UBSan, the engine under TSan
suite windows     3000 scripts/test-windows.sh     # cross build; tests and end-to-end runs under Wine
suite page        1200 scripts/test-page.sh        # the page: Vitest and Chromium end-to-end
suite x11          600 scripts/test-x11.sh         # the X11 input port under Xvfb
suite program     1500 scripts/test-program.sh     # the real program under Xvfb

echo
[ ${#skips[@]} -eq 0 ] || echo "skipped suites: ${skips[*]}"
[ ${#failures[@]} -eq 0 ] || echo "failed suites: ${failures[*]}"
echo "suites: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
