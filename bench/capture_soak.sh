#!/usr/bin/env bash
# Capture soak under AddressSanitizer and UndefinedBehaviorSanitizer: a private
# sound server feeds a tone for SECONDS (default 600) while the audio system
# captures; prints the block count and fails on lost, short or wrong blocks or
# on any sanitizer report. Not part of the default test run.
#   bench/capture_soak.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
build=build-soak
cmake -S . -B "$build" -G Ninja -DTAVIREL_SANITIZE=ON -DTAVIREL_BENCH=ON >/dev/null
nice cmake --build "$build" -j2 --target capture_soak
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp"
"$build/bench/capture_soak" "$seconds"
