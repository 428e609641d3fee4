#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds Pixlore and starts it.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j2 --target pixlore pixlore-cli
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec ./build/bin/pixlore "$@"
else
    echo "No display found: showing the command-line front end instead." >&2
    exec ./build/bin/pixlore-cli --help
fi
