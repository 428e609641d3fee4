#!/usr/bin/env bash
# Pictures of the Find Duplicates window: two volumes sharing photos, copies across and
# within them, one volume compared in full; then the window with nothing found.
#   scripts/screenshots-duplicates.sh [BUILD_DIR]      (default: build)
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

# The Travel disc and its backup: the backup holds every photo again (one under another
# name, one twice), and the Family disc two of them as well.
HOME_DIR=$WORK/home
CLI="$BUILD/bin/pixlore-cli --home $HOME_DIR"
mkdir -p "$WORK/Travel 2008/Paris" "$WORK/Travel 2008/Rome" "$WORK/Backup 2009/2008/Paris" \
    "$WORK/Backup 2009/2008/Rome" "$WORK/Backup 2009/To sort" "$WORK/Family 2010/Summer/Beach"
cp "$SAMPLES"/jpg/Canon_40D.jpg "$SAMPLES"/jpg/Nikon_D70.jpg "$WORK/Travel 2008/Paris/"
cp "$SAMPLES"/jpg/Fujifilm_FinePix_E500.jpg "$WORK/Travel 2008/Rome/"
cp "$WORK/Travel 2008/Paris/"*.jpg "$WORK/Backup 2009/2008/Paris/"
cp "$SAMPLES"/jpg/Fujifilm_FinePix_E500.jpg "$WORK/Backup 2009/2008/Rome/DSCF0001.JPG"
cp "$SAMPLES"/jpg/Fujifilm_FinePix_E500.jpg "$WORK/Backup 2009/To sort/DSCF0001 (2).JPG"
cp "$SAMPLES"/jpg/Canon_40D.jpg "$WORK/Family 2010/Summer/Beach/Canon_40D copy.jpg"
cp "$SAMPLES"/jpg/Nikon_D70.jpg "$WORK/Family 2010/"
# A film on both the Travel and the Family disc: larger than the two ends the fast digest
# reads, and the Family disc is not compared in full, so the pair is only probably identical.
head -c 3000000 /dev/urandom >"$WORK/Travel 2008/Paris/Eiffel.mov"
cp "$WORK/Travel 2008/Paris/Eiffel.mov" "$WORK/Family 2010/Summer/Paris.mov"
$CLI add "$WORK/Travel 2008" --category Photos --type image --full-digests >/dev/null 2>&1
$CLI add "$WORK/Backup 2009" --category Photos --type image --full-digests >/dev/null 2>&1
$CLI add "$WORK/Family 2010" --category Photos --type image >/dev/null 2>&1

start_pixlore "$BUILD" "$HOME_DIR" "$WIDTH" "$HEIGHT"
mkdir -p "$OUT"

# Every group, largest waste first, with where each copy lies.
keys ctrl+d
DUPLICATES=$(xdotool search --sync --onlyvisible --name '^Find Duplicates$')
xdotool windowmove "$DUPLICATES" 40 40 windowsize "$DUPLICATES" 1000 420 windowfocus --sync "$DUPLICATES"
sleep 1.5
import -window "$DUPLICATES" "$WORK/duplicates.png"
small "$WORK/duplicates.png" "$OUT/duplicates.png"

# A minimum size no photo reaches: nothing found, and the window says so.
keys alt+m
xdotool type --delay 60 '9999'
keys Return
import -window "$DUPLICATES" "$WORK/duplicates-none.png"
small "$WORK/duplicates-none.png" "$OUT/duplicates-none.png"
echo "Screenshots in $OUT/"
