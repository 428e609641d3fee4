#!/usr/bin/env bash
# Builds the Debian package from a build folder and checks it: its file list, its
# dependencies, and that the unpacked programs run and find their help pages.
#   scripts/check-package.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls -t "$build"/pixlore_*.deb | head -n 1)
echo "Checking $deb"

fail() { echo "check-package: $*" >&2; exit 1; }

files=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|')
for wanted in \
    /usr/bin/pixlore /usr/bin/pixlore-cli \
    /usr/share/pixlore/help/index.html /usr/share/pixlore/help/command-line.html \
    /usr/share/pixlore/help/pixlore.css /usr/share/pixlore/Folder.jpg /usr/share/pixlore/Up.jpg \
    /usr/share/applications/org.pixlore.Pixlore.desktop \
    /usr/share/metainfo/org.pixlore.Pixlore.metainfo.xml \
    /usr/share/icons/hicolor/scalable/apps/org.pixlore.Pixlore.svg \
    /usr/share/icons/hicolor/48x48/apps/org.pixlore.Pixlore.png \
    /usr/share/man/man1/pixlore.1.gz /usr/share/man/man1/pixlore-cli.1.gz \
    /usr/share/bash-completion/completions/pixlore-cli /usr/share/doc/pixlore/copyright; do
    grep -qxF "$wanted" <<<"$files" || fail "$wanted is missing"
done
# The media module, the programs' private library, loaded when a file first needs it.
module=$(grep -E '^/usr/lib/(.+/)?pixlore/libpixlore-media\.so$' <<<"$files" || true)
[ -n "$module" ] || fail "the media module is missing"
# Only the programs, their module and their data: no tests, benchmarks, other libraries or
# headers.
unexpected=$(grep -v -e '/$' -e '^/usr/bin/pixlore$' -e '^/usr/bin/pixlore-cli$' \
    -e "^$module\$" \
    -e '^/usr/share/pixlore/' -e '^/usr/share/applications/' -e '^/usr/share/metainfo/' \
    -e '^/usr/share/icons/hicolor/' -e '^/usr/share/man/man1/' \
    -e '^/usr/share/bash-completion/completions/' -e '^/usr/share/doc/pixlore/copyright$' \
    <<<"$files" || true)
[ -z "$unexpected" ] || fail "unexpected files: $unexpected"

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6core6 libqt6widgets6 libsqlite3-0 libturbojpeg0 libraw libtag1v5 libavformat \
    libxxhash0 libqt6sql6-psql; do
    grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg -x "$deb" "$unpacked"
"$unpacked/usr/bin/pixlore-cli" --version
"$unpacked/usr/bin/pixlore" --version
out=$("$unpacked/usr/bin/pixlore-cli" --home "$unpacked/home" init)
grep -qxF "Help: $unpacked/usr/share/pixlore/help/index.html" <<<"$out" ||
    fail "the unpacked pixlore-cli does not find its help: $out"
# A HEIF photo is read through the module: its camera comes out, and nothing is logged.
heic=$(cd "$(dirname "$0")/.." && pwd)/fuzz/corpus/fuzz_image_heif/exif-xmp-thumbnail.heic
out=$("$unpacked/usr/bin/pixlore-cli" --home "$unpacked/home" info "$heic")
grep -qxF "    Camera Model: Z10" <<<"$out" && ! grep -q "^Logged:" <<<"$out" ||
    fail "the unpacked pixlore-cli does not read a HEIF photo through its module: $out"
for page in pixlore pixlore-cli; do
    gzip -t "$unpacked/usr/share/man/man1/$page.1.gz" || fail "$page.1.gz is not a gzip file"
    zgrep -q "^\.TH" "$unpacked/usr/share/man/man1/$page.1.gz" ||
        fail "$page.1.gz holds no manual page"
done
echo "Package $(basename "$deb") is complete"
