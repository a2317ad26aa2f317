#!/usr/bin/env bash
# Regenerates the Turkish sample project the program offers under "Open sample project":
# demo/Gunes-Sistemi with story.txt, seslendirme.srt (timed from the generated speech),
# seslendirme.m4a and numbered images in gorseller/. Needs espeak-ng (Turkish voice), sox,
# ImageMagick and ffmpeg (only to write the AAC narration, which sox cannot). The output is
# committed; run this only to change the sample.
set -euo pipefail
cd "$(dirname "$0")/.."
OUT=demo/Gunes-Sistemi
CONVERT=/usr/bin/convert   # the real ImageMagick, not a wrapper earlier on PATH
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

scenes=(
  "Güneş Sistemi, Güneş ve onun çevresinde dönen gezegenlerden oluşur. Yaşı yaklaşık dört buçuk milyar yıldır."
  "Merkür, Güneş'e en yakın gezegendir. Gündüzleri kavurucu sıcak, geceleri ise dondurucu soğuktur."
  "Venüs, kalın bulutlarla örtülüdür. Bu bulutlar ısıyı hapseder ve onu en sıcak gezegen yapar."
  "Dünya, üzerinde yaşam bildiğimiz tek gezegendir. Yüzeyinin büyük bölümü okyanuslarla kaplıdır."
  "Mars, kırmızı rengini toprağındaki demirden alır. Üzerinde dev volkanlar ve derin vadiler vardır."
  "Jüpiter, sistemin en büyük gezegenidir. Büyük Kırmızı Leke adlı fırtınası yüzyıllardır sürüyor."
  "Satürn, buz ve kayadan oluşan göz alıcı halkalarıyla tanınır."
  "Uranüs ve Neptün, uzak ve soğuk buz devleridir. Neptün'de rüzgarlar sesten hızlı eser."
)
colors=(orange gray goldenrod royalblue firebrick sienna khaki teal)
labels=("Güneş" "Merkür" "Venüs" "Dünya" "Mars" "Jüpiter" "Satürn" "Neptün")

rm -rf "$OUT" && mkdir -p "$OUT/gorseller"
: > "$OUT/story.txt"
: > "$OUT/seslendirme.srt"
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
  printf 'Scene %d\nText: %s\nImage: %d.jpg\n\n' "$n" "$text" "$n" >> "$OUT/story.txt"
  "$CONVERT" -size 960x540 "radial-gradient:${colors[$i]}-black" -gravity center -fill white \
    -font DejaVu-Sans -pointsize 80 -annotate +0-30 "${labels[$i]}" \
    -pointsize 36 -annotate +0+60 "Sahne $n" -quality 82 "$OUT/gorseller/$n.jpg"
  # Subtitle-sized pieces: sentences, long ones cut after at most eight words.
  IFS=$'\n' read -r -d '' -a sentences < <(printf '%s' "$text" | sed 's/\([.!?]\) /\1\n/g' |
    awk '{ n = split($0, w, " "); line = ""; c = 0;
           for (i = 1; i <= n; i++) { line = line (c ? " " : "") w[i]; c++;
             if (c == 8 && i < n - 2) { print line; line = ""; c = 0 } }
           if (c) print line }' && printf '\0') || true
  for sentence in "${sentences[@]}"; do
    wav="$work/part_$(printf '%03d' "$block").wav"
    espeak-ng -v tr -s 150 -w "$work/raw.wav" "$sentence"
    sox "$work/raw.wav" -r 22050 -c 1 "$wav" pad 0 0.35
    len=$(soxi -D "$wav")
    start=$t
    end=$(awk -v a="$t" -v b="$len" 'BEGIN { printf "%.3f", a + b - 0.3 }')
    printf '%d\n%s --> %s\n%s\n\n' "$block" "$(srt_time "$start")" "$(srt_time "$end")" "$sentence" >> "$OUT/seslendirme.srt"
    t=$(awk -v a="$t" -v b="$len" 'BEGIN { printf "%.3f", a + b }')
    parts+=("$wav")
    block=$((block + 1))
  done
done
sox "${parts[@]}" -b 16 "$work/seslendirme.wav"
ffmpeg -v error -y -i "$work/seslendirme.wav" -c:a aac -b:a 64k "$OUT/seslendirme.m4a"
echo "Sample project written to $OUT/ ($(soxi -d "$work/seslendirme.wav"), $((block - 1)) subtitle blocks)"
