#!/usr/bin/env bash
# Sets up the machine, builds Pixlore and runs the whole test suite with ctest.
# PIXLORE_SANITIZE=1 builds the suite with ASan+UBSan in build-asan/.
# PIXLORE_TSAN=1 builds the suites whose work crosses threads (scan, update, export, jobs)
# with ThreadSanitizer in build-tsan/ and runs only those.
# In CI (CI=true) warnings are errors (PIXLORE_WERROR), and clang-tidy checks the sources
# changed since its baseline was made (scripts/run-tidy.sh --changed). PIXLORE_TIDY=all checks
# every source of src/, PIXLORE_TIDY=changed only the changed ones, PIXLORE_TIDY=0 none.
# Each step says what it took.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen

timed() {
    local start=$SECONDS
    "$@"
    echo "test.sh: '$*' took $((SECONDS - start)) s" >&2
}

# Every C++ file keeps the project's clang-format style (.clang-format).
timed ./scripts/check-format.sh
# No layer above the model writes SQL.
timed ./scripts/check-sql-layers.sh
# The store's statements keep to what both catalogue engines run.
timed ./scripts/check-sql-dialect.sh

testdata=()
if [ -n "${PIXLORE_TESTDATA_DIR:-}" ]; then
    testdata=(-DPIXLORE_TESTDATA_DIR="$PIXLORE_TESTDATA_DIR")
fi

if [ "${PIXLORE_TSAN:-0}" = 1 ]; then
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIXLORE_TSAN=ON \
          -DPIXLORE_BENCH=OFF "${testdata[@]}" >/dev/null
    timed cmake --build build-tsan -j2 --target test_scan test_export test_ui pixlore-cli
    # Qt and the C library are not built for the sanitizer: it sees none of their own loads
    # and stores, nor the locks of Qt's mutexes, only the copies and frees they make through
    # the C library. Checking those alone (a thread pool's task freed by the thread that ran
    # it, a list grown under Qt's lock) gives reports about orderings it cannot see, so calls
    # from those libraries are left unchecked (ignore_noninstrumented_modules). Every access
    # of Pixlore's own code is checked, Qt's inline code in its headers included. What is left
    # is suppressed one by one in tsan.supp, each with its reason. The tests compare with
    # `find` and run pixlore-cli through QProcess, whose child shares the parent's memory until
    # it runs the program: the sanitizer takes the parent for a child of a fork and would stop
    # it at its next thread (die_after_fork=0 lets it go on).
    tsan=(halt_on_error=1 exitcode=66 second_deadlock_stack=1 ignore_noninstrumented_modules=1
          die_after_fork=0 "suppressions=$PWD/scripts/tsan.supp")
    export TSAN_OPTIONS="${tsan[*]}"
    timed build-tsan/tests/test_scan
    timed build-tsan/tests/test_export
    timed build-tsan/tests/test_ui --gtest_filter='ExportQuestionTest.*'
    exit 0
fi

build=build
flags=(-DCMAKE_BUILD_TYPE=Release)
if [ "${PIXLORE_SANITIZE:-0}" = 1 ]; then
    build=build-asan
    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIXLORE_SANITIZE=ON)
fi
# Configured first: it stops here when something the suite needs is missing (in CI, the
# camera samples; PIXLORE_TESTDATA_DIR names their folder).
cmake -S . -B "$build" -G Ninja "${flags[@]}" "${testdata[@]}" \
      -DPIXLORE_FUZZ_SMOKE_DIR="$PWD/build-fuzz/fuzz" >/dev/null

# The fuzz targets need clang's libFuzzer; they get their own build, run briefly by ctest.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPIXLORE_FUZZ=ON >/dev/null
timed cmake --build build-fuzz -j2

timed cmake --build "$build" -j2

# clang-tidy over src/, on the build's compile commands and generated files. Every file costs
# 4-10 s of CPU (the Qt headers), so CI checks what changed since the baseline was made.
tidy=${PIXLORE_TIDY:-}
if [ -z "$tidy" ]; then
    tidy=0
    [ "${CI:-}" = true ] && [ "${PIXLORE_SANITIZE:-0}" != 1 ] && tidy=changed
fi
case "$tidy" in
    0 | false) ;;
    changed) timed ./scripts/run-tidy.sh "$build" --changed ;;
    *) timed ./scripts/run-tidy.sh "$build" ;;
esac

timed ctest --test-dir "$build" --output-on-failure -j2 --timeout 600

# The Debian package: its file list, its dependencies and the unpacked programs.
if [ "${PIXLORE_SANITIZE:-0}" != 1 ]; then
    timed ./scripts/check-package.sh "$build"
fi
