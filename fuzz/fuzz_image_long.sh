#!/usr/bin/env bash
# fuzz_image_long.sh BUILD_DIR [SECONDS]: runs the image metadata fuzz targets one after the
# other, each for SECONDS (default 600), on their seeds. BUILD_DIR is the fuzz folder of a
# clang build configured with -DPIXLORE_FUZZ=ON. Crashing inputs land in fuzz/crashes/.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build="$1"; secs=${2:-600}
for target in fuzz_image_jpeg fuzz_image_tiff; do
    echo "== $target for ${secs}s" >&2
    "$here/run-fuzz.sh" "$build" "$target" "$secs"
done
