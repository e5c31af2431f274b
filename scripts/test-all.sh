#!/usr/bin/env bash
# Builds and runs every test suite: the Linux build, the same under sanitizers, the fuzz
# target, the Windows build under Wine, and the packages. Every suite runs even when an earlier
# one failed; the exit code is non-zero when any failed. A suite that cannot run here fails,
# naming the packages it needs: none is skipped on the way to "All suites passed."
set -euo pipefail
cd "$(dirname "$0")/.."

failed=()
run_suite() {
  local name=$1
  shift
  echo "=== $name: $*"
  if "$@"; then
    echo "=== $name: passed"
  else
    echo "=== $name: FAILED"
    failed+=("$name")
  fi
}

run_suite linux cmake --workflow --preset linux
run_suite sanitizers cmake --workflow --preset asan
run_suite fuzz bash scripts/test-fuzz.sh
run_suite windows env TIVALDE_WINDOWS_REQUIRED=1 bash scripts/test-windows.sh
run_suite packages bash scripts/test-packages.sh

if [ ${#failed[@]} -ne 0 ]; then
  echo "FAILED suites: ${failed[*]}"
  exit 1
fi
echo "All suites passed."
