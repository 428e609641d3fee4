#!/bin/bash
# The timed commands run in child shells, which expand their own variables:
# shellcheck disable=SC2016
#
# bench_corpus.sh [--runs N] [--wait-load L] [CORPUS] [PIXLORE_CLI]
#
# Catalogues the benchmark corpus with pixlore-cli and times it, in the same run and with
# a warm page cache, side by side with what a user would do without Pixlore:
#
#   whole corpus   pixlore-cli add CORPUS
#                  vs. two chains in parallel:
#                    pictures: vipsthumbnail over photos-noexif, exiftool -b extracting the
#                              embedded previews of photos-exif, sqlite3 storing both
#                    records:  find (walk + stat), exiftool texts of every picture and song,
#                              sqlite3 importing the listing and the texts
#   thumbnails     pixlore-cli add CORPUS/photos-noexif (two reader threads)
#                  vs. vipsthumbnail --size 160 in two processes over the same files
#                  and, both pinned to one CPU, pixlore-cli vs. one vipsthumbnail process
#
# Each figure is the median of N runs (default 3); wall and CPU (user + system) seconds and
# the peak resident memory are printed, then the ratios against the goals:
#   whole corpus  pixlore / alternative       <= 0.6
#   thumbnails    pixlore / vipsthumbnail      <= 1.0 (same number of processes)
#   memory        pixlore peak, whole corpus   < 200 MB
#
# CORPUS defaults to $PIXLORE_BENCH/corpus, else ~/pixlore-bench/corpus (build it with
# /work/shared/bench/make-corpus.sh). PIXLORE_CLI defaults to the first of
# build-rel2/bin, build-rel/bin, build/bin below the checkout. --wait-load L waits (up to
# ten minutes) for the one-minute load average to fall to L before measuring; the machine
# may be shared. Nothing is installed: missing tools are named with their Debian package.
set -euo pipefail

runs=3
wait_load=""
while [[ $# -gt 0 ]]; do
    case "$1" in
    --runs) runs=$2; shift 2 ;;
    --wait-load) wait_load=$2; shift 2 ;;
    -h | --help) sed -n '5,31p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) break ;;
    esac
done

here=$(cd "$(dirname "$0")" && pwd)
checkout=$(dirname "$here")
corpus=${1:-${PIXLORE_BENCH:-$HOME/pixlore-bench}/corpus}
cli=${2:-}
if [[ -z $cli ]]; then
    for candidate in build-rel2 build-rel build; do
        if [[ -x $checkout/$candidate/bin/pixlore-cli ]]; then
            cli=$checkout/$candidate/bin/pixlore-cli
            break
        fi
    done
fi

