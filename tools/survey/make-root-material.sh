#!/usr/bin/env bash
# Makes the material the root surveys measure the resynthesis detector on, in a cache folder outside
# the repository (nothing here is committed), and its manifest with a reference root per file:
#   speech-*     words, syllables and phrases: espeak-ng in 21 languages and several voices (plain,
#                with a wide pitch range, rough), festival and flite voices built on recorded
#                speakers, and recorded speech: alsa-utils' channel names and Asterisk's telephone
#                prompts in five languages. Reference: the time-weighted
#                median of the file's voiced contour from td-pitch-reference (files it hears no
#                pitch in are left out).
#   phone-*      each of those band-limited as a telephone line is (8 kHz, 300-3400 Hz). Reference:
#                the full-band file's.
#   sf-*         notes of three General MIDI sound fonts rendered with fluidsynth. Reference: the
#                MIDI note; the tracker's own reading is kept beside it as a check.
#   synthetic    sawtooth tones at 20-30 Hz, 220/440/880 Hz at 8-96 kHz, telephone beeps.
#   unpitched    noise (the detector must call it "no clear pitch").
# A re-run makes only what is missing. Needs Debian's espeak-ng, festival with its festvox voices,
# flite, fluidsynth, fluid-soundfont-gm, timgm6mb-soundfont, musescore-general-soundfont-small,
# alsa-utils, asterisk-core-sounds-{en,es,fr,it,ru}-wav and sox (a voice, font or recording that is
# not installed is skipped).
#
#   make-root-material.sh [PITCH_REFERENCE]   default: build/tools/td-pitch-reference
# Environment: TD_SURVEY_DIR (default ~/.cache/tormel-drizzek/survey), JOBS (default 3).
# Writes $TD_SURVEY_DIR/manifest.tsv: family, path, reference Hz (0: unpitched), contour spread
# in cents (speech), voiced (1/0), the tracker's own reading.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
tracker="$(realpath "${1:-$here/../../build/tools/td-pitch-reference}")"
[[ -x "$tracker" ]] || { echo "No pitch reference binary at $tracker: build td-pitch-reference first." >&2; exit 1; }
out="${TD_SURVEY_DIR:-$HOME/.cache/tormel-drizzek/survey}"
jobs="${JOBS:-3}"
mkdir -p "$out"
cd "$out"

# --- one file per job; a job line is tab-separated: kind, output path, then the kind's fields ---
make_one() {
    local f
    IFS=$'\t' read -r -a f <<< "$1"
    local kind="${f[0]}" target="${f[1]}"
    [[ -s "$target" ]] && return 0
    mkdir -p "$(dirname "$target")"
    local tmp="$target.part.wav"
    case "$kind" in
        espeak) # voice, ssml (1/0), text
            local mode=()
            [[ "${f[3]}" == 1 ]] && mode=(-m)
            espeak-ng "${mode[@]}" -v "${f[2]}" -w "$tmp" "${f[4]}" ;;
        festival) # voice, encoding, text
            printf '%s\n' "${f[4]}" | iconv -f UTF-8 -t "${f[3]}" \
                | timeout 120 text2wave -eval "(voice_${f[2]})" -o "$tmp" >/dev/null 2>&1 ;;
        flite) # voice, text
            flite -voice "${f[2]}" -t "${f[3]}" -o "$tmp" ;;
        copy) # source
            cp "${f[2]}" "$tmp" ;;
        phone) # full-band source
            sox -D "${f[2]}" -r 8000 -b 16 "$tmp" vol 0.7 sinc 300-3400 ;;
        soundfont) # font, program, note
            local mid="$target.mid"
            midi_note "${f[3]}" "${f[4]}" > "$mid"
            fluidsynth -ni -q -R 0 -C 0 -g 0.7 -r 44100 -F "$tmp" "${f[2]}" "$mid" >/dev/null 2>&1
            rm -f "$mid" ;;
        synth) # rate, sox synth arguments (space separated)
            local high="$target.192k.wav"
            # shellcheck disable=SC2086
            sox -n -r 192000 -b 32 -e float -c 1 "$high" synth ${f[3]} vol 0.5
            sox -D "$high" -r "${f[2]}" -b 16 "$tmp"
            rm -f "$high" ;;
    esac
    [[ -s "$tmp" ]] && mv "$tmp" "$target" || { rm -f "$tmp"; echo "could not make $target" >&2; }
}

# A one-track MIDI file holding one note: program change, note on, 1.5 s held, 0.5 s to let it ring.
midi_note() {
    local program=$1 note=$2
    printf 'MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0'
    printf 'MTrk\x00\x00\x00\x11'
    printf "\\x00\\xc0\\x$(printf %02x "$program")"
    printf "\\x00\\x90\\x$(printf %02x "$note")\\x64"
    printf "\\x8b\\x20\\x80\\x$(printf %02x "$note")\\x40"
    printf '\x83\x60\xff\x2f\x00'
}
export -f make_one midi_note

