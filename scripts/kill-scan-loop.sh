#!/usr/bin/env bash
# Kills pixlore-cli with SIGKILL at many random points of a scan and of a backup, and checks
# after each kill that the catalogue opens, passes its integrity check and still holds every
# volume finished before, and that after the next start no volume of the interrupted scan is
# listed unless that scan had finished (the suite runs the same tests with a handful of
# iterations).
#
#   scripts/kill-scan-loop.sh [ITERATIONS] [BUILD_DIR]
#
# ITERATIONS defaults to 200 per test; BUILD_DIR to build/. The build must hold test_backup
# (cmake --build BUILD_DIR --target test_backup). A failure prints the random seed, the
# iteration and the kill time, and the script exits non-zero.
set -euo pipefail
cd "$(dirname "$0")/.."
iterations="${1:-200}"
build="${2:-build}"
binary="$build/tests/test_backup"
if [ ! -x "$binary" ]; then
    echo "kill-scan-loop: $binary not found; build the test_backup target first" >&2
    exit 2
fi
export QT_QPA_PLATFORM=offscreen
export PIXLORE_KILL_ITERATIONS="$iterations"
exec "$binary" --gtest_filter='Kill.*'
