#!/usr/bin/env bash
# Builds the libFuzzer targets in the sanitized configuration (clang, ASan + UBSan, JUCE compiled
# the same way) and runs each for a bounded time, starting from seeds our own writers make plus
# every kept crash input.
#   scripts/fuzz.sh [seconds-per-target] [target ...]      targets: state state_apply preset
#                                                            preset_apply tuning analysis
#                                                            pitchhint audio (default: all)
# A state or preset is read by one target and applied to the instrument by its _apply twin; the
# twin starts from the same seeds and kept inputs, with a shorter input limit, since each of its
# inputs pays for the whole instrument.
# Environment: TD_FUZZ_BUILD_DIR (default build-sanitize in the clone), TD_FUZZ_RSS_MB (memory
# limit per target, default 2048). A crash, hang or memory-limit failure leaves its input in
# <build>/fuzz-artifacts/<target>/ and makes the script fail; keep it as a regression input in
# tests/fixtures/fuzz/<input kind>/ (the target's name without _apply).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(tuning analysis pitchhint audio state preset state_apply preset_apply)
build="${TD_FUZZ_BUILD_DIR:-$TD_SANITIZED_BUILD_DIR}"
rss="${TD_FUZZ_RSS_MB:-2048}"

td_configure_sanitized "$build"
cmake --build "$build" --target td_fuzzers td-fuzz-seeds

seeds="$build/fuzz-seeds"
rm -rf "$seeds"
"$build/fuzz/td-fuzz-seeds" "$seeds" >/dev/null

export ASAN_OPTIONS="${ASAN_OPTIONS:-$TD_ASAN_OPTIONS}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-$TD_UBSAN_OPTIONS}"

max_len() {
    case "$1" in
        pitchhint) echo 512 ;;
        tuning) echo 8192 ;;
        *_apply) echo 16384 ;;
        *) echo 65536 ;;
    esac
}

failed=0
for t in "${targets[@]}"; do
    exe="$build/fuzz/td_fuzz_$t"
    [ -x "$exe" ] || { echo "fuzz: no target $t" >&2; failed=$((failed + 1)); continue; }
    input="${t%_apply}" # the kind of input: an apply target shares its reader's seeds and kept inputs
    corpus="$build/fuzz-corpus/$t"
    artifacts="$build/fuzz-artifacts/$t"
    mkdir -p "$corpus" "$artifacts" "$seeds/$input"
    dirs=("$corpus" "$seeds/$input")
    [ -d "$TD_ROOT/tests/fixtures/fuzz/$input" ] && dirs+=("$TD_ROOT/tests/fixtures/fuzz/$input")
    log="$build/fuzz-$t.log"
    start=$(date +%s)
    # -timeout: one input taking longer is a hang. An audio header may rightly ask for 20 s of
    # samples at 768 kHz, which takes seconds under the sanitizers on a loaded machine, so the
    # limit is generous. -malloc_limit_mb bounds single allocations as -rss_limit_mb bounds all.
    if "$exe" -max_total_time="$seconds" -rss_limit_mb="$rss" -malloc_limit_mb="$rss" -timeout=120 \
        -max_len="$(max_len "$t")" -print_final_stats=1 -artifact_prefix="$artifacts/" \
        "${dirs[@]}" >"$log" 2>&1; then
        status=ok
    else
        status=FAILED
        failed=$((failed + 1))
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    echo "fuzz: $t $status, ${runs:-?} executions in $(( $(date +%s) - start )) s (log $log)"
    if [ "$status" != ok ]; then
        grep -E "ERROR|fuzz check failed|runtime error|Test unit written" "$log" | head -5 >&2 || true
        # The input stays where libFuzzer wrote it; keeping it is a decision, so it is not copied.
        for found in "$artifacts"/*; do
            [ -f "$found" ] && echo "fuzz: $t left $found; to keep it, copy it into tests/fixtures/fuzz/$input/" >&2
        done
    fi
done
exit $((failed > 0))