# Only the files still missing go to the workers, so a re-run starts no process for the rest.
run_jobs() {
    while IFS= read -r line; do
        target="${line#*$'\t'}"
        [[ -s "${target%%$'\t'*}" ]] || printf '%s\n' "$line"
    done | xargs -d '\n' -r -P "$jobs" -n 1 bash -c 'make_one "$1"' _
}

# --- what to make, and its label (family, path, label: a frequency, "speech", "phone:SOURCE", "noise") ---
jobs_file="$out/jobs.tsv"
labels="$out/labels.tsv"
: > "$jobs_file"
: > "$labels"
texts="$here/spoken-texts.tsv"

job() { printf '%s\n' "$(IFS=$'\t'; echo "$*")" >> "$jobs_file"; }
label() { printf '%s\t%s\t%s\n' "$1" "$out/$2" "$3" >> "$labels"; }

speech() { # family, path, job fields...
    local family=$1 path=$2
    shift 2
    job "$1" "$path" "${@:2}"
    label "speech-$family" "$path" speech
    job phone "phone/$path" "$out/$path"
    label "phone-$family" "phone/$path" "phone:$out/$path"
}

# espeak-ng: every language in four voices; the phrases again with a wide pitch range, in a klatt
# voice, and (in three languages) in the rough voices.
n=0
while IFS=$'\t' read -r lang kind text; do
    [[ -z "$lang" || "$lang" == \#* ]] && continue
    n=$((n + 1))
    base="speech/espeak/$lang-$n-$kind"
    for variant in "" +m3 +f2 +f4; do
        speech espeak "$base${variant:+-${variant#+}}.wav" espeak "$lang$variant" 0 "$text"
    done
    case "$kind" in statement | question | exclamation)
        for variant in +f3 +m7; do
            speech espeak "$base-wide-${variant#+}.wav" espeak "$lang$variant" 1 \
                "<speak><prosody range=\"x-high\">$text</prosody></speak>"
        done ;;
    esac
    case "$kind" in statement | question)
        speech espeak "$base-klatt.wav" espeak "$lang+klatt2" 0 "$text" ;;
    esac
    case "$lang:$kind" in en:statement | en:question | de:statement | de:question | fr:statement | fr:question)
        for variant in +croak +grandpa; do
            speech espeak "$base-${variant#+}.wav" espeak "$lang$variant" 0 "$text"
        done ;;
    esac
done < "$texts"

# festival: each voice speaks its own language's texts.
festival_voice() { # voice, language, encoding
    [[ -n "$(find /usr/share/festival/voices -maxdepth 2 -name "$1" -print -quit 2>/dev/null)" ]] || return 0
    local voice=$1 lang=$2 encoding=$3 n=0 l kind text
    while IFS=$'\t' read -r l kind text; do
        [[ "$l" == "$lang" ]] || continue
        n=$((n + 1))
        speech festival "speech/festival/$voice-$n-$kind.wav" festival "$voice" "$encoding" "$text"
    done < "$texts"
}
command -v text2wave >/dev/null && {
    festival_voice kal_diphone en ISO-8859-1
    festival_voice ked_diphone en ISO-8859-1
    festival_voice cmu_us_slt_arctic_hts en ISO-8859-1
    festival_voice lp_diphone it ISO-8859-1
    festival_voice pc_diphone it ISO-8859-1
    festival_voice czech_dita cs ISO-8859-2
    festival_voice czech_machac cs ISO-8859-2
    festival_voice hy_fi_mv_diphone fi ISO-8859-1
    festival_voice suo_fi_lj_diphone fi ISO-8859-1
    festival_voice msu_ru_nsh_clunits ru UTF-8
    festival_voice upc_ca_ona_hts ca ISO-8859-1
}

# flite: its built-in voices speak the English texts.
command -v flite >/dev/null && for voice in kal kal16 awb rms slt; do
    n=0
    while IFS=$'\t' read -r l kind text; do
        [[ "$l" == en ]] || continue
        n=$((n + 1))
        speech flite "speech/flite/$voice-$n-$kind.wav" flite "$voice" "$text"
    done < "$texts"
done

