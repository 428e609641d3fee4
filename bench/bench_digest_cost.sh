#!/bin/bash
# The timed commands run in child shells, which expand their own variables:
# shellcheck disable=SC2016
#
# bench_digest_cost.sh [--runs N] [--wait-load L] [--cold] WITHOUT_CLI [CLI] [CORPUS]
#
# What content digests cost cataloguing, with two builds of pixlore-cli side by side: CLI
# (default: build/bin/pixlore-cli of this checkout) and WITHOUT_CLI, a build that makes no
# digests (a commit before them, or a local build whose digestReadingFor answers None). Each
# pair runs back to back in alternating order, with a warm page cache; medians of N runs
# (default 3) of wall and CPU (user + system) seconds:
#
#   corpus        pixlore-cli add CORPUS, with and without digests    goal: at most 1.1x
#   small files   pixlore-cli add CORPUS/tree, likewise
#   full digests  pixlore-cli add --full-digests LARGE (files of 64 MiB, bench_digests's
#                 tree), beside xxhsum -H2 reading the same files      goal: at most 1.1x
#                 The reading is compared with the time of the same add on an empty
#                 folder taken off (program start, catalogue creation, exit backup), and
#                 both figures are printed.
#
# --cold also times the full digests with the page cache dropped before each run (needs
# root; it slows everything else on the machine for a moment). CORPUS defaults to
# $PIXLORE_BENCH/corpus, else ~/pixlore-bench/corpus (/work/shared/bench/make-corpus.sh);
# LARGE is <cache>/digest-tree, written by bench_digests. --wait-load L waits (up to ten
# minutes) for the one-minute load average to fall to L.
set -euo pipefail

runs=3
wait_load=""
cold=0
while [[ $# -gt 0 ]]; do
    case "$1" in
    --runs) runs=$2; shift 2 ;;
    --wait-load) wait_load=$2; shift 2 ;;
    --cold) cold=1; shift ;;
    -h | --help) sed -n '5,25p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) break ;;
    esac
