#!/usr/bin/env bash
# A user's session through the real window, under a virtual X server: starting on an empty
# home, it makes a category, adds the camera samples (../shared/testdata/camera) as a volume
# through the volume dialog, searches, exports the volume to HTML, exits (which writes the
# backup), starts again, deletes the volume and restores the backup. The window is driven
# with xdotool only (keys, and clicks on the tool bar); every step is checked against the
# catalogue or the files it wrote, and pictured. A second run, on a fresh home, uses the
# keyboard alone (no mouse event at all): Ctrl+N, Ctrl+Shift+N, Ctrl+F, Alt+Enter, Delete
# and Ctrl+Q.
#
#   scripts/session.sh [BUILD_DIR]      (default: build)
#
# Pictures of every step go to $PIXLORE_SESSION_SHOTS (default: a temporary folder that is
# kept and named at the end); PIXLORE_SESSION_DOCS=1 also writes the few that
# docs/session.md shows to docs/screenshots/. Needs a display server only of its own: Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
SAMPLES=$(realpath "${PIXLORE_SAMPLES:-../shared/testdata/camera}")
DOCS=docs/screenshots
WIDTH=1280
HEIGHT=800

source scripts/xvfb-common.sh
require_tools Xvfb xdotool import convert sqlite3
[ -d "$SAMPLES" ] || { echo "No camera samples at $SAMPLES" >&2; exit 1; }
cmake --build "$BUILD" -j2 --target pixlore >/dev/null

SHOTS=${PIXLORE_SESSION_SHOTS:-$(mktemp -d)}
mkdir -p "$SHOTS"

# An empty home of its own; the finished export would open in a browser: nothing opens.
export PIXLORE_HOME=$WORK/home
export BROWSER=true
export QT_QPA_PLATFORMTHEME=
CATALOGUE=$PIXLORE_HOME/Data/Data.mdb
BACKUP=$PIXLORE_HOME/Data/Data_Backup.mdb
EXPORT=$WORK/export
mkdir -p "$PIXLORE_HOME" "$EXPORT"

step=0
say() { echo "== $*"; }
fail() {
    echo "FAILED: $*" >&2
    import -window root "$SHOTS/failed.png" 2>/dev/null || true
    echo "Pictures so far: $SHOTS" >&2
    [ -f "$WORK/pixlore.log" ] && sed 's/^/  log: /' "$WORK/pixlore.log" >&2
    exit 1
}
check() { # message command...
    local message=$1
    shift
    "$@" || fail "$message"
    echo "   ok: $message"
}
sql() { sqlite3 "$CATALOGUE" "$1"; }
# Waits until the condition holds, for at most 20 s.
wait_for() { # message command...
    local message=$1 i
    shift
    for i in $(seq 200); do
        "$@" && { echo "   ok: $message"; return 0; }
        sleep 0.1
    done
    fail "$message"
}

