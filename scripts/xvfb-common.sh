# Shared by the scripts that drive the window on a virtual X server (screenshots.sh,
# session.sh); source it after `cd` to the source tree.
#   require_tools TOOL...      stops with a hint when one is missing
#   start_xvfb WIDTH HEIGHT    starts Xvfb on a free display and exports DISPLAY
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

WORK=$(mktemp -d)
XVFB_PID=""
APP_PID=""
cleanup() {
    [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT
