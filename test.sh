#!/usr/bin/env bash
# Sets up the machine, builds Pixlore and runs the whole test suite with ctest.
# PIXLORE_SANITIZE=1 builds the suite with ASan+UBSan in build-asan/.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen

# Every C++ file keeps the project's clang-format style (.clang-format).
./scripts/check-format.sh

build=build
flags=(-DCMAKE_BUILD_TYPE=Release)
if [ "${PIXLORE_SANITIZE:-0}" = 1 ]; then
    build=build-asan
    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIXLORE_SANITIZE=ON)
fi
# Configured first: it stops here when something the suite needs is missing (in CI, the
# camera samples; PIXLORE_TESTDATA_DIR names their folder).
if [ -n "${PIXLORE_TESTDATA_DIR:-}" ]; then
    flags+=(-DPIXLORE_TESTDATA_DIR="$PIXLORE_TESTDATA_DIR")
fi
cmake -S . -B "$build" -G Ninja "${flags[@]}" -DPIXLORE_FUZZ_SMOKE_DIR="$PWD/build-fuzz/fuzz" >/dev/null

# The fuzz targets need clang's libFuzzer; they get their own build, run briefly by ctest.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPIXLORE_FUZZ=ON >/dev/null
cmake --build build-fuzz -j2

cmake --build "$build" -j2
ctest --test-dir "$build" --output-on-failure -j2 --timeout 600

# The Debian package: its file list, its dependencies and the unpacked programs.
if [ "${PIXLORE_SANITIZE:-0}" != 1 ]; then
    ./scripts/check-package.sh "$build"
fi
