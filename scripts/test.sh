#!/usr/bin/env bash
# Checks the sources' formatting and the order of their includes, then builds everything and runs
# every test: the unit tests and the end-to-end tests through the built VST3 bundle; then all of
# them again under AddressSanitizer + UndefinedBehaviorSanitizer with a stress run of the
# sanitized bundle, the threading tests under ThreadSanitizer, each fuzzer for a short time, and a
# stress run of the release bundle.
#   TD_FUZZ_SECONDS   seconds per fuzzer (default 15: eight targets, every kept input replayed first)
#   TD_STRESS_COUNT   random sequences of each stress run (default 200)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
bash "$TD_ROOT/scripts/setup.sh"

fuzz_seconds="${TD_FUZZ_SECONDS:-15}"
stress_count="${TD_STRESS_COUNT:-200}"
jobs="$CMAKE_BUILD_PARALLEL_LEVEL"
step() { echo "== $* ($(date +%H:%M:%S))"; }

step "source checks: formatting and the order of the floors"
bash "$TD_ROOT/scripts/check-format.sh"
bash "$TD_ROOT/scripts/check-floors.sh"

step "release build and tests"
cmake -S "$TD_ROOT" -B "$TD_BUILD_DIR" -DCMAKE_BUILD_TYPE=Release
cmake --build "$TD_BUILD_DIR"
ctest --test-dir "$TD_BUILD_DIR" --output-on-failure -j "$jobs"

# The instrument logs every refused state to standard error; a stress run sends that to a file
# and shows only the lines that tell of a failure.
stress() {
    local build="$1" status=0
    "$build/tools/td-stress" --count "$stress_count" 2>"$build/stress.log" || status=$?
    grep -E "failed|ERROR|runtime error" "$build/stress.log" | head -20 || true
    return $status
}
step "stress run of the release bundle"
stress "$TD_BUILD_DIR"

# The sanitized configuration builds only what runs under it: the tests (one executable per
# *Test.cpp, as tests/CMakeLists.txt makes them, with the stand-in MTS-ESP library), the bundle
# and its stress run, and the fuzzers. The release build above already compiled every target.
step "every test under AddressSanitizer + UndefinedBehaviorSanitizer"
san="$TD_SANITIZED_BUILD_DIR"
td_configure_sanitized "$san"
mapfile -t test_targets < <(find "$TD_ROOT/tests" -name '*Test.cpp' -printf '%f\n' | sed 's/\.cpp$//' | sort)
cmake --build "$san" --target "${test_targets[@]}" td_fake_mts TormelDrizzek_VST3 td-stress td_fuzzers td-fuzz-seeds
export ASAN_OPTIONS="$TD_ASAN_OPTIONS"
export UBSAN_OPTIONS="$TD_UBSAN_OPTIONS"
ctest --test-dir "$san" --output-on-failure -j "$jobs"
step "stress run of the sanitized bundle"
ASAN_OPTIONS="detect_leaks=0:abort_on_error=1" stress "$san"

step "fuzzers, $fuzz_seconds s each"
TD_FUZZ_BUILD_DIR="$san" bash "$TD_ROOT/scripts/fuzz.sh" "$fuzz_seconds"
unset ASAN_OPTIONS UBSAN_OPTIONS

# ThreadSanitizer on the tests that share data between threads: the tuning publication, the
# resynthesis provider and manager, the preset fade and capture, the model hand-over of type
# changes, the spectrum tap and the display that reads it, and the link opener's worker. Only
# their executables are built.
step "threading tests under ThreadSanitizer"
tsan="$TD_BUILD_DIR-tsan"
# clang, like the other sanitized configuration, for its precompiled header.
CC=clang CXX=clang++ cmake -S "$TD_ROOT" -B "$tsan" -DTD_TSAN=ON -DCMAKE_BUILD_TYPE=Release "${TD_SANITIZED_FLAGS[@]}" >/dev/null
cmake --build "$tsan" --target TuningManagerStressTest ResynthesisProviderTest ResynthesisManagerTest \
    ProcessorLifetimeTest PresetStateTest PresetCurrentTest SpectrumTapTest ModelMailboxTest SpectrumDisplayTest \
    LinkLauncherTest
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" ctest --test-dir "$tsan" --output-on-failure -j "$jobs" \
    -R 'TuningManagerStress|ResynthesisProvider|ResynthesisManagerThreads|Fade|SpectrumTap|AnotherThread|ModelMailbox|ReadsWhileTheAudioThreadWrites|LinkLauncher'
step "all passed"
