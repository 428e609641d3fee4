#!/usr/bin/env bash
# run-fuzz.sh BUILD_DIR TARGET [SECONDS]: runs one fuzz target for a while (default 20 s).
# BUILD_DIR is the fuzz folder of a clang build configured with -DPIXLORE_FUZZ=ON, whose
# targets carry libFuzzer, AddressSanitizer and UBSan. The run starts from the target's
# committed seeds (fuzz/corpus/TARGET/) and every input that once found a fault
# (fuzz/regressions/TARGET/), so a fault that comes back fails it at once, and mutates them
# with the words of its formats (fuzz/dict/). New inputs go to a scratch folder, or to
# $FUZZ_NEW_INPUTS when set; a crashing input goes to fuzz/crashes/ and the exit status is
# the fuzzer's (non-zero).
# libFuzzer's per-input timeout counts wall time, not CPU time: on a loaded machine a slow
# input's run waits for a core, and a short timeout reports starvation as a hang. Every seed
# and every input kept so far replays in under a second unloaded, so 25 s still finds a real
# hang and not a busy machine. FUZZ_TIMEOUT sets another: a long run at nice 19 beside
# builds can wait more than 30 s for a core (inputs that replay in 0.07 s were reported as
# hangs), so give such a run 120.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
target="$2"
bin="$1/$target"; secs=${3:-20}
[ -x "$bin" ] || { echo "no fuzz binary $bin" >&2; exit 1; }
case "$target" in
    fuzz_asf) dicts=(asf) ;;
    fuzz_id3v1) dicts=(id3) ;;
    fuzz_image_jpeg) dicts=(jpeg tiff) ;;
    fuzz_image_tiff) dicts=(tiff) ;;
    fuzz_image_heif) dicts=(heif tiff) ;;
    fuzz_image_container) dicts=(container tiff) ;;
    fuzz_image_raw) dicts=(raw tiff) ;;
    fuzz_jpeg_dc | fuzz_thumbnail) dicts=(jpeg) ;;
    fuzz_music_tags) dicts=(id3 music) ;;
    fuzz_video_probe) dicts=(video) ;;
    *) echo "no dictionary named for $target" >&2; exit 1 ;;
esac
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
new="${FUZZ_NEW_INPUTS:-$work/new}"
mkdir -p "$new" "$here/crashes"
for dict in "${dicts[@]}"; do cat "$here/dict/$dict.dict"; done >"$work/dict"
seeds=()
for dir in "$here/corpus/$target" "$here/regressions/$target"; do
    [ -d "$dir" ] && seeds+=("$dir")
done
"$bin" -max_total_time="$secs" -timeout="${FUZZ_TIMEOUT:-25}" -rss_limit_mb=2048 -dict="$work/dict" \
    -print_final_stats=1 -artifact_prefix="$here/crashes/$target-" "$new" "${seeds[@]}"
