#!/usr/bin/env bash
# Runs every test of the project: installs what is missing, then each suite in turn.
# Exits non-zero when any suite fails; the last line sums the suites up.
set -uo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh || { echo "installing the dependencies failed"; exit 1; }

passed=0; failed=0; failures=()
suite() {
  local name=$1 script=$2
  [ -x "$script" ] || return 0
  echo; echo "=== suite $name ($script)"
  local start=$SECONDS
  if "$script"; then
    echo "=== suite $name passed in $((SECONDS - start)) s"; passed=$((passed + 1))
  else
    echo "=== suite $name FAILED after $((SECONDS - start)) s"; failed=$((failed + 1)); failures+=("$name")
  fi
}

suite native      scripts/test-native.sh      # unit tests, Linux debug build
suite sanitizers  scripts/test-sanitizers.sh  # the same under ASan+UBSan, the engine under TSan
suite windows     scripts/test-windows.sh     # cross build; tests and end-to-end runs under Wine
suite page        scripts/test-page.sh        # the page: Vitest and Chromium end-to-end
suite x11         scripts/test-x11.sh         # the X11 input port under Xvfb
suite program     scripts/test-program.sh     # the real program under Xvfb

echo
[ ${#failures[@]} -eq 0 ] || echo "failed suites: ${failures[*]}"
echo "suites: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
