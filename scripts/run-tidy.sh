#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over the source files of src/, on the
# compile commands of a configured and built folder (the generated moc files must exist).
# Fails when it finds something that scripts/tidy-baseline.txt does not hold; a finding is
# compared by file, check and message, not by line, so that edits above it do not move it.
#   scripts/run-tidy.sh BUILD_DIR                    every file of src/ against the baseline
#   scripts/run-tidy.sh BUILD_DIR --changed          only the files changed since the tree
#                                                    the baseline was made from (see below)
#   scripts/run-tidy.sh BUILD_DIR --update-baseline  write today's findings as the baseline
# The baseline's first line names the commit its findings were made from. --changed checks
# the sources that differ from that commit (committed or not, new ones too) and every source
# that includes a changed header, directly or through other headers; the others cannot have
# new findings. It falls back to every file when that commit is not in the history.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
build=${1:?usage: run-tidy.sh BUILD_DIR [--changed | --update-baseline]}
mode=${2:-all}
baseline=scripts/tidy-baseline.txt
[ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json" >&2; exit 2; }

raw=$(mktemp)
trap 'rm -f "$raw" "$raw".*' EXIT

# Baseline entries without the comments that say why they are kept.
baselineEntries() { grep -v -e '^#' -e '^$' "$baseline" 2>/dev/null | sort || true; }
madeFrom() { sed -nE '1s/^# made from commit ([0-9a-f]{40})$/\1/p' "$baseline" 2>/dev/null; }

# Every header of src/ that includes one of the given files, until no new one turns up;
# then the sources that include any of them.
sourcesAffectedBy() {
    local -A seen=()
    local queue=("$@") file name
    while [ ${#queue[@]} -gt 0 ]; do
        file=${queue[0]}; queue=("${queue[@]:1}")
        [ -n "${seen[$file]:-}" ] && continue
        seen[$file]=1
        case "$file" in
            *.cpp) echo "$file" ;;
            *.h)
                name=${file#src/}
                while IFS= read -r includer; do queue+=("$includer"); done < <(
                    grep -rlF --include='*.h' --include='*.cpp' "#include \"$name\"" src || true)
                ;;
        esac
    done
}

listSources() {
    local base
    base=$(madeFrom)
    if [ "$mode" = --changed ] && [ -n "$base" ] && git cat-file -e "$base^{commit}" 2>/dev/null; then
        echo "run-tidy: checking the sources changed since ${base:0:12}, the baseline's tree" >&2
        { git diff --name-only "$base" -- src; git ls-files --others --exclude-standard -- src; } |
            sort -u | while IFS= read -r file; do [ -f "$file" ] && echo "$file"; done |
            { mapfile -t changed; [ ${#changed[@]} -eq 0 ] || sourcesAffectedBy "${changed[@]}"; } |
            sort -u
    else
        [ "$mode" = --changed ] &&
            echo "run-tidy: the baseline's commit is not in this history; checking every file" >&2
        find src -name '*.cpp' | sort
    fi
}

mapfile -t sources < <(listSources)
echo "run-tidy: ${#sources[@]} source files" >&2
if [ ${#sources[@]} -gt 0 ]; then
    # The narrowing warning is not part of -Wall; the build's own flags (GCC's) stay as they are.
    printf '%s\0' "${sources[@]}" |
        xargs -0 -n 4 -P "${PIXLORE_TIDY_JOBS:-2}" clang-tidy -p "$build" --quiet \
            --extra-arg=-Wshorten-64-to-32 --extra-arg=-Wno-unknown-warning-option \
            >"$raw" 2>"$raw.err" || true
fi

# "path:line:col: warning: text [check]" -> "path: check: text", each place counted once
# (a header's finding comes once per file that includes it).
root="$PWD/"
grep -E '^/.*:[0-9]+:[0-9]+: (warning|error): ' "$raw" | sort -u |
    sed -E "s|^$root||; s|^([^:]+):[0-9]+:[0-9]+: (warning\|error): (.*) \[([^]]+)\]$|\1: \4: \3|" |
    sort >"$raw.found" || true

if [ "$mode" = --update-baseline ]; then
    {
        echo "# made from commit $(git rev-parse HEAD)"
        # The lines that say why findings are kept stay, at the top.
        grep -v '^# made from commit' "$baseline" 2>/dev/null | grep '^#' || true
        cat "$raw.found"
    } >"$raw.new"
    mv "$raw.new" "$baseline"
    echo "run-tidy: $(wc -l <"$raw.found") findings written to $baseline"
    exit 0
fi

# New findings: those a file has more often than the baseline holds.
new=$(comm -23 "$raw.found" <(baselineEntries))
echo "run-tidy: $(wc -l <"$raw.found") findings in ${#sources[@]} files, all but $(grep -c . <<<"$new" || true) held by the baseline"
if [ -n "$new" ]; then
    {
        echo "run-tidy: NEW FINDINGS (file: check: message), each with its place:"
        while IFS= read -r finding; do
            file=${finding%%: *}
            message=${finding#*: *: }
            echo "  $finding"
            grep -F "$message" "$raw" | grep -F "$root$file:" | sed "s|^$root|    |" | sort -u || true
        done <<<"$new"
        echo "run-tidy: fix each one. Only a finding that is not a fault goes into $baseline:"
        echo "  add its 'file: check: message' line as printed above, and to the '# ...' lines at"
        echo "  the top why it is kept (entries are compared as lines, in any order)."
    } >&2
    exit 1
fi
