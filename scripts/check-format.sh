#!/usr/bin/env bash
# Checks that C++ files are formatted with the project's clang-format (.clang-format):
#   scripts/check-format.sh              every tracked .cpp and .h file
#   scripts/check-format.sh FILE...      only these files
#   scripts/check-format.sh --changed    the files changed since main (run before landing)
#   scripts/check-format.sh --fix [...]  formats the files instead of checking them
# Exit status 1 and the files' names when any is not formatted.
set -euo pipefail
cd "$(dirname "$0")/.."
fix=0
if [ "${1:-}" = --fix ]; then
    fix=1
    shift
fi
files=()
if [ "${1:-}" = --changed ]; then
    mapfile -t files < <(git diff --name-only --diff-filter=AMR "$(git merge-base HEAD main)" -- '*.cpp' '*.h')
elif [ $# -gt 0 ]; then
    files=("$@")
elif git rev-parse --git-dir >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files '*.cpp' '*.h' ':!tests/data')
else
    mapfile -t files < <(find src tests bench fuzz scripts -name '*.cpp' -o -name '*.h' | sort)
fi
[ ${#files[@]} -gt 0 ] || exit 0
if [ $fix = 1 ]; then
    clang-format -i "${files[@]}"
    exit 0
fi
bad=()
for f in "${files[@]}"; do
    clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if [ ${#bad[@]} -gt 0 ]; then
    printf 'not formatted: %s\n' "${bad[@]}" >&2
    echo "format them with: scripts/check-format.sh --fix FILE..." >&2
    exit 1
fi
