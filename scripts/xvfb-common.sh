# Shared by the scripts that drive the window on a virtual X server (screenshots*.sh,
# session.sh); source it after `cd` to the source tree.
#   require_tools TOOL...      stops with a hint when one is missing
#   start_xvfb WIDTH HEIGHT    starts Xvfb on a free display and exports DISPLAY
#   start_pixlore BUILD HOME WIDTH HEIGHT [SCALE]
#                              starts Xvfb and Pixlore of BUILD on HOME, its window (WINDOW)
#                              filling the screen (there is no window manager to maximise it);
#                              SCALE is Qt's scale factor, the screen SCALE times as large
#   stop_pixlore               ends Pixlore and the X server
#   keys KEY...                presses keys in the window with the focus, then lets it settle
#   small IN OUT [OPTION...]   a palette PNG of IN (convert's OPTIONs first): a screenshot in
#                              a tenth of the bytes, with no visible loss
#   shot NAME                  the whole screen as $OUT/NAME.png
# Sets WORK (a scratch folder) and a trap that ends the program (APP_PID), the X server
# (XVFB_PID) and removes WORK on exit.

require_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "Missing $tool: run scripts/install-deps.sh" >&2; exit 1; }
    done
}

start_xvfb() { # width height
    exec 5< <(Xvfb -displayfd 1 -screen 0 "${1}x${2}x24" -nolisten tcp 2>/dev/null)
    XVFB_PID=$!
    read -r -u 5 display
    export DISPLAY=":$display"
}

start_pixlore() { # build home width height [scale]
    local scale=${5:-1}
    local w=$(($3 * scale)) h=$(($4 * scale))
    start_xvfb "$w" "$h"
    QT_SCALE_FACTOR=$scale QT_QPA_PLATFORMTHEME= "$1/bin/pixlore" --home "$2" \
        >"$WORK/pixlore.log" 2>&1 &
    APP_PID=$!
    WINDOW=$(xdotool search --sync --onlyvisible --name '^Pixlore')
    xdotool windowmove "$WINDOW" 0 0 windowsize "$WINDOW" "$w" "$h" windowfocus --sync "$WINDOW"
    sleep 1.5
}

stop_pixlore() {
    kill "$APP_PID" 2>/dev/null || true; wait "$APP_PID" 2>/dev/null || true; APP_PID=""
    kill "$XVFB_PID" 2>/dev/null || true; wait "$XVFB_PID" 2>/dev/null || true; XVFB_PID=""
}

keys() { xdotool key --delay 120 "$@"; sleep 1; }

small() { convert "$1" "${@:3}" +dither -colors 256 -strip "png8:$2"; }

shot() { # name
    import -window root "$WORK/$1.png"
    small "$WORK/$1.png" "$OUT/$1.png"
}

WORK=$(mktemp -d)
XVFB_PID=""
APP_PID=""
cleanup() {
    [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT
