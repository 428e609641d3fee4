#!/usr/bin/env bash
# Pictures of the Search page's found files with their locations, and of the page at the
# window at a small size with its second group of fields open.
#   scripts/screenshots-search.sh [BUILD_DIR]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
SAMPLES=${PIXLORE_SAMPLES:-../shared/testdata/camera}
OUT=docs/screenshots
WIDTH=1280
HEIGHT=800

source scripts/xvfb-common.sh
require_tools Xvfb xdotool import convert
[ -d "$SAMPLES" ] || { echo "No camera samples at $SAMPLES" >&2; exit 1; }

# Two volumes that both hold photos, in folders of their own.
HOME_DIR=$WORK/home
CLI="$BUILD/bin/pixlore-cli --home $HOME_DIR"
mkdir -p "$WORK/Travel 2008/Paris" "$WORK/Travel 2008/Rome" "$WORK/Family 2010/Summer/Beach"
cp "$SAMPLES"/jpg/Canon_40D.jpg "$SAMPLES"/jpg/Nikon_D70.jpg "$WORK/Travel 2008/Paris/"
cp "$SAMPLES"/jpg/Fujifilm_FinePix_E500.jpg "$WORK/Travel 2008/Rome/"
cp "$SAMPLES"/jpg/Canon_40D.jpg "$WORK/Family 2010/Summer/Beach/Canon_40D copy.jpg"
cp "$SAMPLES"/jpg/Nikon_D70.jpg "$WORK/Family 2010/"
$CLI add "$WORK/Travel 2008" --category Photos --type image >/dev/null 2>&1
$CLI add "$WORK/Family 2010" --category Photos --type image >/dev/null 2>&1

start_pixlore "$BUILD" "$HOME_DIR" "$WIDTH" "$HEIGHT"
mkdir -p "$OUT"

# Every photo found, each with the volume and folders it lies in.
keys ctrl+f
xdotool type --delay 60 '*.jpg'
keys Return
import -window root "$WORK/search-locations.png"
small "$WORK/search-locations.png" "$OUT/search-locations.png"

# The window at a small size (640 x 480), the second group of fields opened with a click on its button.
xdotool windowsize "$WINDOW" 640 480
sleep 1.5
xdotool mousemove --window "$WINDOW" 60 300 click 1
sleep 1
import -window "$WINDOW" "$WORK/search-small.png"
small "$WORK/search-small.png" "$OUT/search-small.png"
echo "Screenshots in $OUT/"
