#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Pixlore need.
# Idempotent: returns at once when everything is already there.
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build pkg-config ccache clang libclang-rt-14-dev clang-format clang-tidy
    qt6-base-dev qt6-image-formats-plugins qt6-svg-dev libgl-dev
    libsqlite3-dev libturbojpeg0-dev libjpeg62-turbo-dev libraw-dev libxxhash-dev
    libgtest-dev libgmock-dev
    adwaita-icon-theme shared-mime-info
    sqlite3 xvfb xauth xdotool imagemagick
    librsvg2-bin desktop-file-utils appstream groff-base
    # Music tags and video files; ffmpeg makes the music and video samples of the tests,
    # ffmpegthumbnailer is the media benchmark's alternative.
    libtag1-dev libavformat-dev libavcodec-dev libswscale-dev libavutil-dev ffmpeg
    ffmpegthumbnailer
    # Photo containers (HEIF, AVIF, JPEG XL) and the tools that make the photo samples of
    # the tests; heif-thumbnailer and libvips-tools are the photo benchmark's alternatives.
    libheif-dev libjxl-dev libheif-examples libavif-bin webp libjxl-tools libimage-exiftool-perl
    heif-thumbnailer libvips-tools
    # The catalogue on a PostgreSQL server: Qt's driver, the client library (a running
    # statement is cancelled through it), and the server the tests run a
    # throwaway cluster of (scripts/pg-test-server.sh).
    libqt6sql6-psql libpq-dev postgresql-15
    # xxhsum checks the files' full digests in the tests and is the digests benchmark's
    # alternative.
    xxhash
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
SUDO=""
if [ "$(id -u)" != 0 ]; then
    command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
    SUDO=sudo
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
