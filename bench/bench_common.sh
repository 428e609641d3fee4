# shellcheck shell=bash
# bench_common.sh: what the media benchmarks share (sourced by bench_media.sh and
# bench_photos.sh): the check for the tools they run, a scratch folder removed when the
# script ends, and timing through /usr/bin/time into a table of results.
#
#   bench_need TOOL PACKAGE      notes TOOL as missing, with the Debian package that has it
#   bench_check_tools NAME       exits 2 naming every missing tool, if any
#   bench_workdir NAME           WORK: a fresh scratch folder, removed at exit
#   bench_time NAME COMMAND...   runs COMMAND; appends "NAME wall_seconds peak_kb" to the
#                                results ($WORK/results); a failure ends the script
#   bench_median NAME COLUMN     the median over NAME's runs of column 2 (wall) or 3 (peak KB)
#   bench_peak_mb NAME           the median peak memory of NAME in MB
#   bench_ratio NAME OTHER       NAME's median wall time over OTHER's, two decimals
bench_missing=()

bench_need() {
    command -v "$1" >/dev/null 2>&1 || bench_missing+=("$1 (apt-get install $2)")
}

bench_check_tools() {
    [[ -x /usr/bin/time ]] || bench_missing+=("/usr/bin/time (apt-get install time)")
    if [[ ${#bench_missing[@]} -gt 0 ]]; then
        echo "$1: missing tools (scripts/install-deps.sh installs them):" >&2
        printf '  %s\n' "${bench_missing[@]}" >&2
        exit 2
    fi
}

bench_workdir() {
    WORK=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
    # shellcheck disable=SC2064 # the folder is known now
    trap "rm -rf '$WORK'" EXIT
}

bench_time() {
    local name=$1
    shift
    /usr/bin/time -o "$WORK/time.out" -f '%e %M' "$@" >"$WORK/$name.out" 2>&1 || {
        echo "$name failed:" >&2
        tail -5 "$WORK/$name.out" >&2
        exit 1
    }
    echo "$name $(cat "$WORK/time.out")" >>"$WORK/results"
}

bench_median() {
    awk -v n="$1" -v c="$2" '$1 == n { print $c }' "$WORK/results" | sort -g |
        awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

bench_peak_mb() {
    echo $(($(bench_median "$1" 3) / 1024))
}

bench_ratio() {
    awk -v a="$(bench_median "$1" 2)" -v b="$(bench_median "$2" 2)" \
        'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'
}
