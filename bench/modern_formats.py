#!/usr/bin/env python3
"""Benchmark: AVIF, HEIC and JPEG XL output and camera RAW input, Tessaly against the reference
programs of the same codecs (avifenc and heif-enc over libaom and x265 through libheif, cjxl over
libjxl, LibRaw's dcraw_emu), one file per process through xargs -P as a user would script them.

20 photograph-like JPEGs of 3000 x 2000 (ImageMagick's plasma, fixed seeds, as bench.py makes
them) go to each type at comparable settings; the same pictures as 12-bit RGGB DNGs are developed
to PPM. Prints wall time, CPU time and total output size of each, and the ratio Tessaly / tool.
Goal: within 1.1 x the reference encoders' time (they share the codec), and ahead at all cores.
Run through bench/modern_formats.sh, which builds Tessaly and installs the tools.

Usage: modern_formats.py --tessaly PATH [--jobs N] [--files N] [--only avif,heic,jxl,raw]
"""
import argparse
import os
import shutil
import subprocess
import sys

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "image", "fixtures", "raw"))
import bench  # noqa: E402  (its timing and its photographs)
import make_dng  # noqa: E402  (the DNG layout the RAW tests use)

QUALITY = 60
# libheif's AV1 encoder turns a quality into libaom's constant-quality level this way; avifenc
# is given the same level, so both encode the same stream settings.
CQ_LEVEL = ((100 - QUALITY) * 63 + 50) // 100


def make_dngs(jpg_dir, out_dir, count):
    """Each photograph as a 12-bit RGGB mosaic in the RAW tests' DNG layout."""
    os.makedirs(out_dir, exist_ok=True)
    for name in sorted(os.listdir(jpg_dir))[:count]:
        target = os.path.join(out_dir, name.replace(".jpg", ".dng"))
        if os.path.exists(target):
            continue
        photo = Image.open(os.path.join(jpg_dir, name)).convert("RGB")
        w, h = photo.size
        red, green, blue = photo.split()
        # Masks of the mosaic's red (even row, even column) and blue (odd, odd) sites.
        def mask(row_even, row_odd):
            return Image.frombytes("L", (w, h), (row_even + row_odd) * (h // 2))
        even_r = bytes([255, 0]) * (w // 2)
        odd_b = bytes([0, 255]) * (w // 2)
        zeros = bytes(w)
        mosaic = Image.composite(red, green, mask(even_r, zeros))
        mosaic = Image.composite(blue, mosaic, mask(zeros, odd_b))
        data = mosaic.tobytes()
        low = data.translate(bytes((v << 4) & 0xFF for v in range(256)))
        high = data.translate(bytes(v >> 4 for v in range(256)))
        samples = bytearray(2 * len(data))
        samples[0::2], samples[1::2] = low, high
        make_dng.W, make_dng.H = w, h
        make_dng.mosaic = lambda: bytes(samples)
        t = make_dng.Tiff()
        strip = t.blob(make_dng.mosaic())
        t.set_first(t.directory(make_dng.raw_entries(t, strip, 1, True)))
        with open(target, "wb") as f:
            f.write(t.data)


def folder_size(path):
    return sum(os.path.getsize(os.path.join(path, n)) for n in os.listdir(path))


def fresh(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tessaly", required=True)
    ap.add_argument("--jobs", type=int, default=os.cpu_count())
    ap.add_argument("--files", type=int, default=20)
    ap.add_argument("--only", default="avif,heic,jxl,raw")
    ap.add_argument("--work", default=os.path.join(ROOT, "build", "bench-modern"))
    args = ap.parse_args()
    work = args.work
    jpg_dir, _ = bench.make_inputs(work, args.files, 0)
    inputs = sorted(os.path.join(jpg_dir, n) for n in os.listdir(jpg_dir))[:args.files]
    listing = os.path.join(work, "inputs.txt")
    with open(listing, "w") as f:
        f.write("\n".join(inputs) + "\n")
    dng_dir = os.path.join(work, "in", "dng")
    make_dngs(jpg_dir, dng_dir, args.files)
    dngs = sorted(os.path.join(dng_dir, n) for n in os.listdir(dng_dir))[:args.files]
    dng_listing = os.path.join(work, "dngs.txt")
    with open(dng_listing, "w") as f:
        f.write("\n".join(dngs) + "\n")

    tessaly, jobs = os.path.abspath(args.tessaly), args.jobs
    out = os.path.join(work, "out")
    # Each row: name, Tessaly's command, the reference's command (per file through xargs), and
    # the folder each writes into. {o} is the output folder.
    rows = {
        "avif": (f"{tessaly} -j {jobs} -y -t avif --quality {QUALITY} --avif-speed 6 -o {{o}} "
                 f"--files-from {listing}",
                 f"xargs -P {jobs} -I F sh -c 'avifenc -j 1 -s 6 -y 420 --min 0 --max 63 "
                 f"-a end-usage=q -a cq-level={CQ_LEVEL} F {{o}}/$(basename F .jpg).avif "
                 f">/dev/null' < {listing}", "avifenc"),
        "heic": (f"{tessaly} -j {jobs} -y -t heic --quality {QUALITY} --heic-speed 3 -o {{o}} "
                 f"--files-from {listing}",
                 f"xargs -P {jobs} -I F sh -c 'heif-enc -q {QUALITY} -p preset=slow "
                 f"-o {{o}}/$(basename F .jpg).heic F >/dev/null' < {listing}", "heif-enc"),
        "jxl": (f"{tessaly} -j {jobs} -y -t jxl --quality {QUALITY} --jxl-effort 7 -o {{o}} "
                f"--files-from {listing}",
                f"xargs -P {jobs} -I F sh -c 'cjxl -q {QUALITY} -e 7 --lossless_jpeg=0 "
                f"--num_threads=0 F {{o}}/$(basename F .jpg).jxl >/dev/null 2>&1' < {listing}",
                "cjxl"),
        "raw": (f"{tessaly} -j {jobs} -y -t ppm -o {{o}} --files-from {dng_listing}",
                f"xargs -P {jobs} -I F sh -c 'dcraw_emu -w -o 1 -Z {{o}}/$(basename F .dng).ppm F'"
                f" < {dng_listing}", "dcraw_emu"),
    }
    print(f"{len(inputs)} files of 3000 x 2000, {jobs} jobs; quality {QUALITY}")
    print(f"{'work':6} {'tool':10} {'wall s':>8} {'cpu s':>8} {'MB out':>8}  ratio")
    for name in args.only.split(","):
        ours, theirs, peer = rows[name]
        results = {}
        for tool, cmd in (("tessaly", ours), (peer, theirs)):
            target = fresh(os.path.join(out, f"{name}-{tool}"))
            wall, cpu, _, code = bench.sh(cmd.replace("{o}", target))
            written = len(os.listdir(target))
            if code != 0 or written != len(inputs):
                print(f"{name}: {tool} wrote {written} of {len(inputs)} files (exit {code})")
            results[tool] = (wall, cpu, folder_size(target) / 1e6)
        t, r = results["tessaly"], results[peer]
        print(f"{name:6} {'tessaly':10} {t[0]:8.2f} {t[1]:8.2f} {t[2]:8.2f}  {t[0] / r[0]:.2f}")
        print(f"{'':6} {peer:10} {r[0]:8.2f} {r[1]:8.2f} {r[2]:8.2f}")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
