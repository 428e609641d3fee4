#!/bin/bash
# The timed commands run in child shells, which expand their own variables:
# shellcheck disable=SC2016
#
# bench_photos.sh [--count N] [--size WxH] [--runs R] [PIXLORE_CLI]
#
# Makes N photos of WxH pixels (default 20 of 4000x3000, 12 megapixels) in each of three
# kinds, with the EXIF and XMP a phone writes, and times cataloguing each folder with
# pixlore-cli add against the single-purpose tools a user would run instead:
#
#   HEIC with a 160-pixel thumbnail item   pixlore-cli add   vs  heif-thumbnailer -s 160 loop
#   AVIF without a thumbnail               pixlore-cli add   vs  vipsthumbnail --size 160 loop
#   JPEG XL without a preview              pixlore-cli add   vs  djxl + vipsthumbnail loop
#
# Both sides are pinned to one CPU (taskset), so the figures compare work, not threads.
# Each figure is the median of R runs (default 3): wall seconds and peak resident memory,
# then the ratios against the goals (HEIC <= 0.5, AVIF and JPEG XL <= 1.0, memory < 200 MB).
# The inputs are N copies of one encoded photo per kind (encoding is the slow part).
# PIXLORE_CLI defaults to build/bin/pixlore-cli below the checkout. Nothing is installed:
# missing tools are named with their Debian package.
set -euo pipefail

count=20
size=4000x3000
runs=3
while [[ $# -gt 0 ]]; do
    case "$1" in
    --count) count=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    -h | --help) sed -n '5,21p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) break ;;
    esac
done
here=$(cd "$(dirname "$0")" && pwd)
cli=${1:-$(dirname "$here")/build/bin/pixlore-cli}

# shellcheck source=bench/bench_common.sh
source "$here/bench_common.sh"
bench_need convert imagemagick
bench_need exiftool libimage-exiftool-perl
bench_need heif-enc libheif-examples
bench_need heif-thumbnailer heif-thumbnailer
bench_need avifenc libavif-bin
bench_need cjxl libjxl-tools
bench_need djxl libjxl-tools
bench_need vipsthumbnail libvips-tools
bench_need taskset util-linux
bench_check_tools bench_photos
[[ -x $cli ]] || { echo "bench_photos: no pixlore-cli at $cli" >&2; exit 2; }
bench_workdir bench-photos
work=$WORK

# --- inputs ------------------------------------------------------------------------------
echo "making $count photos of $size in each kind..." >&2
convert -size "$size" gradient:orange-navy -attenuate 0.4 +noise Gaussian -quality 92 \
    "$work/source.jpg"
exiftool -q -overwrite_original -Make=CAMCO "-Model=CAMCO Z10" \
    "-DateTimeOriginal=2024:07:14 10:22:33" -GPSLatitude=48.8584 -GPSLatitudeRef=N \
    -GPSLongitude=2.2945 -GPSLongitudeRef=E -XMP-xmp:Rating=4 -XMP-dc:Subject=Paris \
    "$work/source.jpg"
heif-enc -t 160 -q 60 -o "$work/one.heic" "$work/source.jpg" >/dev/null
avifenc --speed 8 "$work/source.jpg" "$work/one.avif" >/dev/null
cjxl -e 3 "$work/source.jpg" "$work/one.jxl" >/dev/null 2>&1
for kind in heic avif jxl; do
    mkdir -p "$work/$kind"
    for i in $(seq -w 1 "$count"); do cp "$work/one.$kind" "$work/$kind/IMG_$i.$kind"; done
done

# --- timing ------------------------------------------------------------------------------
pixlore_add() { # KIND
    rm -rf "$work/home-$1"
    mkdir -p "$work/home-$1"
    taskset -c 0 "$cli" --home "$work/home-$1" add "$work/$1" --category Bench
}
heif_loop() {
    for f in "$work"/heic/*.heic; do taskset -c 0 heif-thumbnailer -s 160 "$f" "$work/t.png"; done
}
vips_loop() { # KIND
    taskset -c 0 vipsthumbnail --size 160 -o "$work/thumb-%s.jpg" "$work/$1"/*."$1"
}
jxl_loop() {
    for f in "$work"/jxl/*.jxl; do
        taskset -c 0 djxl "$f" "$work/full.ppm" >/dev/null 2>&1
        taskset -c 0 vipsthumbnail --size 160 -o "$work/thumb-jxl.jpg" "$work/full.ppm"
    done
}
export -f pixlore_add heif_loop vips_loop jxl_loop
export cli work

for _ in $(seq "$runs"); do
    for kind in heic avif jxl; do bench_time "pixlore_$kind" bash -c "pixlore_add $kind"; done
    bench_time heif_thumbnailer bash -c heif_loop
    bench_time vips_avif bash -c "vips_loop avif"
    bench_time djxl_vips bash -c jxl_loop
done

# --- figures -----------------------------------------------------------------------------
printf '%-28s %10s %12s\n' "($count photos, $size)" "wall s" "peak MB"
for name in pixlore_heic heif_thumbnailer pixlore_avif vips_avif pixlore_jxl djxl_vips; do

    printf '%-28s %10s %12d\n' "$name" "$(bench_median "$name" 2)" "$(bench_peak_mb "$name")"
done
echo "HEIC     pixlore / heif-thumbnailer = $(bench_ratio pixlore_heic heif_thumbnailer) (goal <= 0.5)"
echo "AVIF     pixlore / vipsthumbnail    = $(bench_ratio pixlore_avif vips_avif) (goal <= 1.0)"
echo "JPEG XL  pixlore / djxl + vips      = $(bench_ratio pixlore_jxl djxl_vips) (goal <= 1.0)"
