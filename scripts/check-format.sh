#!/usr/bin/env bash
# Checks that every C++ source the repository tracks is formatted as .clang-format says (Debian's
# clang-format, as scripts/setup.sh installs it). Lists the files that differ and exits 1 if any
# do; `git ls-files '*.cpp' '*.h' | grep -v '^tests/fixtures/' | xargs clang-format -i` mends them.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

report="$(mktemp)"
trap 'rm -f "$report"' EXIT
status=0
git ls-files -z '*.cpp' '*.h' | grep -zv '^tests/fixtures/' \
    | xargs -0 -P "$(nproc)" -n 16 clang-format --dry-run --Werror 2>"$report" >/dev/null || status=$?
if [ "$status" -ne 0 ]; then
    echo "Not formatted as .clang-format says (run clang-format -i on them):"
    grep -oE '^[^:]+\.(cpp|h):' "$report" | sort -u | sed 's/:$//; s/^/  /'
    exit 1
fi
echo "Every source is formatted as .clang-format says."
