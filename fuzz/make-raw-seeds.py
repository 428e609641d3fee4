#!/usr/bin/env python3
"""make-raw-seeds.py: remakes the seeds of fuzz_image_raw under fuzz/corpus/fuzz_image_raw/.

Small camera raw files of each structure the raw readers meet, a few KB each: TIFF-structured
ones (a CR2's extended header, a NEF's sub-directories, the Olympus and Panasonic numbers, a
DNG's new-style JPEG strip), a RAF (header, JPEG preview with its EXIF, the sensor header)
and a CR3 (ISO base media boxes, the TIFF metadata boxes, thumbnail and preview). Their
pictures are tiny JPEGs that ImageMagick writes."""
import os
import struct
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "fuzz_image_raw")


def jpeg(width, height):
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "p.jpg")
        subprocess.run(["convert", "-size", f"{width}x{height}", "gradient:red-blue",
                        "-strip", "-quality", "50", path], check=True)
        with open(path, "rb") as f:
            return f.read()


class Tiff:
    """A TIFF structure: directories of (tag, type, count, value bytes or tail offset)."""

    def __init__(self, big=False, magic=42, extra=b""):
        self.o = ">" if big else "<"
        self.big, self.magic, self.extra = big, magic, extra
        self.dirs = []
        self.tail = b""

    def directory(self):
        self.dirs.append([])
        return len(self.dirs) - 1

    def add(self, d, tag, typ, count, value):
        self.dirs[d].append((tag, typ, count, value))

    def long(self, d, tag, v):
        self.add(d, tag, 4, 1, struct.pack(self.o + "I", v))

    def short(self, d, tag, v):
        self.add(d, tag, 3, 1, struct.pack(self.o + "H", v))

    def ascii(self, d, tag, text):
        b = text.encode() + b"\0"
        self.add(d, tag, 2, len(b), b)

    def build(self, links, tail_refs):
        """links: {(d, tag): directory}; tail_refs: {(d, tag): tail offset}."""
        start = 8 + len(self.extra)
        sizes = [2 + 12 * len(d) + 4 + sum(len(v) + len(v) % 2 for *_, v in d if len(v) > 4)
                 for d in self.dirs]
        offsets = [start + sum(sizes[:i]) for i in range(len(sizes))]
        tail_at = start + sum(sizes)
        out = (b"MM" if self.big else b"II") + struct.pack(self.o + "HI", self.magic, start)
        out += self.extra
        for i, d in enumerate(self.dirs):
            values = b""
            value_at = offsets[i] + 2 + 12 * len(d) + 4
            out += struct.pack(self.o + "H", len(d))
            for tag, typ, count, value in sorted(d):
                out += struct.pack(self.o + "HHI", tag, typ, count)
                if (i, tag) in links:
                    out += struct.pack(self.o + "I", offsets[links[(i, tag)]])
                elif (i, tag) in tail_refs:
                    out += struct.pack(self.o + "I", tail_at + tail_refs[(i, tag)])
                elif len(value) <= 4:
                    out += value.ljust(4, b"\0")
                else:
                    out += struct.pack(self.o + "I", value_at + len(values))
                    values += value + b"\0" * (len(value) % 2)
            nxt = links.get((i, "next"))
            out += struct.pack(self.o + "I", offsets[nxt] if nxt is not None else 0)
            out += values
        return out + self.tail


def tiff_raw(big, magic, extra, place, preview, small):
    t = Tiff(big, magic, extra)
    main, exif, nxt, sub = (t.directory() for _ in range(4))
    t.tail = preview + small
    links = {(main, 0x8769): exif, (main, 0x014A): sub, (main, "next"): nxt}
    refs = {}
    t.ascii(main, 0x010F, "CAMCO")
    t.ascii(main, 0x0110, "CAMCO R1")
    t.add(main, 0x014A, 4, 1, b"\0" * 4)
    t.add(main, 0x8769, 4, 1, b"\0" * 4)
    t.ascii(exif, 0x9003, "2024:07:14 10:22:33")
    t.long(exif, 0xA002, 64)
    t.long(exif, 0xA003, 48)
    t.add(nxt, 0x0201, 4, 1, b"\0" * 4)
    refs[(nxt, 0x0201)] = len(preview)
    t.long(nxt, 0x0202, len(small))
    if place == "strip":
        target = main if extra.startswith(b"CR") else sub
        t.short(target, 0x0103, 6 if target == main else 7)
        t.long(target, 0x0100, 64)
        t.long(target, 0x0101, 48)
        t.add(target, 0x0111, 4, 1, b"\0" * 4)
        refs[(target, 0x0111)] = 0
        t.long(target, 0x0117, len(preview))
    elif place == "panasonic":
        t.add(main, 0x002E, 7, len(preview), b"\0" * 4)
        refs[(main, 0x002E)] = 0
    else:
        t.add(sub, 0x0201, 4, 1, b"\0" * 4)
        refs[(sub, 0x0201)] = 0
        t.long(sub, 0x0202, len(preview))
    return t.build(links, refs)


