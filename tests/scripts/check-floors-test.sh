#!/usr/bin/env bash
# Runs scripts/check-floors.sh on a small tree of its own, once per case: each case adds one
# include line to one file and says whether the check must pass or fail (and, failing, name that
# line). The cases are the forms an include can take and the floors it can cross.
set -uo pipefail
check="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts" && pwd)/check-floors.sh"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT

make_tree() {
    local unit
    rm -rf "$tree" && mkdir -p "$tree"
    cd "$tree" || exit 1
    mkdir -p engine/primitives engine/voice base core resynthesis presets editor
    printf '%s\n' '# The engine.' '#   primitives/   the bottom' '#   voice/        above it' \
        'add_library(x)' >engine/CMakeLists.txt
    for unit in engine/primitives/P engine/voice/V base/B core/C resynthesis/R presets/S editor/E \
        editor/PluginEditor core/PluginProcessor; do
        : >"$unit.h"
        : >"$unit.cpp"
    done
}

# expect | file the line goes into | the line (printf escapes: \t, \r)
cases=$(cat <<'CASES'
pass|core/C.cpp|#include "base/B.h"
pass|core/C.cpp|#include <cmath>
pass|core/C.cpp|#include <juce_core/juce_core.h>
pass|engine/voice/V.cpp|#include "V.h"
pass|engine/voice/V.cpp|#include "../primitives/P.h"
pass|engine/voice/V.cpp|#include "engine/primitives/P.h"
pass|editor/E.cpp|#include "core/C.h"
pass|core/PluginProcessor.cpp|#include "editor/PluginEditor.h"
fail|engine/voice/V.cpp|#include "../../core/C.h"
fail|core/C.cpp|#include "base/../../editor/E.h"
fail|base/B.cpp|#include "../editor/E.h"
fail|engine/primitives/P.cpp|#include <core/C.h>
fail|engine/primitives/P.cpp|# include "core/C.h"
fail|engine/primitives/P.cpp|    #include "core/C.h"
fail|engine/primitives/P.cpp|\t#  include\t"core/C.h"
fail|engine/primitives/P.cpp|#include"core/C.h"
fail|engine/primitives/P.cpp|#include "core/C.h"\r
fail|engine/primitives/P.cpp|#include "core/NotWrittenYet.h"
fail|engine/primitives/P.cpp|#include "engine/voice/V.h"
fail|engine/primitives/P.cpp|#include "../voice/V.h"
fail|resynthesis/R.cpp|#include "presets/S.h"
fail|base/B.cpp|#include "core/C.h"
fail|editor/E.cpp|#include "engine/primitives/P.h"
fail|editor/E.cpp|#include <resynthesis/R.h>
fail|editor/PluginEditor.h|#include "core/PluginProcessor.h"
fail|editor/E.cpp|#include "../core/PluginProcessor.h"
fail|editor/E.h|#include <core/PluginProcessor.h>
fail|core/C.cpp|#include "editor/E.h"
fail|core/C.cpp|#include "../../outside.h"
CASES
)

failures=0
while IFS='|' read -r expect file line; do
    make_tree
    printf '%b\n' "$line" >>"$file"
    output=$(bash "$check" "$tree" 2>&1)
    status=$?
    if [[ "$expect" == pass && $status -ne 0 ]]; then
        printf 'should pass: %s in %s\n%s\n\n' "$line" "$file" "$output"
        failures=$((failures + 1))
    elif [[ "$expect" == fail && ($status -ne 1 || "$output" != *"$file:1: "*) ]]; then
        printf 'should fail naming %s:1: %s\n%s\n\n' "$file" "$line" "$output"
        failures=$((failures + 1))
    fi
done <<<"$cases"

# An engine folder the CMakeLists does not list has no place in the order.
make_tree
mkdir engine/effects && : >engine/effects/X.h
if output=$(bash "$check" "$tree" 2>&1) || [[ "$output" != *"engine/effects/: a folder"* ]]; then
    printf 'should fail on an unlisted engine folder\n%s\n\n' "$output"
    failures=$((failures + 1))
fi

if ((failures)); then
    echo "$failures case(s) of the floor check went wrong"
    exit 1
fi
echo "The floor check passes and fails where it should."
