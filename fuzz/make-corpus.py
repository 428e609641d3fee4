#!/usr/bin/env python3
"""make-corpus.py TESTDATA_DIR: remakes the small seed files under fuzz/corpus/.

The JPEG seeds keep a file's segments up to its first scan (EXIF, IPTC, tables, frame),
a few bytes of scan data and the end-of-image marker, so that each is a few KB at most and
the fuzzer mutates headers rather than picture data. The decoder seeds are tiny pictures in
every sampling and coding ImageMagick writes, and single segments after a start of image.
TESTDATA_DIR holds camera/ (the samples)."""
import glob
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
MAX_SEED = 8 * 1024
SCAN_BYTES = 64


def jpeg_head(data):
    """The segments before the first scan, SCAN_BYTES of scan data and EOI; None if none."""
    if data[:2] != b"\xff\xd8":
        return None
    pos = 2
    while pos + 4 <= len(data):
        if data[pos] != 0xFF:
            return None
        marker = data[pos + 1]
        length = int.from_bytes(data[pos + 2:pos + 4], "big")
        end = pos + 2 + length
        if marker == 0xDA:
            return data[:end + SCAN_BYTES] + b"\xff\xd9"
        pos = end
    return None


def segments(data):
    """The segments of a JPEG stream before its first scan, each with its marker."""
    pos = 2
    while pos + 4 <= len(data) and data[pos] == 0xFF:
        length = int.from_bytes(data[pos + 2:pos + 4], "big")
        yield data[pos:pos + 2 + length]
        if data[pos + 1] == 0xDA:
            return
        pos += 2 + length


def single_segments(jpeg):
    """A start of image followed by one segment alone, for each kind the stream has, plus a
    restart interval and an Adobe segment: tiny inputs that reach each header parser. Each
    also comes cut right after its length, where a parser that trusts the length reads on."""
    kinds = {}
    for segment in segments(jpeg):
        kinds.setdefault(segment[1], segment)
    kinds[0xDD] = b"\xff\xdd\x00\x04\x00\x08"
    kinds[0xEE] = b"\xff\xee\x00\x0eAdobe\x00\x64\x00\x00\x00\x00\x01"
    for marker, segment in sorted(kinds.items()):
        yield "segment_%02x.jpg" % marker, b"\xff\xd8" + segment
        yield "segment_%02x_cut.jpg" % marker, b"\xff\xd8" + segment[:4]


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def camera_heads(testdata):
    for path in sorted(glob.glob(os.path.join(testdata, "camera", "jpg", "**", "*.jp*g"),
                                 recursive=True)):
        with open(path, "rb") as f:
            head = jpeg_head(f.read())
        if head and len(head) <= MAX_SEED:
            name = os.path.relpath(path, os.path.join(testdata, "camera", "jpg"))
            yield name.replace(os.sep, "_").replace(" ", "_"), head


# ImageMagick options of the decoder seeds: samplings, grey, CMYK, progressive.
PICTURES = {
    "420.jpg": ["-sampling-factor", "2x2"],
    "422.jpg": ["-sampling-factor", "2x1"],
    "444.jpg": ["-sampling-factor", "1x1"],
    "411.jpg": ["-sampling-factor", "4x1"],
    "311.jpg": ["-sampling-factor", "3x1"],
    "chroma22_luma11.jpg": ["-sampling-factor", "1x1,2x2,2x2"],
    "grey.jpg": ["-colorspace", "Gray"],
    "cmyk.jpg": ["-colorspace", "CMYK"],
    "progressive.jpg": ["-interlace", "JPEG", "-sampling-factor", "2x2"],
    "progressive_444.jpg": ["-interlace", "JPEG", "-sampling-factor", "1x1"],
    "q100.jpg": ["-quality", "100"],
}


def decoder_seeds():
    with tempfile.TemporaryDirectory() as work:
        for name, options in PICTURES.items():
            out = os.path.join(work, name)
            subprocess.run(["convert-im6.q16", "-size", "37x29", "-seed", "7", "plasma:fractal",
                            "-strip", *options, out], check=True)
            with open(out, "rb") as f:
                yield name, f.read()


# The container seeds: a 16 x 12 photo with EXIF and XMP as PNG, WebP and JPEG XL (the JPEG
# recompressed, its EXIF and XMP boxes Brotli-compressed).
CONTAINER_STEPS = [
    ["convert-im6.q16", "-size", "16x12", "gradient:red-blue", "photo.jpg"],
    ["exiftool", "-q", "-overwrite_original", "-Make=CAMCO", "-Model=CAMCO Z10",
     "-DateTimeOriginal=2024:07:14 10:22:33", "-XMP-xmp:Rating=4", "-XMP-dc:Subject=Paris",
     "photo.jpg"],
    ["convert-im6.q16", "photo.jpg", "photo.png"],
    ["cwebp", "-quiet", "photo.jpg", "-o", "photo.webp"],
    ["exiftool", "-q", "-overwrite_original", "-tagsfromfile", "photo.jpg", "-all:all",
     "photo.png", "photo.webp"],
    ["cjxl", "--quiet", "photo.jpg", "photo.jxl"],
]
CONTAINER_SEEDS = {"photo.png": "exif-xmp.png", "photo.webp": "exif-xmp.webp",
                   "photo.jxl": "exif-xmp-brotli-boxes.jxl"}


def container_seeds():
    with tempfile.TemporaryDirectory() as work:
        for step in CONTAINER_STEPS:
            subprocess.run(step, cwd=work, check=True)
        for made, name in CONTAINER_SEEDS.items():
            with open(os.path.join(work, made), "rb") as f:
                yield name, f.read()


def main():
    testdata = sys.argv[1]
    heads = list(camera_heads(testdata))
    pictures = list(decoder_seeds())
    for target in ("fuzz_image_jpeg", "fuzz_jpeg_dc", "fuzz_thumbnail", "fuzz_asf",
                   "fuzz_id3v1", "fuzz_image_container"):
        shutil.rmtree(os.path.join(HERE, "corpus", target), ignore_errors=True)
    for name, head in heads:
        write("fuzz_image_jpeg", name, head)
    for target in ("fuzz_jpeg_dc", "fuzz_thumbnail"):
        for name, data in pictures:
            write(target, name, data)
        for name, data in single_segments(dict(pictures)["420.jpg"]):
            write(target, name, data)
        for name, head in heads[::4]:
            write(target, "camera_" + name, head)
    for name, data in container_seeds():
        write("fuzz_image_container", name, data)
    seeds = os.path.join(ROOT, "tests", "data", "media", "seeds")
    for pattern, target in (("*.wma", "fuzz_asf"), ("*.mp3", "fuzz_id3v1"),
                            ("*.jpg", "fuzz_jpeg_dc"), ("*.jpg", "fuzz_thumbnail")):
        for path in glob.glob(os.path.join(seeds, pattern)):
            with open(path, "rb") as f:
                write(target, "seed_" + os.path.basename(path), f.read())


if __name__ == "__main__":
    main()
