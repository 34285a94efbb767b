#!/usr/bin/env bash
# Lists every include that runs up or sideways between the source folders' floors, lowest first:
#   engine  <-  core/base  <-  resynthesis, presets  <-  core  <-  editor
# The processor creating its editor (the framework's pattern) is the one allowed exception. The
# editor reaches the engine and the resynthesis only through the control interfaces' headers.
# Prints the include counts between floors, then the offending lines; exits 1 if there are any.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

floor_of() {
    case "$1" in
        core/base/*) echo core/base ;;
        *) echo "${1%%/*}" ;;
    esac
}
rank_of() {
    case "$1" in
        engine) echo 0 ;;
        core/base) echo 1 ;;
        resynthesis|presets) echo 2 ;;
        core) echo 3 ;;
        editor) echo 4 ;;
    esac
}
allowed() {
    [[ "$1" == core/PluginProcessor.cpp && "$2" == editor/PluginEditor.h ]]
}

declare -A counts=()
bad=()
while IFS=: read -r file line text; do
    target=$(sed -E 's/^#include "([^"]*)".*/\1/' <<<"$text")
    from=$(floor_of "$file")
    to=$(floor_of "$target")
    counts["$from -> $to"]=$(( ${counts["$from -> $to"]:-0} + 1 ))
    [[ "$from" == "$to" ]] && continue
    if (( $(rank_of "$to") >= $(rank_of "$from") )) && ! allowed "$file" "$target"; then
        bad+=("$file:$line: $text")
    elif [[ "$from" == editor && ( "$to" == engine || "$to" == resynthesis ) ]]; then
        bad+=("$file:$line: $text (past the control interfaces)")
    fi
done < <(grep -rnE '^#include "(core|engine|resynthesis|presets|editor)/' core engine resynthesis presets editor)

for key in "${!counts[@]}"; do printf '%5d  %s\n' "${counts[$key]}" "$key"; done | sort -k2
if (( ${#bad[@]} )); then
    printf '\nIncludes that do not run down:\n'
    printf '  %s\n' "${bad[@]}"
    exit 1
fi
printf '\nEvery include runs down (the processor creating its editor aside).\n'
