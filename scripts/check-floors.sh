#!/usr/bin/env bash
# Lists every include that runs up or sideways between the source folders' floors, lowest first:
#   engine  <-  base  <-  resynthesis, presets  <-  core  <-  editor
# Inside the engine the folders stand in the order engine/CMakeLists.txt lists them (primitives at
# the bottom), each including only from those listed before it. The processor creating its editor
# (the framework's pattern) is the one allowed exception. The editor reaches the engine, the
# resynthesis and the processor only through the control interfaces' headers.
#
# Every include form counts: quoted or angle-bracketed, "# include" with spaces or indented, and
# paths with "." or ".." steps. A quoted name is looked for beside the including file first and
# then from the tree's root, as the compiler does (the root is every target's include folder); an
# angle-bracketed one only from the root. A name that finds no file here is classed by where it
# would lie (from the root, the tree's own way of naming, else beside the file), so a misspelt path
# cannot slip through; names outside the source folders are the framework's and the system's. An
# include that climbs out of the tree is reported too.
#
# Prints the include counts between floors, then the offending lines; exits 1 if there are any.
#   check-floors.sh [ROOT]   ROOT defaults to this repository (the script's own test passes another)
set -euo pipefail
root="${1:-$(dirname "${BASH_SOURCE[0]}")/..}"
cd "$root"

# The engine's inner order: the "name/  what it holds" lines of the file's leading comment.
engine_order=$(awk '!/^#/ { exit } /^#[ \t]+[A-Za-z0-9_]+\/[ \t]/ { sub(/^#[ \t]+/, ""); sub(/\/.*/, ""); print }' \
    engine/CMakeLists.txt | tr '\n' ' ')

# Folders the engine holds sources in, to check the list is whole.
engine_folders=$(find engine -mindepth 2 -type f \( -name '*.h' -o -name '*.cpp' \) | cut -d/ -f2 | sort -u | tr '\n' ' ')

# One pass over every source, in one awk: the file names it is given are the files an include may find.
mapfile -d '' sources < <(find base core engine resynthesis presets editor -type f \
    \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.c' -o -name '*.mm' -o -name '*.inc' \) \
    -print0 | sort -z)
awk -v engine_order="$engine_order" -v engine_folders="$engine_folders" '
function normalise(path,    n, parts, out, depth, i, result) {
    n = split(path, parts, "/")
    depth = 0
    for (i = 1; i <= n; i++) {
        if (parts[i] == "" || parts[i] == ".") continue
        if (parts[i] == "..") {
            if (depth == 0) return "^outside"
            depth--
        } else out[++depth] = parts[i]
    }
    result = ""
    for (i = 1; i <= depth; i++) result = result (i > 1 ? "/" : "") out[i]
    return result
}
function floor_of(path,    parts) {
    split(path, parts, "/")
    if (parts[1] == "engine") return "engine/" (path ~ /^engine\/[^\/]+\// ? parts[2] : "")
    if (path ~ /^base\//) return "base"
    if (parts[1] == "core" || parts[1] == "resynthesis" || parts[1] == "presets" || parts[1] == "editor")
        return parts[1]
    return ""
}
function rank_of(floor) {
    if (floor in engine_rank) return engine_rank[floor]
    if (floor == "base") return 100
    if (floor == "resynthesis" || floor == "presets") return 200
    if (floor == "core") return 300
    if (floor == "editor") return 400
    return -1
}
function dir_of(path) {
    return path ~ /\// ? substr(path, 1, match(path, /\/[^\/]*$/) - 1) : ""
}
function report(text) { bad[++bad_count] = text }
BEGIN {
    n = split(engine_order, names, " ")
    for (i = 1; i <= n; i++) engine_rank["engine/" names[i]] = i
    n = split(engine_folders, names, " ")
    for (i = 1; i <= n; i++)
        if (!(("engine/" names[i]) in engine_rank))
            report("engine/" names[i] "/: a folder engine/CMakeLists.txt does not list in its order")
    for (i = 1; i < ARGC; i++) known[ARGV[i]] = 1
}
/^[ \t]*#[ \t]*include[ \t]*["<]/ {
    text = $0
    sub(/\r$/, "", text)
    line = text
    sub(/^[ \t]*#[ \t]*include[ \t]*/, "", line)
    quoted = substr(line, 1, 1) == "\""
    close_at = index(substr(line, 2), quoted ? "\"" : ">")
    if (close_at == 0) next
    name = substr(line, 2, close_at - 1)

    # The file the compiler would open: beside the including file (quoted names only), then from the root.
    here = quoted ? normalise(dir_of(FILENAME) "/" name) : ""
    there = normalise(name)
    if (quoted && (here in known)) target = here
    else if (there in known) target = there
    else if (floor_of(there) != "" || !quoted || floor_of(here) == "") target = there
    else target = here

    where = FILENAME ":" FNR ": " text
    if (target == "^outside" && (!quoted || here == "^outside")) {
        report(where " (names a file outside the tree)")
        next
    }
    from = floor_of(FILENAME)
    to = floor_of(target)
    if (to == "") next
    counts[from " -> " to]++
    if (from == to) next
    if (rank_of(to) < 0 || rank_of(from) < 0)
        report(where " (" (rank_of(to) < 0 ? target : FILENAME) " stands in no listed engine folder)")
    else if (rank_of(to) >= rank_of(from) && !(FILENAME == "core/PluginProcessor.cpp" && target == "editor/PluginEditor.h"))
        report(where (target != name ? " (names " target ")" : ""))
    else if (from == "editor" && (to ~ /^engine/ || to == "resynthesis" || target == "core/PluginProcessor.h"))
        report(where " (past the control interfaces)")
}
END {
    for (key in counts) printf "%5d  %s\n", counts[key], key | "sort -k2"
    close("sort -k2")
    if (bad_count) {
        printf "\nIncludes that do not run down:\n"
        for (i = 1; i <= bad_count; i++) printf "  %s\n", bad[i]
        exit 1
    }
    printf "\nEvery include runs down (the processor creating its editor aside).\n"
}' "${sources[@]}"
