#!/usr/bin/env bash
# Runs a td-root-survey binary over the material make-root-material.sh made and prints, per family:
# the files, how many read within 100 cents of the reference, octave errors (within 100 cents of
# twice or half the reference), other misses, and "no clear pitch" on voiced files (on unpitched
# files, how many are called that). For speech, full band and telephone band, also the share within
# 100 cents by the spread of the file's own contour and by the kind of utterance; the synthetic
# tones more than 2 cents off; a few steady notes and beeps one by one; then the worst files.
#
#   root-survey.sh BINARY [MANIFEST]
# Environment: TD_SURVEY_DIR (default ~/.cache/tormel-drizzek/survey; the manifest is looked for
# there), JOBS (parallel runs of the binary, default 3), WORST (how many worst files, default 40),
# READINGS (keep the binary's readings in this file).
set -euo pipefail
binary="$(realpath "${1:?usage: root-survey.sh BINARY [MANIFEST]}")"
[[ -x "$binary" ]] || { echo "$binary is not an executable." >&2; exit 1; }
dir="${TD_SURVEY_DIR:-$HOME/.cache/tormel-drizzek/survey}"
manifest="${2:-$dir/manifest.tsv}"
[[ -s "$manifest" ]] || { echo "No manifest at $manifest: run make-root-material.sh first." >&2; exit 1; }
readings="${READINGS:-$(mktemp)}"
[[ -n "${READINGS:-}" ]] || trap 'rm -f "$readings"' EXIT

cut -f2 "$manifest" | xargs -d '\n' -r -P "${JOBS:-3}" -n 10 "$binary" > "$readings"

