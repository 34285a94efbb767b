# Shared settings of the build scripts (sourced, not run).
TD_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TD_BUILD_DIR="${TD_BUILD_DIR:-$TD_ROOT/build}"
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
export CMAKE_GENERATOR="${CMAKE_GENERATOR:-Ninja}"
# ccache keeps its cache outside the clone; a base folder makes a fresh clone elsewhere hit it.
export CCACHE_BASEDIR="$TD_ROOT"
export CCACHE_NOHASHDIR=1
# Three configurations (release, sanitized, thread-sanitized) outgrow ccache's default 5 GB.
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"
# The clang configurations include a precompiled header (cmake/BuildTime.cmake); ccache reuses
# such compilations only when told that the header's defines and build time may be trusted.
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"

# The sanitized configuration: clang with AddressSanitizer, UndefinedBehaviorSanitizer and
# libFuzzer's coverage hooks on everything, the framework included. The unit tests, the bundle's
# stress run and the fuzz targets all come from it, so the framework is compiled once for them.
# Line tables are enough for readable reports and cost far less build time than full -g; -O1
# keeps the reports exact and compiles much faster than the release optimisation.
TD_SANITIZED_FLAGS=(-DCMAKE_C_FLAGS_RELEASE="-O1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG")
td_configure_sanitized() {
    CC=clang CXX=clang++ cmake -S "$TD_ROOT" -B "$1" -DTD_FUZZ=ON -DCMAKE_BUILD_TYPE=Release "${TD_SANITIZED_FLAGS[@]}" \
        -DCMAKE_C_FLAGS=-gline-tables-only -DCMAKE_CXX_FLAGS=-gline-tables-only >/dev/null
}
TD_SANITIZED_BUILD_DIR="${TD_SANITIZED_BUILD_DIR:-$TD_BUILD_DIR-sanitize}"
# The sanitizers' settings for every sanitized run.
TD_ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
TD_UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