xvfb() { start_xvfb "$WIDTH" "$HEIGHT"; }
# Starts the window; it fills the screen (there is no window manager to maximise it).
start() {
    "$BUILD/bin/pixlore" >>"$WORK/pixlore.log" 2>&1 &
    APP_PID=$!
    WINDOW=$(xdotool search --sync --onlyvisible --name '^Pixlore')
    xdotool windowmove "$WINDOW" 0 0 windowsize "$WINDOW" "$WIDTH" "$HEIGHT"
    focus_window
    sleep 1
}
# With no window manager, closing a dialog leaves no window active: the window takes the
# focus back as a window manager would give it.
focus_window() { xdotool windowfocus --sync "$WINDOW"; sleep 0.3; }
# Waits for a window (a dialog) titled by the pattern; a dialog takes the keyboard itself.
dialog() { # title pattern
    timeout 20 xdotool search --sync --onlyvisible --name "$1" >/dev/null ||
        fail "the dialog \"$1\" did not open"
    sleep 0.5
}
# Takes the folder typed into the folder chooser. The chooser reads folders in the
# background and answers "Directory not found" to a path it has not read yet: that answer
# is closed and the path taken again.
choose() {
    local i
    for i in $(seq 10); do
        sleep 1
        keys Return
        sleep 1
        gone '^Select' && { echo "   ok: the folder chooser took the folder"; return 0; }
        keys Return # the chooser's answer, if it gave one
    done
    fail "the folder chooser did not take the folder"
}
# Gives the keyboard back to a dialog whose own dialog closed (the window manager's work).
refocus() { # title pattern
    xdotool windowfocus --sync "$(xdotool search --onlyvisible --name "$1" | head -1)"
    sleep 0.3
}
gone() { ! xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
keys() { xdotool key --delay 120 "$@"; sleep 0.5; }
type_text() { xdotool type --delay 60 "$1"; sleep 0.3; }
# Replaces what the field with the keyboard holds.
retype() { keys ctrl+a BackSpace; type_text "$1"; }
# The pointer goes back to the status bar, so no button shows as hovered in the pictures.
click() { xdotool mousemove "$1" "$2" click 1 mousemove 640 790; sleep 0.7; }
# The tool bar's buttons and the menus, at their place in a window at 0,0.
tool_new() { click 32 45; }
tool_add() { click 91 45; }
tool_delete() { click 150 45; }
# A palette PNG: a screenshot in a tenth of the bytes, with no visible loss.
shot() { # name
    step=$((step + 1))
    local file
    file=$(printf '%s/%02d-%s.png' "$SHOTS" "$step" "$1")
    import -window root "$WORK/shot.png"
    convert "$WORK/shot.png" +dither -colors 256 -strip "png8:$file"
    echo "   picture: $file"
    if [ -n "${PIXLORE_SESSION_DOCS:-}" ] && [[ " ${DOC_SHOTS[*]} " == *" $1 "* ]]; then
        cp "$file" "$DOCS/session-$1.png"
    fi
}
DOC_SHOTS=(volume-dialog search tools-menu restore-question restored)

xvfb

say "Start on an empty home"
start
check "a new catalogue with no volume" test "$(sql 'SELECT COUNT(*) FROM Volumns')" = 0
shot empty

say "New category Photos (tool bar New)"
tool_new
dialog '^New Category$'
type_text Photos
shot category-dialog
keys Return
wait_for "the category dialog closed" gone '^New Category$'
check "the category is in the catalogue" test "$(sql "SELECT COUNT(*) FROM Categories WHERE Name = 'Photos'")" = 1

say "Add the camera samples as a volume (tool bar Add, Path's browse button, the folder chooser)"
focus_window
tool_add
dialog '^New Volumn$'
keys alt+p space # the Path caption leads to its browse button
dialog '^Select'
sleep 2 # the chooser reads its first folder in the background
retype "$SAMPLES"
shot folder-chooser
choose
refocus '^New Volumn$'
shot volume-dialog
keys Return # OK: the scan runs under its progress dialog
if xdotool search --onlyvisible --name '^Adding' >/dev/null 2>&1; then shot progress; fi
wait_for "the scan finished" gone '^Adding'
wait_for "the volume is catalogued" test "$(sql "SELECT COUNT(*) FROM Volumns WHERE VolumnName = 'camera'")" = 1
check "its files are catalogued" test "$(sql 'SELECT COUNT(*) FROM Files')" -gt 0
focus_window
shot added

say "Search: Ctrl+F, a pattern, Enter"
keys ctrl+f
type_text 'Canon*'
keys Return
echo "   the catalogue holds $(sql "SELECT COUNT(*) FROM Files WHERE FileName LIKE 'Canon%'") files named Canon*"
shot search

say "Export the volume to HTML (Tools > Export to HTML File, the folder chooser)"
keys alt+t
shot tools-menu
keys e
dialog '^Select a folder'
sleep 2
retype "$EXPORT"
choose
wait_for "the export's index page is written" test -s "$EXPORT/camera/index.htm"
wait_for "the export's progress dialog closed" gone '^Export'
check "the export lists the samples" grep -rqs 'Canon_40D.jpg' "$EXPORT/camera"
focus_window
shot exported

say "Exit (File > Exit): the backup is written"
keys alt+f
shot file-menu
keys x
wait_for "the window closed" bash -c "! kill -0 $APP_PID 2>/dev/null"
APP_PID=""
check "the backup exists" test -s "$BACKUP"

say "Start again and delete the volume"
start
type_text Photos # typing a name selects it in the tree
keys Right Right # open Photos, down to its volume
tool_delete
dialog '^Confirm'
shot delete-question
keys alt+y
wait_for "the volume is gone from the catalogue" test "$(sql 'SELECT COUNT(*) FROM Volumns')" = 0
focus_window
shot deleted

say "Restore Backup (File > Restore Backup)"
keys alt+f r
dialog '^Confirm'
shot restore-question
keys alt+y
wait_for "the volume is back in the catalogue" test "$(sql "SELECT COUNT(*) FROM Volumns WHERE VolumnName = 'camera'")" = 1
focus_window
type_text Photos
keys Right Right Right # open Photos, down to the volume, open it
shot restored

say "Exit"
keys alt+f x
wait_for "the window closed" bash -c "! kill -0 $APP_PID 2>/dev/null"
APP_PID=""

say "Keyboard only, on a fresh home: nothing but keys from here on"
export PIXLORE_HOME=$WORK/keys-home
CATALOGUE=$PIXLORE_HOME/Data/Data.mdb
mkdir -p "$PIXLORE_HOME"
start
shot keys-first-start

say "Ctrl+N: a new category"
keys ctrl+n
dialog '^New Category$'
type_text Photos
keys Return
wait_for "the category dialog closed" gone '^New Category$'
check "the category is in the catalogue" test "$(sql "SELECT COUNT(*) FROM Categories WHERE Name = 'Photos'")" = 1
focus_window

say "Ctrl+Shift+N: the camera folder as a volume"
keys ctrl+shift+n
dialog '^New Volumn$'
keys alt+p space
dialog '^Select'
sleep 2
retype "$SAMPLES"
choose
refocus '^New Volumn$'
keys Return
wait_for "the scan finished" gone '^Adding'
wait_for "the volume is catalogued" test "$(sql "SELECT COUNT(*) FROM Volumns WHERE VolumnName = 'camera'")" = 1
focus_window

say "Ctrl+F: search; Shift+Tab to the rows found; Alt+Enter: the first row's properties"
keys ctrl+f
type_text 'Canon*'
keys Return
shot keys-search
keys shift+Tab Down
keys alt+Return
dialog '^File - '
shot keys-properties
keys Escape
wait_for "the file dialog closed" gone '^File - '
focus_window

say "Delete: the selected volume, after the question"
keys Delete
dialog '^Confirm'
keys alt+y
wait_for "the volume is gone from the catalogue" test "$(sql 'SELECT COUNT(*) FROM Volumns')" = 0
focus_window

say "Ctrl+Q: exit"
keys ctrl+q
wait_for "the window closed" bash -c "! kill -0 $APP_PID 2>/dev/null"
APP_PID=""
echo "Session passed; pictures in $SHOTS"
