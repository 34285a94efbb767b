#!/usr/bin/env bash
# Runs tools/survey/root-survey.sh with a stand-in detector on a small manifest whose readings sit
# on each side of the table's lines: 100 cents, an octave either way within 100 cents, no pitch,
# noise given a pitch, and the contour-spread buckets.
set -uo pipefail
survey="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../tools/survey" && pwd)/root-survey.sh"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

# family | file | reference Hz | spread | voiced | the stand-in's reading
rows=$(cat <<'ROWS'
speech-a|a-1-word.wav|200|150|1|210
speech-a|a-2-word.wav|200|250|1|212
speech-a|a-3-question.wav|200|500|1|400
speech-a|a-4-question.wav|200|800|1|105
speech-a|a-5-statement.wav|200|150|1|0
speech-a|a-6-statement.wav|200|150|1|190
unpitched|n-1.wav|0|-|0|0
unpitched|n-2.wav|0|-|0|30
synthetic|saw-440.wav|440|-|1|440.5
synthetic|saw-25.wav|25|-|1|26.786
ROWS
)
while IFS='|' read -r family file ref spread voiced reading; do
    printf '%s\t%s\t%s\t%s\t%s\t-\n' "$family" "$dir/$file" "$ref" "$spread" "$voiced" >>"$dir/manifest.tsv"
    printf '%s\t%s\n' "$dir/$file" "$reading" >>"$dir/readings.tsv"
done <<<"$rows"
cat >"$dir/detector" <<STANDIN
#!/usr/bin/env bash
for path in "\$@"; do grep -F "\$path	" "$dir/readings.tsv"; done
STANDIN
chmod +x "$dir/detector"

table=$(JOBS=2 bash "$survey" "$dir/detector" "$dir/manifest.tsv" | tr -s ' ')
failures=0
expect() {
    if ! grep -qxF -- "$1" <<<"$table"; then
        echo "missing line: $1"
        failures=$((failures + 1))
    fi
}
expect 'speech-a 6 2 ( 33.3%) 2 1 1 ( 16.7%)'
expect 'speech (all) 6 2 ( 33.3%) 2 1 1 ( 16.7%)'
expect 'unpitched 2 called "no clear pitch": 1, given a pitch: 1'
expect 'full band <200 c 3 2 ( 66.7%)'
expect 'full band 200-400 c 1 0 ( 0.0%)'
expect 'full band 400-700 c 1 0 ( 0.0%)'
expect 'full band >700 c 1 0 ( 0.0%)'
expect 'full band word 2 1 ( 50.0%) 0 0'
expect 'synthetic tones read: 2, within 2 c: 1, within 5 c: 1; off by more than 2 c:'
expect ' saw-25.wav 26.786 25.000 +119.5'
if ((failures > 0)); then
    echo "$table"
    echo "$failures lines missing"
    exit 1
fi
echo "the survey's table counts every case where it belongs"