echo "binary: $binary"
echo "manifest: $manifest ($(wc -l < "$manifest") files)"
# Steady sounds worth seeing one by one: telephone beeps, the lowest bass and piano notes, a
# pizzicato, a glockenspiel and a sung vowel that once read an octave off.
named='/(beep-877[^/]*|(acoustic-bass|finger-bass|contrabass)-28|grand-piano-33|pizzicato-62|glockenspiel-94|voice-oohs-68)\.wav$'
NAMED="$named" awk -F'\t' -v worst="${WORST:-40}" '
# The pattern comes through the environment: -v would read its backslashes as escapes.
BEGIN { NAMED = ENVIRON["NAMED"] }
function cents(a, b) { return 1200 * log(a / b) / log(2) }
function abs(x) { return x < 0 ? -x : x }
function pct(a, b) { return b > 0 ? sprintf("%5.1f%%", 100 * a / b) : "    -" }
function bucket(s) { return s < 200 ? "<200 c" : s < 400 ? "200-400 c" : s < 700 ? "400-700 c" : ">700 c" }
function group(family) {
    if (family ~ /^speech-/) return "speech (all)"
    if (family ~ /^phone-/) return "phone (all)"
    if (family ~ /^sf-/) return "sound fonts (all)"
    return ""
}
function count(key, ok, octave, none, voiced) {
    files[key]++
    if (!voiced) { unpitchedSaid[key] += none; return }
    within[key] += ok; octaves[key] += octave; silent[key] += none
    others[key] += !ok && !octave && !none
}
FILENAME == ARGV[1] { reading[$1] = $2; next }
{
    family = $1; path = $2; ref = $3; spread = $4; voiced = $5
    if (!(path in reading)) { missing++; next }
    hz = reading[path] + 0
    ok = 0; octave = 0; none = hz <= 0; err = 0
    if (voiced && !none) {
        err = cents(hz, ref)
        ok = abs(err) <= 100
        octave = abs(err - 1200) <= 100 || abs(err + 1200) <= 100
    }
    seen[family] = 1
    count(family, ok, octave, none, voiced)
    if (group(family) != "") { seen[group(family)] = 1; count(group(family), ok, octave, none, voiced) }
    if (voiced && spread != "-" && (family ~ /^speech-/ || family ~ /^phone-/)) {
        band = family ~ /^speech-/ ? "full band" : "phone"
        b = band "\t" bucket(spread)
        bucketFiles[b]++; bucketWithin[b] += ok
        kind = match(path, /-(word|greeting|syllables|statement|question|exclamation)[-.]/) ? substr(path, RSTART + 1, RLENGTH - 2) : "recorded"
        k = band "\t" kind
        kinds[kind] = 1; kindFiles[k]++; kindWithin[k] += ok; kindOctave[k] += octave; kindNone[k] += none
    }
    if (family == "synthetic" && !none) {
        synthFiles++; synthWithin2 += abs(err) <= 2; synthWithin5 += abs(err) <= 5
        if (abs(err) > 2) { n = split(path, parts, "/"); synthOff[++nsynth] = sprintf("%-34s %10.3f %9.3f %+8.1f", parts[n], hz, ref, err) }
    }
    if (path ~ NAMED) named[++nnamed] = sprintf("%-22s %10s %9.2f %+8.1f  %s", family, none ? "no pitch" : sprintf("%.2f", hz), ref, none ? 0 : err, path)
    if (voiced) {
        badness = none ? 100000 : abs(err)
        if (badness > 100) { bad[++nbad] = badness; badLine[nbad] = sprintf("%-22s %10s %9.2f %+8.0f  %s", family, none ? "no pitch" : sprintf("%.2f", hz), ref, none ? 0 : err, path) }
    } else if (!none) {
        bad[++nbad] = 50000; badLine[nbad] = sprintf("%-22s %10.2f %9s %8s  %s", family, hz, "noise", "", path)
    }
}
END {
    printf "\n%-22s %6s %16s %8s %8s %14s\n", "family", "files", "within 100 c", "octave", "other", "no clear pitch"
    n = 0
    for (f in seen) order[++n] = f
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (order[j] < order[i]) { t = order[i]; order[i] = order[j]; order[j] = t }
    for (i = 1; i <= n; i++) {
        f = order[i]
        if (f == "unpitched") continue
        printf "%-22s %6d %6d %s %8d %8d %6d %s\n", f, files[f], within[f], "(" pct(within[f], files[f]) ")", octaves[f], others[f], silent[f], "(" pct(silent[f], files[f]) ")"
    }
    if ("unpitched" in seen)
        printf "%-22s %6d   called \"no clear pitch\": %d, given a pitch: %d\n", "unpitched", files["unpitched"], unpitchedSaid["unpitched"], files["unpitched"] - unpitchedSaid["unpitched"]
    printf "\nwithin 100 c by the spread of the contour (interquartile, cents)\n%-10s %-10s %6s %16s\n", "band", "spread", "files", "within 100 c"
    split("<200 c|200-400 c|400-700 c|>700 c", names, "|")
    split("full band|phone", bands, "|")
    for (k = 1; k <= 2; k++) for (i = 1; i <= 4; i++) {
        b = bands[k] "\t" names[i]
        if (bucketFiles[b]) printf "%-10s %-10s %6d %6d %s\n", bands[k], names[i], bucketFiles[b], bucketWithin[b], "(" pct(bucketWithin[b], bucketFiles[b]) ")"
    }
    printf "\nsynthetic tones read: %d, within 2 c: %d, within 5 c: %d; off by more than 2 c:\n", synthFiles, synthWithin2, synthWithin5
    for (i = 1; i <= nsynth; i++) print "  " synthOff[i]
    printf "\nnamed notes and beeps (reading, reference, cents off)\n"
    for (i = 1; i <= nnamed; i++) print named[i]
    printf "\nspoken files by kind\n%-10s %-12s %6s %16s %8s %14s\n", "band", "kind", "files", "within 100 c", "octave", "no clear pitch"
    split("word|greeting|syllables|statement|question|exclamation|recorded", kindNames, "|")
    for (k = 1; k <= 2; k++) for (i = 1; i <= 7; i++) {
        b = bands[k] "\t" kindNames[i]
        if (kindFiles[b]) printf "%-10s %-12s %6d %6d %s %8d %14d\n", bands[k], kindNames[i], kindFiles[b], kindWithin[b], "(" pct(kindWithin[b], kindFiles[b]) ")", kindOctave[b], kindNone[b]
    }
    if (missing) printf "\n%d files had no reading\n", missing
    printf "\nworst files (reading, reference, cents off)\n"
    for (i = 1; i <= nbad; i++) idx[i] = i
    for (i = 1; i <= nbad && i <= worst; i++) {
        m = i
        for (j = i + 1; j <= nbad; j++) if (bad[idx[j]] > bad[idx[m]]) m = j
        t = idx[i]; idx[i] = idx[m]; idx[m] = t
        print badLine[idx[i]]
    }
}' "$readings" "$manifest"