done
if [[ $# -lt 1 ]]; then
    echo "usage: bench_digest_cost.sh [--runs N] [--wait-load L] [--cold] WITHOUT_CLI [CLI] [CORPUS]" >&2
    exit 2
fi

here=$(cd "$(dirname "$0")" && pwd)
without=$1
cli=${2:-$(dirname "$here")/build/bin/pixlore-cli}
bench_home=${PIXLORE_BENCH:-$HOME/pixlore-bench}
corpus=${3:-$bench_home/corpus}
large=$bench_home/digest-tree

for program in "$cli" "$without"; do
    [[ -x $program ]] || { echo "bench_digest_cost: $program is not a program" >&2; exit 2; }
done
[[ -x /usr/bin/time ]] || { echo "bench_digest_cost: apt-get install time" >&2; exit 2; }
command -v xxhsum >/dev/null || { echo "bench_digest_cost: apt-get install xxhash" >&2; exit 2; }
[[ -d $corpus/tree ]] || { echo "bench_digest_cost: no corpus at $corpus" >&2; exit 2; }
[[ -d $large ]] || { echo "bench_digest_cost: no $large; run bench_digests once" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/bench-digest-cost.XXXXXX")
trap 'rm -rf "$work"' EXIT

if [[ -n $wait_load ]]; then
    for _ in $(seq 120); do
        awk -v l="$(cut -d' ' -f1 /proc/loadavg)" -v w="$wait_load" 'BEGIN { exit !(l <= w) }' &&
            break
        sleep 5
    done
fi

# time_it NAME COMMAND...: runs the command under GNU time; appends "NAME wall cpu".
time_it() {
    local name=$1
    shift
    /usr/bin/time -o "$work/time.out" -f '%e %U %S' "$@" >"$work/$name.stdout" \
        2>"$work/$name.stderr" || {
        echo "bench_digest_cost: $name failed:" >&2
        tail -5 "$work/$name.stderr" >&2
        exit 1
    }
    read -r wall user sys <"$work/time.out"
    echo "$name $wall $(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')" \
        >>"$work/results"
}

median() { # NAME COLUMN (2 wall, 3 cpu)
    awk -v n="$1" -v c="$2" '$1 == n { print $c }' "$work/results" | sort -g |
        awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

add() { # PROGRAM PATH [OPTION]
    rm -rf "${work:?}/home"
    mkdir -p "$work/home"
    "$1" --home "$work/home" add "$2" --category Bench ${3:+"$3"}
}
export -f add
export work

pair() { # NAME PATH: both builds, alternating
    local run=$2 path=$3
    if ((run % 2)); then
        time_it "$1" bash -c 'add "$0" "$1"' "$cli" "$path"
        time_it "$1_without" bash -c 'add "$0" "$1"' "$without" "$path"
    else
        time_it "$1_without" bash -c 'add "$0" "$1"' "$without" "$path"
        time_it "$1" bash -c 'add "$0" "$1"' "$cli" "$path"
    fi
}

drop_caches() { sync && echo 3 >/proc/sys/vm/drop_caches; }

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
echo "pixlore-cli:      $cli"
echo "without digests:  $without"
echo "machine:          $(nproc) CPUs, load $load_before; $runs runs per figure, medians"
echo "warming the page cache ..."
find "$corpus" "$large" -type f -print0 | xargs -0 cat >/dev/null
mapfile -t large_files < <(find "$large" -type f | sort)
mkdir -p "$work/empty"

for run in $(seq "$runs"); do
    echo "run $run of $runs ..."
    pair corpus "$run" "$corpus"
    pair tree "$run" "$corpus/tree"
    time_it full bash -c 'add "$0" "$1" --full-digests' "$cli" "$large"
    time_it empty bash -c 'add "$0" "$1" --full-digests' "$cli" "$work/empty"
    time_it xxhsum xxhsum -H2 "${large_files[@]}"
    if ((cold)); then
        drop_caches
        time_it full_cold bash -c 'add "$0" "$1" --full-digests' "$cli" "$large"
        drop_caches
        time_it xxhsum_cold xxhsum -H2 "${large_files[@]}"
    fi
done

printf '\n%-36s %9s %9s\n' "" "wall s" "CPU s"
row() { printf '%-36s %9s %9s\n' "$1" "$(median "$2" 2)" "$(median "$2" 3)"; }
row "corpus, digests" corpus
row "corpus, without digests" corpus_without
row "corpus/tree, digests" tree
row "corpus/tree, without digests" tree_without
row "full digests of $(basename "$large")" full
row "xxhsum -H2, same files" xxhsum
row "add of an empty folder" empty
difference() { # NAME OTHER COLUMN
    awk -v a="$(median "$1" "$3")" -v b="$(median "$2" "$3")" 'BEGIN { printf "%.2f", a - b }'
}
printf '%-36s %9s %9s\n' "full digests less the empty add" "$(difference full empty 2)" \
    "$(difference full empty 3)"
if ((cold)); then
    row "full digests, cold cache" full_cold
    row "xxhsum -H2, cold cache" xxhsum_cold
fi
echo "load average before: $load_before   after: $(cut -d' ' -f1-3 /proc/loadavg)"

ratio() { # NAME OTHER COLUMN
    awk -v a="$(median "$1" "$3")" -v b="$(median "$2" "$3")" 'BEGIN { printf "%.2f", a / b }'
}
echo
printf 'corpus, digests / without:        %s wall, %s CPU  (goal <= 1.10)\n' \
    "$(ratio corpus corpus_without 2)" "$(ratio corpus corpus_without 3)"
printf 'corpus/tree, digests / without:   %s wall, %s CPU\n' \
    "$(ratio tree tree_without 2)" "$(ratio tree tree_without 3)"
printf 'full digests / xxhsum -H2:        %s wall, %s CPU  (with program start and exit)\n' \
    "$(ratio full xxhsum 2)" "$(ratio full xxhsum 3)"
reading_ratio() { # COLUMN: (full - empty) / xxhsum
    awk -v f="$(median full "$1")" -v e="$(median empty "$1")" -v x="$(median xxhsum "$1")" \
        'BEGIN { printf "%.2f", (f - e) / x }'
}
printf 'the reading alone / xxhsum -H2:   %s wall, %s CPU  (goal <= 1.10)\n' \
    "$(reading_ratio 2)" "$(reading_ratio 3)"
if ((cold)); then
    printf 'the same, cold cache:             %s wall, %s CPU\n' \
        "$(ratio full_cold xxhsum_cold 2)" "$(ratio full_cold xxhsum_cold 3)"
fi
