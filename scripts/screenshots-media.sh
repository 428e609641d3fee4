#!/usr/bin/env bash
# Pictures of the thumbnail frame for music with a cover, for a video and for a phone's HEIC
# photo: makes a FLAC with an embedded cover and a short video with ffmpeg and the photo with
# ImageMagick, exiftool and heif-enc, catalogues them, runs Pixlore under a virtual X server
# and writes docs/screenshots/music-cover.png, video.png and heic-photo.png.
#
#   scripts/screenshots-media.sh [BUILD_DIR]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
OUT=docs/screenshots
WIDTH=1280
HEIGHT=800

source scripts/xvfb-common.sh
require_tools Xvfb xdotool import convert ffmpeg exiftool heif-enc
cmake --build "$BUILD" -j2 --target pixlore pixlore-cli >/dev/null

HOME_DIR=$WORK/home
CLI="$BUILD/bin/pixlore-cli --home $HOME_DIR"
MEDIA="$WORK/Summer 2024"
mkdir -p "$MEDIA"
# A cover: a colour wheel, square as album covers are.
ffmpeg -v error -y -f lavfi -i "testsrc2=size=600x600" -frames:v 1 "$WORK/cover.jpg"
ffmpeg -v error -y -f lavfi -i "sine=frequency=330:duration=187" -i "$WORK/cover.jpg" \
    -map 0 -map 1 -c:a flac -c:v copy -disposition:v attached_pic \
    -metadata title="Harbour Lights" -metadata artist="The Night Ferries" \
    -metadata album="Crossings" -metadata date=2024 -metadata genre=Folk -metadata track=3 \
    -metadata comment="Live at the pier" "$MEDIA/03 Harbour Lights.flac"
# Two seconds of black, then the picture: the frame shown is not the black one.
ffmpeg -v error -y -f lavfi -i "color=black:size=1280x720:rate=25:duration=2" \
    -f lavfi -i "testsrc2=size=1280x720:rate=25:duration=18" \
    -f lavfi -i "sine=frequency=440:duration=20" \
    -filter_complex "[0:v][1:v]concat=n=2:v=1:a=0[v]" -map "[v]" -map 2:a \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 25 -c:a aac -ac 2 \
    -metadata creation_time=2024-07-14T08:22:33Z -metadata location=+48.8584+002.2945/ \
    "$MEDIA/Eiffel Tower.mp4"
# A phone's photo: EXIF with the shot's settings and position, XMP rating and keywords, and
# the 160-pixel thumbnail item a phone stores.
convert -size 1600x1200 -seed 7 plasma:orange-navy -blur 0x2 -quality 92 "$WORK/photo.jpg"
exiftool -q -overwrite_original -Make=Apple "-Model=iPhone 15" \
    "-DateTimeOriginal=2024:07:14 19:42:10" -ExposureTime=1/120 -FNumber=1.8 \
    -GPSLatitude=48.8584 -GPSLatitudeRef=N -GPSLongitude=2.2945 \
    -GPSLongitudeRef=E -XMP-xmp:Rating=4 -XMP-dc:Subject=Paris -XMP-dc:Subject=Sunset \
    "$WORK/photo.jpg"
heif-enc -t 160 -q 70 -o "$MEDIA/IMG_0714.heic" "$WORK/photo.jpg" >/dev/null
$CLI add "$MEDIA" --category Media --type video >/dev/null 2>&1

mkdir -p "$OUT"
start_pixlore "$BUILD" "$HOME_DIR" "$WIDTH" "$HEIGHT"
# The tree (typing a name selects it): Media > Summer 2024, then the list's rows by name.
xdotool type --delay 100 Media
sleep 0.5
keys Right Right Tab End
shot heic-photo
keys Up
shot video
keys Up
shot music-cover
echo "Screenshots in $OUT/"