def box(kind, body):
    return struct.pack(">I", 8 + len(body)) + kind + body


def uuid_box(uuid_hex, body):
    return box(b"uuid", bytes.fromhex(uuid_hex) + body)


def exif_tiff(make, model):
    t = Tiff()
    main, exif = t.directory(), t.directory()
    t.ascii(main, 0x010F, make)
    t.ascii(main, 0x0110, model)
    t.ascii(main, 0x0132, "2024:07:14 10:22:33")
    t.add(main, 0x8769, 4, 1, b"\0" * 4)
    t.ascii(exif, 0x9003, "2024:07:14 10:22:33")
    t.long(exif, 0xA002, 64)
    t.long(exif, 0xA003, 48)
    return t.build({(main, 0x8769): exif}, {})


def cr3(preview, small):
    meta = exif_tiff("Canon", "Canon EOS R5")
    cmt2 = exif_tiff("Canon", "Canon EOS R5")
    thmb = struct.pack(">BBHHHIHH", 0, 0, 0, 16, 12, len(small), 1, 0) + small
    canon = (box(b"CNCV", b"CanonCR3_001/00.10.00/00.00.00")
             + box(b"CCTP", struct.pack(">III", 0, 1, 3))
             + box(b"CTBO", struct.pack(">I", 1) + struct.pack(">IQQ", 1, 0, 0))
             + box(b"CMT1", meta) + box(b"CMT2", cmt2) + box(b"CMT3", b"II*\0\x08\0\0\0\0\0")
             + box(b"CMT4", b"II*\0\x08\0\0\0\0\0") + box(b"THMB", thmb))
    craw = (b"\0" * 6 + struct.pack(">H", 1) + b"\0" * 16 + struct.pack(">HH", 64, 48)
            + b"\0" * 50)
    stsd = box(b"stsd", struct.pack(">II", 0, 1) + box(b"CRAW", craw))
    trak = box(b"trak", box(b"tkhd", b"\0" * 84) + box(b"mdia", box(b"minf", box(
        b"stbl", stsd + box(b"stsz", struct.pack(">III", 0, 64, 1))
        + box(b"co64", struct.pack(">IIQ", 0, 1, 0))))))
    moov = box(b"moov", uuid_box("85c0b687820f11e08111f4ce462b6a48", canon) + trak)
    prvw = uuid_box("eaf42b5e1c984b88b9fbb7dc406e4d16", struct.pack(">Q", 1) + box(
        b"PRVW", struct.pack(">IHHHHI", 0, 1, 64, 48, 1, len(preview)) + preview))
    ftyp = box(b"ftyp", b"crx " + struct.pack(">I", 1) + b"crx isom")
    return ftyp + moov + prvw + box(b"mdat", b"\0" * 64)


def raf(preview):
    app1 = b"Exif\0\0" + exif_tiff("FUJIFILM", "X-T1")
    jpg = preview[:2] + b"\xff\xe1" + struct.pack(">H", len(app1) + 2) + app1 + preview[2:]
    head = b"FUJIFILMCCD-RAW 0201FF383501" + b"X-T1".ljust(32, b"\0") + b"0100" + b"\0" * 20
    cfa_header = struct.pack(">I", 2) + struct.pack(">HHHH", 0x100, 4, 48, 64) + \
        struct.pack(">HHHH", 0x121, 4, 48, 64)
    cfa = b"\0" * 256
    jpeg_at = 160
    cfa_header_at = jpeg_at + len(jpg)
    cfa_at = cfa_header_at + len(cfa_header)
    head += struct.pack(">IIIIII", jpeg_at, len(jpg), cfa_header_at, len(cfa_header), cfa_at,
                        len(cfa))
    head = head.ljust(jpeg_at, b"\0")
    return head + jpg + cfa_header + cfa


def main():
    os.makedirs(OUT, exist_ok=True)
    preview, small = jpeg(64, 48), jpeg(16, 12)
    seeds = {
        "canon.cr2": tiff_raw(False, 42, b"CR\x02\0\0\0\0\0", "strip", preview, small),
        "nikon.nef": tiff_raw(True, 42, b"", "sub", preview, small),
        "adobe.dng": tiff_raw(False, 42, b"", "strip", preview, small),
        "olympus.orf": tiff_raw(False, 0x4F52, b"", "sub", preview, small),
        "panasonic.rw2": tiff_raw(False, 0x55, b"\0" * 16, "panasonic", preview, small),
        "canon.cr3": cr3(preview, small),
        "fujifilm.raf": raf(preview),
    }
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