# --- tools -------------------------------------------------------------------------------
missing=()
need() { command -v "$1" >/dev/null 2>&1 || missing+=("$1 (apt-get install $2)"); }
need vipsthumbnail libvips-tools
need exiftool libimage-exiftool-perl
need sqlite3 sqlite3
need taskset util-linux
need find findutils
[[ -x /usr/bin/time ]] || missing+=("/usr/bin/time (apt-get install time)")
if [[ ${#missing[@]} -gt 0 ]]; then
    echo "bench_corpus: missing tools:" >&2
    printf '  %s\n' "${missing[@]}" >&2
    exit 2
fi
if [[ -z $cli || ! -x $cli ]]; then
    echo "bench_corpus: no pixlore-cli found; build one (Release):" >&2
    echo "  cmake -S $checkout -B $checkout/build-rel2 -G Ninja -DCMAKE_BUILD_TYPE=Release" \
         "-DPIXLORE_TESTS=OFF && cmake --build $checkout/build-rel2 --target pixlore-cli" >&2
    exit 2
fi
for part in photos-exif photos-noexif music tree; do
    if [[ ! -d $corpus/$part ]]; then
        echo "bench_corpus: $corpus/$part is missing; build the corpus with" \
             "/work/shared/bench/make-corpus.sh" >&2
        exit 2
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/bench-corpus.XXXXXX")
trap 'rm -rf "$work"' EXIT

# --- helpers -----------------------------------------------------------------------------
load1() { cut -d' ' -f1 /proc/loadavg; }

if [[ -n $wait_load ]]; then
    for _ in $(seq 120); do
        awk -v l="$(load1)" -v w="$wait_load" 'BEGIN { exit !(l <= w) }' && break
        sleep 5
    done
fi

# time_it NAME COMMAND...: runs the command under GNU time; appends "NAME wall cpu rss_kb".
time_it() {
    local name=$1
    shift
    /usr/bin/time -o "$work/time.out" -f '%e %U %S %M' "$@" >"$work/$name.stdout" 2>"$work/$name.stderr" || {
        echo "bench_corpus: $name failed:" >&2
        tail -5 "$work/$name.stderr" >&2
        exit 1
    }
    read -r wall user sys rss <"$work/time.out"
    echo "$name $wall $(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }') $rss" \
        >>"$work/results"
}

# The median of one column (2 wall, 3 cpu, 4 rss) of NAME's runs.
median() {
    awk -v n="$1" -v c="$2" '$1 == n { print $c }' "$work/results" | sort -g |
        awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.2f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

pixlore_add() { # HOME_DIR PATH [taskset CPU]
    local home=$1 path=$2
    rm -rf "$home"
    mkdir -p "$home"
    "$cli" --home "$home" add "$path" --category Bench
}

alternative() {
    local out=$1
    rm -rf "$out"
    mkdir -p "$out/previews" "$out/thumbnails"
    (
        # pictures: thumbnails of the pictures without a preview, the previews of the others
        start=$(date +%s.%N)
        xargs -a "$work/noexif.list" -d '\n' vipsthumbnail --size 160 -o "$out/thumbnails/%s.jpg"
        exiftool -q -q -b -ThumbnailImage -w "$out/previews/%f.jpg" -r "$corpus/photos-exif"
        sqlite3 "$out/pictures.db" \
            "CREATE TABLE thumbnails(name TEXT, jpeg BLOB);
             INSERT INTO thumbnails SELECT name, data FROM fsdir('$out/thumbnails');
             INSERT INTO thumbnails SELECT name, data FROM fsdir('$out/previews');"
        echo "chain_pictures $(date +%s.%N) $start" >>"$work/chains"
    ) &
    local pictures=$!
    (
        # records: every file's name, size and date, and the texts of pictures and songs
        start=$(date +%s.%N)
        find "$corpus" -printf '%s\t%T@\t%p\n' >"$out/files.tsv"
        exiftool -q -q -fast2 -csv -r -ext jpg -ext jpeg -ext tif -ext tiff -ext gif \
            -ext mp3 -ext wma -FileName -Make -Model -DateTimeOriginal -ImageSize \
            -ExposureTime -FNumber -ISO -Flash -Title -Artist -Album -Year -Genre -Comment \
            -AudioBitrate -SampleRate -Duration \
            "$corpus/photos-exif" "$corpus/photos-noexif" "$corpus/music" >"$out/texts.csv"
        sqlite3 "$out/records.db" \
            "CREATE TABLE files(size INTEGER, modified REAL, path TEXT);" \
            ".mode tabs" ".import '$out/files.tsv' files" ".mode csv" \
            ".import '$out/texts.csv' texts"
        echo "chain_records $(date +%s.%N) $start" >>"$work/chains"
    ) &
    local records=$!
    wait $pictures
    wait $records
}
export -f alternative pixlore_add
export cli corpus work

vips_halves() { # two vipsthumbnail processes, each over half of the files
    local out=$1
    rm -rf "$out"
    mkdir -p "$out"
    xargs -a "$work/noexif.half0" -d '\n' vipsthumbnail --size 160 -o "$out/%s.jpg" &
    local first=$!
    xargs -a "$work/noexif.half1" -d '\n' vipsthumbnail --size 160 -o "$out/%s.jpg"
    wait $first
}
vips_one() {
    local out=$1
    rm -rf "$out"
    mkdir -p "$out"
    xargs -a "$work/noexif.list" -d '\n' vipsthumbnail --size 160 -o "$out/%s.jpg"
}
export -f vips_halves vips_one

# --- the runs ----------------------------------------------------------------------------
find "$corpus/photos-noexif" -type f | sort >"$work/noexif.list"
awk 'NR % 2' "$work/noexif.list" >"$work/noexif.half0"
awk '!(NR % 2)' "$work/noexif.list" >"$work/noexif.half1"
cpus=$(nproc)
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

echo "corpus:      $corpus ($(find "$corpus" -type f | wc -l) files)"
echo "pixlore-cli: $cli"
echo "machine:     $cpus CPUs, load $load_before; $runs runs per figure, medians"
echo "warming the page cache ..."
find "$corpus" -type f -print0 | xargs -0 cat >/dev/null

for run in $(seq "$runs"); do
    echo "run $run of $runs ..."
    # Alternate the order so that neither side always runs on a cooler machine.
    if ((run % 2)); then
        time_it pixlore bash -c 'pixlore_add "$work/home" "$corpus"'
        time_it alternative bash -c 'alternative "$work/alt"'
    else
        time_it alternative bash -c 'alternative "$work/alt"'
        time_it pixlore bash -c 'pixlore_add "$work/home" "$corpus"'
    fi
    time_it pixlore_noexif bash -c 'pixlore_add "$work/home-noexif" "$corpus/photos-noexif"'
    time_it vips_2p bash -c 'vips_halves "$work/vips2"'
    time_it pixlore_noexif_1cpu taskset -c 0 bash -c \
        'pixlore_add "$work/home-noexif" "$corpus/photos-noexif"'
    time_it vips_1p_1cpu taskset -c 0 bash -c 'vips_one "$work/vips1"'
done

# --- what was made -----------------------------------------------------------------------
stored_files=$(sqlite3 "$work/home/Data/Data.mdb" "SELECT COUNT(*) FROM Files")
stored_thumbs=$(sqlite3 "$work/home/Data/Data.mdb" "SELECT COUNT(*) FROM Thumbnails")
alt_entries=$(sqlite3 "$work/alt/records.db" "SELECT COUNT(*) FROM files")
alt_thumbs=$(sqlite3 "$work/alt/pictures.db" \
    "SELECT COUNT(*) FROM thumbnails WHERE name LIKE '%.jpg'")
tail -1 "$work/pixlore.stdout" | sed 's/^/pixlore-cli: /'
echo "stored:      pixlore $stored_files file rows, $stored_thumbs thumbnails;" \
    "alternative $alt_entries listed entries, $alt_thumbs thumbnails," \
    "$(($(wc -l <"$work/alt/texts.csv") - 1)) text rows"

# --- figures -----------------------------------------------------------------------------
printf '\n%-26s %9s %9s %10s\n' "" "wall s" "CPU s" "peak MB"
for name in pixlore alternative pixlore_noexif vips_2p pixlore_noexif_1cpu vips_1p_1cpu; do
    printf '%-26s %9s %9s %10s\n' "$name" "$(median $name 2)" "$(median $name 3)" \
        "$(awk -v k="$(median $name 4)" 'BEGIN { printf "%.0f", k / 1024 }')"
done
awk '{ printf "%s %.2f\n", $1, $2 - $3 }' "$work/chains" >>"$work/results"
for name in chain_pictures chain_records; do
    printf '  %-24s %9s\n' "$name" "$(median $name 2)"
done
echo "load average before: $load_before   after: $(cut -d' ' -f1-3 /proc/loadavg)"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() { awk -v r="$1" -v g="$2" 'BEGIN { print (r <= g ? "met" : "NOT met") }'; }
whole=$(ratio "$(median pixlore 2)" "$(median alternative 2)")
thumbs2=$(ratio "$(median pixlore_noexif 2)" "$(median vips_2p 2)")
thumbs1=$(ratio "$(median pixlore_noexif_1cpu 2)" "$(median vips_1p_1cpu 2)")
peak=$(awk -v k="$(median pixlore 4)" 'BEGIN { printf "%.0f", k / 1024 }')
echo
printf 'whole corpus, pixlore / alternative (two chains):      %s  (goal <= 0.60: %s)\n' \
    "$whole" "$(verdict "$whole" 0.6)"
printf 'photos-noexif, pixlore / vipsthumbnail, 2 processes:   %s  (goal <= 1.00: %s)\n' \
    "$thumbs2" "$(verdict "$thumbs2" 1.0)"
printf 'photos-noexif, pixlore / vipsthumbnail, 1 CPU:         %s  (goal <= 1.00: %s)\n' \
    "$thumbs1" "$(verdict "$thumbs1" 1.0)"
printf 'peak memory of the whole corpus:                       %s MB  (goal < 200: %s)\n' \
    "$peak" "$(awk -v p="$peak" 'BEGIN { print (p < 200 ? "met" : "NOT met") }')"
