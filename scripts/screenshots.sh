#!/usr/bin/env bash
# Pictures of the desktop window for README.md: runs Pixlore under a virtual X server on a
# catalogue of the camera samples (../shared/testdata/camera) and the test media, drives it
# with the keyboard and writes PNGs to docs/screenshots/.
#
#   scripts/screenshots.sh [BUILD_DIR]      (default: build)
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
cmake --build "$BUILD" -j2 --target pixlore pixlore-cli >/dev/null

# A catalogue as a user would have it: the camera samples, and a music folder.
HOME_DIR=$WORK/home
CLI="$BUILD/bin/pixlore-cli --home $HOME_DIR"
mkdir -p "$WORK/Travel 2008/Paris" "$WORK/Travel 2008/Rome" "$WORK/Albums/Live"
cp "$SAMPLES"/jpg/*.jpg "$WORK/Travel 2008/"
for f in "$SAMPLES"/jpg/Canon_40D.jpg "$SAMPLES"/jpg/Nikon_D70.jpg; do cp "$f" "$WORK/Travel 2008/Paris/"; done
cp "$SAMPLES"/jpg/Fujifilm_FinePix_E500.jpg "$WORK/Travel 2008/Rome/"
# A portrait photo whose pixels lie on their side, turned upright by its EXIF orientation.
cp "$SAMPLES"/jpg/orientation/portrait_6.jpg "$WORK/Travel 2008/Rome/Portrait.jpg"
cp tests/data/media/seeds/tagged.mp3 "$WORK/Albums/Opening.mp3"
cp tests/data/media/seeds/track.mp3 "$WORK/Albums/Live/Encore.mp3"
cp tests/data/media/seeds/tagged.wma "$WORK/Albums/Interlude.wma"
printf 'Tracks recorded in 2008\n' > "$WORK/Albums/notes.txt"
$CLI add "$WORK/Travel 2008" --category Photos --type image >/dev/null 2>&1
$CLI add "$WORK/Albums" --category Music --type music >/dev/null 2>&1
sqlite3 "$HOME_DIR/Data/Data.mdb" "INSERT INTO Categories (ParentCategoryID, [Name], ImageIndex)
    VALUES (0, 'Videos', 2), (1, 'Scans', 3)"

start() { start_pixlore "$BUILD" "${2:-$HOME_DIR}" "$WIDTH" "$HEIGHT" "$1"; } # scale [home]
stop() { stop_pixlore; }

mkdir -p "$OUT"
# The first start, on an empty home: what to do first, over the empty list.
mkdir -p "$WORK/first-home"
start 1 "$WORK/first-home"
shot first-start
stop

start 1
shot start
# The tree (typing a name selects it): Photos > Travel 2008, its contents in the list.
find_node() { xdotool type --delay 100 "$1"; sleep 0.5; }
find_node Photos
keys Right Right Down
shot volume
# The list: an image row shows its thumbnail frame.
keys Tab Home Down Down Down
shot thumbnail
# A music file.
keys shift+Tab
find_node Music
keys Right Right Tab End
shot music
# The Search page (Ctrl+F).
keys ctrl+f
shot search
# A search: the count of files found in the status bar.
xdotool type --delay 60 'Canon*'
keys Return
shot search-count
# A name without "*" that no file has exactly: how to find names containing it.
keys ctrl+a
xdotool type --delay 60 'nikon'
keys Return
shot search-hint
stop

# The portrait in Travel 2008/Rome, upright in the thumbnail frame.
start 1
find_node Photos
keys Right Right Down Right Down Down Tab Home Down
shot portrait
stop

# High-density screen: the same window at twice the scale, cropped to its upper left.
start 2
find_node Photos
keys Right Right Down Tab Home Down Down Down
import -window root "$WORK/hidpi-full.png"
[ -n "${PIXLORE_KEEP_FULL:-}" ] && cp "$WORK/hidpi-full.png" "$PIXLORE_KEEP_FULL"
small "$WORK/hidpi-full.png" "$OUT/hidpi.png" -crop 1280x800+0+0 +repage
stop

# The dialogs, drawn offscreen by the window suite's picture maker on a catalogue of the
# camera samples.
cmake --build "$BUILD" -j2 --target test_ui >/dev/null
PIXLORE_DIALOG_SHOTS="$WORK/dialogs" QT_QPA_PLATFORM=offscreen "$BUILD/tests/test_ui" \
    --gtest_filter='DialogPictures.*' >/dev/null
for f in "$WORK"/dialogs/*.png; do small "$f" "$OUT/$(basename "$f")"; done
echo "Screenshots in $OUT/"
