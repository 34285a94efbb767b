#!/usr/bin/env bash
# Builds everything and runs every test: unit tests, end-to-end tests through the built VST3
# bundle, and the sanitizer runs.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
bash "$TD_ROOT/scripts/setup.sh"
cmake -S "$TD_ROOT" -B "$TD_BUILD_DIR" -DCMAKE_BUILD_TYPE=Release
cmake --build "$TD_BUILD_DIR"
ctest --test-dir "$TD_BUILD_DIR" --output-on-failure -j "$CMAKE_BUILD_PARALLEL_LEVEL"

# The framework-free engine under AddressSanitizer + UndefinedBehaviorSanitizer, its threading
# stress under ThreadSanitizer, and a short stress run through the built bundle. The full
# hardening runs (every test and the bundle under the sanitizers, the fuzzers) are
# scripts/hardening.sh; they compile the framework three more times.
cmake -S "$TD_ROOT" -B "$TD_BUILD_DIR-asan" -DTD_SANITIZE=ON -DTD_ONLY_DSP=ON -DCMAKE_BUILD_TYPE=Release
cmake --build "$TD_BUILD_DIR-asan"
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --test-dir "$TD_BUILD_DIR-asan" --output-on-failure -j "$CMAKE_BUILD_PARALLEL_LEVEL"

cmake -S "$TD_ROOT" -B "$TD_BUILD_DIR-tsan" -DTD_TSAN=ON -DTD_ONLY_DSP=ON -DCMAKE_BUILD_TYPE=Release
cmake --build "$TD_BUILD_DIR-tsan" --target TuningManagerStressTest
TSAN_OPTIONS="halt_on_error=1" ctest --test-dir "$TD_BUILD_DIR-tsan" --output-on-failure -R TuningManagerStress

"$TD_BUILD_DIR/tools/td-stress" --count 200 2>"$TD_BUILD_DIR/stress.log"
