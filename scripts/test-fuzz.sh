#!/usr/bin/env bash
# The libFuzzer target for the path functions and to_narrow, built with clang under ASan and
# UBSan. TIVALDE_FUZZ_RUNS raises the run count.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --workflow --preset fuzz
