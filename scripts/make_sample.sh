#!/usr/bin/env bash
# Regenerates the bundled sample project in samples/: a short narrated story with its
# story script, SubRip subtitles (timed from the generated speech), numbered images and
# narration. Needs espeak-ng, sox and ImageMagick. The output is committed; run this only
# to change the sample.
set -euo pipefail
cd "$(dirname "$0")/.."
OUT=samples
CONVERT=/usr/bin/convert   # the real ImageMagick, not a wrapper earlier on PATH
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

scenes=(
  "The old lighthouse stood alone on the northern cliff. For forty years its keeper climbed the stairs every evening."
  "One winter night a storm rolled in from the sea. The waves grew taller than the houses of the village."
  "Far out in the dark, a small fishing boat was losing its fight against the wind."
  "The keeper saw the tiny light of the boat and rang the great bell with all his strength."
  "In the village, a young girl heard the bell and woke her father. Together they ran down to the harbour."
  "They rowed into the storm, following the beam of the lighthouse across the black water."
  "At dawn the two boats came home side by side, and the whole village was waiting on the pier."
  "From that day on, the girl climbed the lighthouse stairs with the keeper, learning to watch over the sea."
)
colors=(steelblue darkslategray midnightblue darkorange seagreen navy goldenrod teal)

rm -rf "$OUT" && mkdir -p "$OUT/images"
: > "$OUT/story.txt"
: > "$OUT/narration.srt"
t=0.0
block=1
parts=()
srt_time() { # seconds -> HH:MM:SS,mmm
  awk -v s="$1" 'BEGIN { ms = int(s * 1000 + 0.5); h = int(ms / 3600000); ms -= h * 3600000;
    m = int(ms / 60000); ms -= m * 60000; sec = int(ms / 1000); ms -= sec * 1000;
    printf "%02d:%02d:%02d,%03d", h, m, sec, ms }'
}
for i in "${!scenes[@]}"; do
  n=$((i + 1))
  text="${scenes[$i]}"
  printf 'Scene %d\nText: %s\nImage: %d.png\n\n' "$n" "$text" "$n" >> "$OUT/story.txt"
  "$CONVERT" -size 1280x720 "gradient:${colors[$i]}-black" -gravity center -fill white \
    -font DejaVu-Sans -pointsize 96 -annotate +0+0 "Scene $n" "$OUT/images/$n.png"
  # Subtitle-sized pieces: sentences, long ones cut after at most eight words.
  IFS=$'\n' read -r -d '' -a sentences < <(printf '%s' "$text" | sed 's/\([.!?]\) /\1\n/g' |
    awk '{ n = split($0, w, " "); line = ""; c = 0;
           for (i = 1; i <= n; i++) { line = line (c ? " " : "") w[i]; c++;
             if (c == 8 && i < n - 2) { print line; line = ""; c = 0 } }
           if (c) print line }' && printf '\0') || true
  for sentence in "${sentences[@]}"; do
    wav="$work/part_$(printf '%03d' "$block").wav"
    espeak-ng -v en-us -s 150 -w "$work/raw.wav" "$sentence"
    sox "$work/raw.wav" -r 22050 -c 1 "$wav" pad 0 0.35
    len=$(soxi -D "$wav")
    start=$t
    end=$(awk -v a="$t" -v b="$len" 'BEGIN { printf "%.3f", a + b - 0.3 }')
    printf '%d\n%s --> %s\n%s\n\n' "$block" "$(srt_time "$start")" "$(srt_time "$end")" "$sentence" >> "$OUT/narration.srt"
    t=$(awk -v a="$t" -v b="$len" 'BEGIN { printf "%.3f", a + b }')
    parts+=("$wav")
    block=$((block + 1))
  done
done
sox "${parts[@]}" -b 16 "$OUT/narration.wav"
echo "Sample project written to $OUT/ ($(soxi -d "$OUT/narration.wav"), $((block - 1)) subtitle blocks)"
