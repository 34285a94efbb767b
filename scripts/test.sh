#!/usr/bin/env bash
# Builds everything and runs every test: unit tests, end-to-end tests through the built VST3
# bundle, and the sanitizer runs.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
bash "$TD_ROOT/scripts/setup.sh"
cmake -S "$TD_ROOT" -B "$TD_BUILD_DIR" -DCMAKE_BUILD_TYPE=Release
cmake --build "$TD_BUILD_DIR"
ctest --test-dir "$TD_BUILD_DIR" --output-on-failure -j "$CMAKE_BUILD_PARALLEL_LEVEL"
