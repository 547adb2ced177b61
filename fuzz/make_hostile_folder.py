#!/usr/bin/env python3
"""Writes a folder of hostile images to try tessaly-batch on, as a new user would hand it over.

    python3 fuzz/make_hostile_folder.py OUT [CORPUS]

From every file of the shared corpus (default ../shared/corpus beside the repository) it writes
the file as it is and damaged copies of it: cut in half, cut to its first bytes, with bits
flipped in its header, with a run of 0xFF bytes in its middle, and with another format's
extension. It adds empty and noise files of every extension, and headers that declare
60000 x 60000 pictures over a few hundred bytes. Every name is unique by its stem, so each
output of `tessaly-batch -o OUT2 OUT` can be matched to its input. The same seed gives the
same folder.
"""
import os
import random
import struct
import sys

LISTED = {".bmp", ".emf", ".gif", ".ico", ".j2k", ".jpg", ".jpe", ".jpeg", ".jp2", ".jpc",
          ".pcx", ".pgm", ".png", ".pnm", ".ppm", ".pgx", ".tga", ".ras", ".tif", ".tiff",
          ".wbmp", ".wmf"}


def extension(path, folder):
    ext = os.path.splitext(path)[1].lower()
    if ext in LISTED:
        return ext
    return {"jpeg": ".jpg", "tiff": ".tif"}.get(folder, "." + folder)


def bombs():
    data = b"\x33" * 600
    bmp = (b"BM" + struct.pack("<IHHI", 14 + 40 + 600, 0, 0, 54) +
           struct.pack("<IiiHHIIiiII", 40, 60000, 60000, 1, 24, 0, 0, 2835, 2835, 0, 0) + data)
    raw1 = (b"BM" + struct.pack("<IHHI", 14 + 40 + 8 + 4, 0, 0, 62) +
           struct.pack("<IiiHHIIiiII", 40, 60000, 60000, 1, 1, 0, 0, 0, 0, 2, 0) +
           bytes(8) + data[:4])
    tga = struct.pack("<BBBHHBHHHHBB", 0, 0, 3, 0, 0, 0, 0, 0, 60000, 60000, 8, 0) + data
    tga_rle = struct.pack("<BBBHHBHHHHBB", 0, 0, 11, 0, 0, 0, 0, 0, 60000, 60000, 8, 0) + \
        b"\xff\x22" * 300
    pcx = (struct.pack("<BBBBHHHHHH", 10, 5, 1, 8, 0, 0, 59999, 59999, 72, 72) + bytes(48) +
           b"\x00\x01" + struct.pack("<HH", 60000, 1) + bytes(58) + b"\xc1\x05" * 300)

    def mb(n):
        out = [n & 0x7F]
        n >>= 7
        while n:
            out.append(0x80 | (n & 0x7F))
            n >>= 7
        return bytes(reversed(out))

    wbmp = b"\0\0" + mb(60000) + mb(60000) + data
    ras = struct.pack(">IIIIIIII", 0x59A66A95, 60000, 60000, 8, 0, 2, 0, 0) + b"\x80\xff\x33" * 200
    gif = (b"GIF89a" + struct.pack("<HHBBB", 65535, 65535, 0x80, 0, 0) + b"\0\0\0\xff\xff\xff" +
           b"," + struct.pack("<HHHHB", 0, 0, 1, 1, 0) + b"\x02\x02\x44\x01\x00;")
    ico_bmp = struct.pack("<IiiHHIIiiII", 40, 60000, 120000, 1, 8, 0, 0, 0, 0, 0, 0) + \
        bytes(1024) + data
    ico = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 0, 0, 0, 0, 1, 8,
                                                      len(ico_bmp), 22) + ico_bmp
    def tiff(compression):
        entries = [(256, 4, 60000), (257, 4, 60000), (258, 3, 8), (259, 3, compression),
                   (262, 3, 1), (273, 4, 8 + 2 + 12 * 10 + 4), (277, 3, 1), (278, 4, 60000),
                   (279, 4, 1000), (284, 3, 1)]
        ifd = struct.pack("<H", len(entries))
        for tag, kind, value in entries:
            ifd += struct.pack("<HHIHH" if kind == 3 else "<HHII", tag, kind, 1,
                               *((value, 0) if kind == 3 else (value,)))
        return b"II*\0" + struct.pack("<I", 8) + ifd + b"\0\0\0\0" + b"\x33" * 1000

    return {
        "bomb-raw.tif": tiff(1), "bomb-lzw.tif": tiff(5), "bomb-deflate.tif": tiff(8),
        "bomb-raw.bmp": bmp, "bomb-raw1.bmp": raw1, "bomb-raw.tga": tga, "bomb-rle.tga": tga_rle,
        "bomb.pcx": pcx, "bomb.wbmp": wbmp, "bomb-rle.ras": ras, "bomb.gif": gif,
        "bomb.ico": ico, "bomb.pgm": b"P5\n60000 60000\n255\n" + data,
        "bomb.ppm": b"P6\n60000 60000\n255\n" + data, "bomb.pgx": b"PG ML + 8 60000 60000\n" + data,
    }


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    here = os.path.dirname(os.path.abspath(__file__))
    corpus = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "..", "..", "shared",
                                                                "corpus")
    os.makedirs(out, exist_ok=True)
    rng = random.Random(20240601)
    count = 0

    def write(name, data):
        nonlocal count
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
        count += 1

    for folder in sorted(os.listdir(corpus)):
        path = os.path.join(corpus, folder)
        if not os.path.isdir(path):
            continue
        for k, name in enumerate(sorted(os.listdir(path))):
            with open(os.path.join(path, name), "rb") as f:
                data = f.read()
            ext = extension(name, folder)
            stem = "%s-%03d" % (folder, k)
            write(stem + "-as-is" + ext, data)
            write(stem + "-half" + ext, data[:len(data) // 2])
            write(stem + "-head" + ext, data[:min(48, len(data) // 4)])
            flipped = bytearray(data)
            for _ in range(24):
                if flipped:
                    at = rng.randrange(min(len(flipped), 512))
                    flipped[at] ^= 1 << rng.randrange(8)
            write(stem + "-flipped" + ext, bytes(flipped))
            holed = bytearray(data)
            third = len(holed) // 3
            holed[third:third + 256] = b"\xff" * len(holed[third:third + 256])
            write(stem + "-holed" + ext, bytes(holed))
            write(stem + "-misnamed" + (".png" if ext == ".gif" else ".gif"), data)
    for ext in sorted(LISTED):
        write("empty" + ext.replace(".", "-") + ext, b"")
        write("noise" + ext.replace(".", "-") + ext, bytes(rng.randrange(256) for _ in range(4096)))
    for name, data in bombs().items():
        write(name, data)
    print("%d files in %s" % (count, out))


if __name__ == "__main__":
    main()
