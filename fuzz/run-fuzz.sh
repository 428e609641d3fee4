#!/usr/bin/env bash
# run-fuzz.sh BUILD_DIR TARGET SECONDS: runs one fuzz target on its seed corpus for a while.
# The seeds are the files its fuzz/<target>.seeds list names (globs relative to the
# project root's parent); new inputs go to a scratch folder, crashes to fuzz/crashes/.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin="$1/$2"; secs=${3:-20}
[ -x "$bin" ] || { echo "no fuzz binary $bin" >&2; exit 1; }
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$here/crashes"
if [ -f "$here/$2.seeds" ]; then
    (cd "$here/.." && while read -r pattern; do
        [ -z "$pattern" ] && continue
        for f in $pattern; do [ -f "$f" ] && cp "$f" "$work/corpus/" || true; done
    done < "$here/$2.seeds")
fi
[ -d "$here/corpus/$2" ] && cp "$here/corpus/$2"/* "$work/corpus/" 2>/dev/null || true
exec "$bin" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 \
     -artifact_prefix="$here/crashes/$2-" "$work/corpus"
