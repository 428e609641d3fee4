#!/usr/bin/env bash
# Checks that the catalogue's statements keep to the SQL both of its engines run: upserts as
# INSERT ... ON CONFLICT, new keys through RETURNING, table presence through the connection,
# keyword names in double quotes. What only the embedded engine knows (its pragmas, row ids,
# GLOB, attached files, its schema table, its last insert id, the program's name collation,
# JSON table functions) stays in the files that drive that engine alone, and the forms that
# differ between the engines are chosen in the dialect helper.
#   scripts/check-sql-dialect.sh [ROOT]    the source tree at ROOT (default: this one)
# Exit status 1 and the offending lines when a source file outside those names such a
# construct.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
# The embedded engine's own files: the connection, the backup, the name collation; and the
# dialect helper that picks each engine's form.
engine_only=(src/app/DataProvider.cpp src/app/DataProvider.h src/app/Backup.cpp
             src/app/NameOrder.cpp src/app/NameOrder.h src/app/SqlDialect.cpp
             src/app/SqlDialect.h)
# Inside a string literal: whole literals and other text, then an opening quote and the
# literal's characters so far (escapes taken whole).
in_literal='^([^"]|"([^"\\]|\\.)*")*"([^"\\]|\\.)*'
patterns=(
    "${in_literal}\\bINSERT[[:space:]]+OR[[:space:]]+[A-Z]+"
    "${in_literal}\\bREPLACE[[:space:]]+INTO\\b"
    "${in_literal}\\bPRAGMA\\b"
    "${in_literal}\\bpragma_[a-z_]+"
    "${in_literal}[^[:alnum:]_][Rr][Oo][Ww][Ii][Dd]\\b"
    "${in_literal}\\bGLOB\\b"
    "${in_literal}\\b(ATTACH|DETACH)\\b"
    "${in_literal}\\bVACUUM\\b"
    "${in_literal}\\bsqlite_(master|schema|sequence|temp_master)\\b"
    "${in_literal}\\bwal_checkpoint\\b"
    "${in_literal}\\bCOLLATE[[:space:]]+pixlore_name\\b"
    "${in_literal}\\bjson_[a-z_]+[[:space:]]*\\("
    # A bracketed column or table name ([Size]); usage texts' [PATH] and [options] are not.
    "${in_literal}\\[[A-Z][a-z][A-Za-z0-9_]*\\]"
    "\\blastInsertId[[:space:]]*\\("
    "\\bsqlite3_last_insert_rowid\\b"
)
[ -d src ] || { echo "no src folder under $(pwd)" >&2; exit 2; }
hits=""
for pattern in "${patterns[@]}"; do
    # A table's storage form (WITHOUT ROWID) belongs to the engine's schema text.
    found=$(grep -rnE --include='*.cpp' --include='*.h' "$pattern" src |
            grep -vE "^($(IFS='|'; echo "${engine_only[*]}")):" |
            grep -v 'WITHOUT ROWID' || true)
    [ -n "$found" ] && hits+="$found"$'\n'
done
if [ -n "$hits" ]; then
    echo "SQL only the embedded engine runs (use the portable form, or keep it in" >&2
    echo "${engine_only[*]}):" >&2
    printf '%s' "$hits" | sort -u >&2
    exit 1
fi
