#!/bin/bash
# The timed commands run in child shells, which expand their own variables:
# shellcheck disable=SC2016
#
# bench_media.sh [--music N] [--videos N] [--seconds S] [BUILD_DIR]
#
# Makes N tagged music files (FLAC, MP3 and M4A, a third each, each with a cover) and N
# videos (1080p H.264 with AAC, S seconds long) with ffmpeg, and times, with a warm page
# cache, cataloguing them with pixlore-cli against what a user would run without Pixlore:
#
#   music    pixlore-cli add MUSIC        vs. find MUSIC + a minimal TagLib FileRef loop
#   videos   pixlore-cli add VIDEOS       vs. a loop of ffmpegthumbnailer -s 160
#            bench_media_read (texts)     vs. a loop of ffprobe -show_format -show_streams
#
# and prints wall seconds, the ratios against the goals (music <= 2 x find + 1.5 x TagLib
# loop; videos <= 1.0 x ffmpegthumbnailer; video texts <= 0.3 x ffprobe) and pixlore-cli's
# peak memory (goal: under 200 MB). Defaults: 600 music files, 20 videos of 60 seconds;
# keep them small on a shared machine. Nothing is installed: scripts/install-deps.sh does.
set -euo pipefail
cd "$(dirname "$0")/.."
music=600
videos=20
seconds=60
while [[ $# -gt 0 ]]; do
    case "$1" in
    --music) music=$2; shift 2 ;;
    --videos) videos=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    -h | --help) sed -n '5,20p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) break ;;
    esac
done
BUILD=${1:-build}
# shellcheck source=bench/bench_common.sh
source bench/bench_common.sh
bench_need ffmpeg ffmpeg
bench_need ffprobe ffmpeg
bench_need ffmpegthumbnailer ffmpegthumbnailer
bench_need g++ g++
bench_need pkg-config pkg-config
bench_check_tools bench_media
cmake --build "$BUILD" -j2 --target pixlore-cli bench_media_read >/dev/null
CLI="$BUILD/bin/pixlore-cli"
READ="$BUILD/bench/bench_media_read"
bench_workdir bench-media

# The music: one file of each kind made, then copied under new names.
mkdir -p "$WORK/music" "$WORK/videos" "$WORK/thumbs"
ffmpeg -v error -y -f lavfi -i testsrc2=size=500x500 -frames:v 1 "$WORK/cover.jpg"
tags=(-metadata title=Song -metadata artist=Band -metadata album=Disc -metadata date=2024
      -metadata genre=Rock -metadata track=1)
cover=(-i "$WORK/cover.jpg" -map 0 -map 1 -c:v copy -disposition:v attached_pic)
tone=(-f lavfi -i sine=frequency=440:duration=20)
ffmpeg -v error -y "${tone[@]}" "${cover[@]}" -c:a flac "${tags[@]}" "$WORK/t.flac"
ffmpeg -v error -y "${tone[@]}" "${cover[@]}" -c:a libmp3lame -b:a 192k "${tags[@]}" "$WORK/t.mp3"
ffmpeg -v error -y "${tone[@]}" "${cover[@]}" -c:a aac -b:a 192k "${tags[@]}" "$WORK/t.m4a"
for ((i = 0; i < music; i++)); do
    ext=(flac mp3 m4a)
    e=${ext[$((i % 3))]}
    d="$WORK/music/album$((i / 12))"
    mkdir -p "$d"
    cp "$WORK/t.$e" "$d/$(printf '%05d' "$i").$e"
done
ffmpeg -v error -y -f lavfi -i "testsrc2=size=1920x1080:rate=25:duration=$seconds" \
    -f lavfi -i "sine=duration=$seconds" -c:v libx264 -preset ultrafast -pix_fmt yuv420p \
    -c:a aac -ac 2 "$WORK/t.mp4"
for ((i = 0; i < videos; i++)); do cp "$WORK/t.mp4" "$WORK/videos/$(printf '%04d' "$i").mp4"; done

# A minimal TagLib loop: every file's tag and audio properties through FileRef.
cat >"$WORK/fileref.cpp" <<'CPP'
#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <cstdio>
int main(int argc, char** argv) {
    unsigned long n = 0;
    for (int i = 1; i < argc; ++i) {
        TagLib::FileRef ref(argv[i]);
        if (!ref.isNull() && ref.tag()) n += ref.tag()->title().size() + ref.audioProperties()->lengthInSeconds();
    }
    std::printf("%lu\n", n);
}
CPP
# shellcheck disable=SC2046
g++ -O2 -o "$WORK/fileref" "$WORK/fileref.cpp" $(pkg-config --cflags --libs taglib)

cat "$WORK"/music/*/* "$WORK"/videos/* >/dev/null # a warm page cache for everyone
add() { rm -rf "${WORK:?}/home"; "$CLI" --home "$WORK/home" add "$1" --category Media; }
export -f add
export CLI WORK

bench_time add_music bash -c 'add "$WORK/music"'
bench_time find find "$WORK/music" -type f
bench_time fileref bash -c 'find "$WORK/music" -type f -print0 | xargs -0 "$WORK/fileref"'
bench_time add_videos bash -c 'add "$WORK/videos"'
bench_time thumbnailer bash -c 'for f in "$WORK"/videos/*; do
    ffmpegthumbnailer -s 160 -i "$f" -o "$WORK/thumbs/$(basename "$f").jpg"; done'
bench_time texts "$READ" "$WORK/videos"
bench_time ffprobe bash -c 'for f in "$WORK"/videos/*; do
    ffprobe -v error -show_format -show_streams "$f"; done'
wall() { bench_median "$1" 2; }

printf '%-44s %8s\n' "music: $music files" "seconds"
printf '  %-42s %8.2f\n' "pixlore-cli add" "$(wall add_music)" "find" "$(wall find)" \
    "TagLib FileRef loop" "$(wall fileref)"
printf '%-44s\n' "videos: $videos of ${seconds}s 1080p"
printf '  %-42s %8.2f\n' "pixlore-cli add" "$(wall add_videos)" \
    "ffmpegthumbnailer -s 160 loop" "$(wall thumbnailer)" \
    "texts alone (bench_media_read)" "$(wall texts)" "ffprobe loop" "$(wall ffprobe)"
printf 'ratios (goal)\n'
printf '  %-42s %8.2f\n' "music / (2 find + 1.5 TagLib)  (<= 1)" \
    "$(echo "$(wall add_music) / (2 * $(wall find) + 1.5 * $(wall fileref))" | bc -l)" \
    "videos / ffmpegthumbnailer      (<= 1)" "$(bench_ratio add_videos thumbnailer)" \
    "video texts / ffprobe           (<= 0.3)" "$(bench_ratio texts ffprobe)"
printf 'peak memory of pixlore-cli add: music %s MB, videos %s MB (goal < 200)\n' \
    "$(bench_peak_mb add_music)" "$(bench_peak_mb add_videos)"
