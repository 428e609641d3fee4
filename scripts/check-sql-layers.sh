#!/usr/bin/env bash
# Checks that no layer above the model writes SQL: the catalogue's statements live in the
# catalogue store of src/model and, below it, in src/app (the connection, the schema and its
# upgrade, the backup's checks).
#   scripts/check-sql-layers.sh [ROOT]    the source tree at ROOT (default: this one)
# Exit status 1 and the offending lines when a string literal above the model layer starts
# with a statement's keyword.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
above_model=(src/cataloguing src/search src/export src/ui src/cli)
keywords='SELECT|INSERT|UPDATE|DELETE|REPLACE|CREATE|DROP|ALTER|PRAGMA|WITH|BEGIN|COMMIT|ROLLBACK|SAVEPOINT|RELEASE|VACUUM|ATTACH|DETACH|EXPLAIN|ANALYZE|REINDEX'
# A literal's opening quote (not an escaped one), optional blanks, then the keyword as a word.
pattern="(^|[^\\\\])\"[[:space:]]*(${keywords})([^[:alnum:]_]|$)"
dirs=()
for dir in "${above_model[@]}"; do
    [ -e "$dir" ] && dirs+=("$dir")
done
if hits=$(grep -rnE --include='*.cpp' --include='*.h' "$pattern" "${dirs[@]}"); then
    echo "SQL above the model layer (move it into the catalogue store in src/model):" >&2
    echo "$hits" >&2
    exit 1
fi
