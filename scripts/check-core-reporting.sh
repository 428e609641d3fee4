#!/usr/bin/env bash
# Checks that the core never talks to the user itself: below the front ends (src/ui, src/cli,
# src/main.cpp) no code calls the message sink or its box helpers. The core returns outcomes
# and notices, throws, or hands a failed command to its connection's report; the front end
# that owns the thread decides what to show.
#   scripts/check-core-reporting.sh [ROOT]    the source tree at ROOT (default: this one)
# Exit status 1 and the offending lines when a core file calls one of them.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
core=(src/app src/model src/cataloguing src/metadata src/search src/export)
pattern='messageSink\(\)|\b(ShowError|ShowInfo|ConfirmYesNo|showNotices)\('
dirs=()
for dir in "${core[@]}"; do
    [ -e "$dir" ] && dirs+=("$dir")
done
# Messages.* define the sink and the helpers the front ends call.
if hits=$(grep -rnE --include='*.cpp' --include='*.h' "$pattern" "${dirs[@]}" |
    grep -vE '^src/app/Messages\.(cpp|h):'); then
    echo "The core talks to the user (return a notice or throw; the front end shows it):" >&2
    echo "$hits" >&2
    exit 1
fi
