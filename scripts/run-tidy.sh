#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over every source file of src/, on the
# compile commands of a configured and built folder (the generated moc files must exist).
# Fails when it finds something that scripts/tidy-baseline.txt does not hold; a finding is
# compared by file, check and message, not by line, so that edits above it do not move it.
#   scripts/run-tidy.sh BUILD_DIR                    check against the baseline
#   scripts/run-tidy.sh BUILD_DIR --update-baseline  write today's findings as the baseline
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
build=${1:?usage: run-tidy.sh BUILD_DIR [--update-baseline]}
baseline=scripts/tidy-baseline.txt
[ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json" >&2; exit 2; }

raw=$(mktemp)
trap 'rm -f "$raw" "$raw".*' EXIT
# The narrowing warning is not part of -Wall; the build's own flags (GCC's) stay as they are.
find src -name '*.cpp' -print0 | sort -z |
    xargs -0 -n 4 -P "${PIXLORE_TIDY_JOBS:-2}" clang-tidy -p "$build" --quiet \
        --extra-arg=-Wshorten-64-to-32 --extra-arg=-Wno-unknown-warning-option \
        >"$raw" 2>"$raw.err" || true

# "path:line:col: warning: text [check]" -> "path: check: text", each place counted once
# (a header's finding comes once per file that includes it).
root="$PWD/"
grep -E '^/.*:[0-9]+:[0-9]+: (warning|error): ' "$raw" | sort -u |
    sed -E "s|^$root||; s|^([^:]+):[0-9]+:[0-9]+: (warning\|error): (.*) \[([^]]+)\]$|\1: \4: \3|" |
    sort >"$raw.found"

if [ "${2:-}" = --update-baseline ]; then
    cp "$raw.found" "$baseline"
    echo "run-tidy: $(wc -l <"$baseline") findings written to $baseline"
    exit 0
fi
# New findings: those a file has more often than the baseline holds.
new=$(comm -23 "$raw.found" <(sort "$baseline" 2>/dev/null || true))
gone=$(comm -13 "$raw.found" <(sort "$baseline" 2>/dev/null || true) | wc -l)
echo "run-tidy: $(wc -l <"$raw.found") findings, $(grep -c . "$baseline" || true) in the baseline, $gone of those gone"
if [ -n "$new" ]; then
    echo "run-tidy: new findings (fix them; scripts/run-tidy.sh $build --update-baseline only for one that is not a fault):" >&2
    echo "$new" >&2
    # The same with their lines, for finding them.
    while IFS= read -r finding; do
        file=${finding%%: *}
        message=${finding#*: *: }
        grep -F "$message" "$raw" | grep -F "$file:" | sort -u >&2 || true
    done <<<"$new"
    exit 1
fi
