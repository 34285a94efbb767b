# Shared settings of the build scripts (sourced, not run).
TD_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TD_BUILD_DIR="${TD_BUILD_DIR:-$TD_ROOT/build}"
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
export CMAKE_GENERATOR="${CMAKE_GENERATOR:-Ninja}"
# ccache keeps its cache outside the clone; a base folder makes a fresh clone elsewhere hit it.
export CCACHE_BASEDIR="$TD_ROOT"
export CCACHE_NOHASHDIR=1