# Recorded speakers: the channel names alsa-utils ships.
for f in /usr/share/sounds/alsa/*.wav; do
    [[ -e "$f" ]] || continue
    name=$(basename "$f")
    if [[ "$name" == Noise.wav ]]; then
        job copy "unpitched/alsa-$name" "$f"
        label unpitched "unpitched/alsa-$name" noise
    else
        speech recorded "speech/recorded/$name" copy "$f"
    fi
done

# Recorded speakers: the telephone prompts Asterisk's sound packages ship (8 kHz, full telephone
# bandwidth, fundamental kept), every eighth file of each voice.
for voice in /usr/share/asterisk/sounds/{en_US_f_Allison,es_MX_f_Allison,fr_CA_f_June,it_IT_m_Carlo,ru_RU_f_IvrvoiceRU}; do
    [[ -d "$voice" ]] || continue
    find "$voice" -name '*.wav' | sort | awk 'NR % 8 == 1' | while read -r f; do
        name="$(basename "$voice")-$(realpath --relative-to="$voice" "$f" | tr / _)"
        speech prompts "speech/prompts/$name" copy "$f"
    done
done

# Sound fonts.
for font in /usr/share/sounds/sf2/FluidR3_GM.sf2 /usr/share/sounds/sf2/TimGM6mb.sf2 \
    /usr/share/sounds/sf3/MuseScore_General_Lite.sf3; do
    [[ -e "$font" ]] && command -v fluidsynth >/dev/null || continue
    fontname=$(basename "${font%.*}")
    while IFS=$'\t' read -r family program name notes; do
        [[ -z "$family" || "$family" == \#* ]] && continue
        for note in $notes; do
            path="soundfont/$fontname/$name-$note.wav"
            job soundfont "$path" "$font" "$program" "$note"
            label "sf-$family" "$path" "$(awk -v n="$note" 'BEGIN { printf "%.4f", 440 * 2 ^ ((n - 69) / 12) }')"
        done
    done < "$here/soundfont-notes.tsv"
done

# Synthetic edges, made at 192 kHz and resampled, so every tone is band-limited at its rate.
for hz in 20 22 25 26 27.5 30; do
    for rate in 8000 44100 48000; do
        job synth "synthetic/saw-$hz-at-$rate.wav" "$rate" "1.5 sawtooth $hz"
        label synthetic "synthetic/saw-$hz-at-$rate.wav" "$hz"
    done
done
for hz in 220 440 880; do
    for rate in 8000 11025 16000 22050 44100 48000 96000; do
        job synth "synthetic/saw-$hz-at-$rate.wav" "$rate" "1.0 sawtooth $hz"
        label synthetic "synthetic/saw-$hz-at-$rate.wav" "$hz"
    done
done
for rate in 8000 16000 44100; do
    job synth "synthetic/beep-877-at-$rate.wav" "$rate" "0.6 sine 877"
    label synthetic "synthetic/beep-877-at-$rate.wav" 877
    job synth "synthetic/beep-877-square-at-$rate.wav" "$rate" "0.6 square 877 vol 0.3"
    label synthetic "synthetic/beep-877-square-at-$rate.wav" 877
    for colour in whitenoise pinknoise brownnoise; do
        job synth "unpitched/$colour-at-$rate.wav" "$rate" "1.5 $colour"
        label unpitched "unpitched/$colour-at-$rate.wav" noise
    done
done

# --- make them: the full-band files first, the telephone copies from them after ---
grep -v -P '^phone\t' "$jobs_file" | run_jobs
grep -P '^phone\t' "$jobs_file" | run_jobs

# --- references: the tracker over every file that is not a telephone copy, kept between runs of
# the same tracker (a changed tracker reads every file afresh) ---
refs="$out/references-$(cat "$here/ReferencePitchTracker.h" "$here/ReferencePitchTracker.cpp" | sha1sum | cut -c1-12).tsv"
touch "$refs"
awk -F'\t' 'FILENAME == ARGV[1] { done[$1] = 1; next } $3 !~ /^phone:/ && !($2 in done) { print $2 }' "$refs" "$labels" \
    | while read -r p; do [[ -s "$p" ]] && printf '%s\n' "$p"; done \
    | xargs -d '\n' -r -P "$jobs" -n 8 "$tracker" >> "$refs"

# --- the manifest ---
awk -F'\t' -v OFS='\t' '
    FILENAME == ARGV[1] { hz[$1] = $2; spread[$1] = $3; next }
    {
        family = $1; path = $2; what = $3
        if (!(path in hz) && what !~ /^phone:/) { next }
        if (what == "speech") { if (hz[path] > 0) print family, path, hz[path], spread[path], 1, hz[path] }
        else if (what ~ /^phone:/) {
            source = substr(what, 7)
            if (hz[source] > 0) print family, path, hz[source], spread[source], 1, "-"
        }
        else if (what == "noise") print family, path, 0, "-", 0, hz[path]
        else print family, path, what, "-", 1, hz[path]
    }' "$refs" "$labels" | while IFS=$'\t' read -r family path rest; do
    [[ -s "$path" ]] && printf '%s\t%s\t%s\n' "$family" "$path" "$rest"
done > "$out/manifest.tsv"

echo "$(wc -l < "$out/manifest.tsv") files in $out/manifest.tsv"
awk -F'\t' '{ n[$1]++ } END { for (f in n) printf "  %-22s %d\n", f, n[f] }' "$out/manifest.tsv" | sort
