#!/usr/bin/env python3
"""Benchmark: Tessaly against the converters users would pick instead, on the same work.

Makes its inputs deterministically, runs each workload with each tool several times, checks
that every output exists and opens, and prints the median wall time, CPU time and peak memory of
every tool with the ratio Tessaly / tool. Run through bench/run.sh, which installs the peers.
"""
import argparse
import math
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
ONE_THREAD = {"MAGICK_THREAD_LIMIT": "1", "OMP_NUM_THREADS": "1", "VIPS_CONCURRENCY": "1"}


def magick(name):
    """ImageMagick's own program: Debian installs it as NAME-im6.q16 behind an alternatives link;
    calling that name directly keeps any wrapper that shadows NAME on the PATH out of the timing."""
    for candidate in (f"/usr/bin/{name}-im6.q16", f"{name}-im6.q16", f"/usr/bin/{name}", name):
        found = shutil.which(candidate)
        if found:
            return found
    return name


CONVERT, MOGRIFY, MONTAGE, IDENTIFY = (magick(n) for n in ("convert", "mogrify", "montage", "identify"))


def sh(cmd, env=None, cwd=None):
    """Runs a shell command; returns (wall seconds, cpu seconds, peak kB, exit code)."""
    full_env = dict(os.environ)
    if env:
        full_env.update(env)
    start = time.monotonic()
    proc = subprocess.Popen(["bash", "-c", cmd], env=full_env, cwd=cwd,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.monotonic() - start
    err = proc.stderr.read().decode(errors="replace")
    proc.stderr.close()
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.stderr.write(f"command failed ({code}): {cmd}\n{err[-2000:]}\n")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss, code


def make_inputs(work, photos, drawings):
    """Photograph-like JPEGs (plasma fractal, fixed seeds, slight blur) and PNG drawings."""
    src = os.path.join(work, "in")
    jpg = os.path.join(src, "jpg")
    png = os.path.join(src, "png")
    os.makedirs(jpg, exist_ok=True)
    os.makedirs(png, exist_ok=True)
    for i in range(photos):
        out = os.path.join(jpg, f"photo{i:03d}.jpg")
        if not os.path.exists(out):
            subprocess.check_call([CONVERT, "-seed", str(1000 + i), "-size", "3000x2000",
                                   "plasma:fractal", "-blur", "0x1", "-quality", "90", out])
    for i in range(drawings):
        out = os.path.join(png, f"drawing{i:03d}.png")
        if not os.path.exists(out):
            subprocess.check_call([
                CONVERT, "-size", "800x600", "xc:white", "-fill", f"rgb({(i*37)%256},90,160)",
                "-draw", f"rectangle {20+i} 30 400 300", "-fill", "orange",
                "-draw", f"circle 500,{200+i} 600,300", "-stroke", "black", "-strokewidth", "3",
                "-draw", f"line 0,0 799,{599-i}", out])
    return jpg, png


def make_animation(work):
    """A 100-frame 480 × 270 animated GIF (delay 4): a still plasma background with a ball that
    crosses it and a bar that grows, as ImageMagick quantizes each frame."""
    out = os.path.join(work, "in", "anim", "anim.gif")
    if os.path.exists(out):
        return out
    frames = os.path.join(work, "in", "anim-frames")
    os.makedirs(frames, exist_ok=True)
    os.makedirs(os.path.dirname(out), exist_ok=True)
    background = os.path.join(frames, "background.png")
    subprocess.check_call([CONVERT, "-seed", "7", "-size", "480x270", "plasma:fractal",
                           "-blur", "0x2", background])
    names = []
    for i in range(100):
        name = os.path.join(frames, f"f{i:03d}.png")
        x, y = 20 + i * 4, 135 + int(80 * math.sin(i / 8.0))
        subprocess.check_call([CONVERT, background, "-fill", "rgb(230,40,40)",
                               "-draw", f"circle {x},{y} {x + 18},{y}", "-fill", "white",
                               "-draw", f"rectangle 10,250 {10 + i * 4},262", name])
        names.append(name)
    subprocess.check_call([CONVERT, "-delay", "4", *names, "-loop", "0", out])
    return out


def small_copies(work, jpg_dir, count, size="300x200"):
    """Smaller photographs for the join and animation workloads."""
    out = os.path.join(work, "in", f"small{count}")
    os.makedirs(out, exist_ok=True)
    names = sorted(os.listdir(jpg_dir))
    for i in range(count):
        target = os.path.join(out, f"s{i:03d}.jpg")
        if not os.path.exists(target):
            subprocess.check_call([CONVERT, os.path.join(jpg_dir, names[i % len(names)]),
                                   "-resize", size + "!", "-quality", "90", target])
    return out


def large_copies(work, jpg_dir, count, size="4000x3000"):
    """12-megapixel photographs for the thumbnail workload: the photographs enlarged once, then
    linked under further names up to `count` (the same bytes, read anew by every tool)."""
    out = os.path.join(work, "in", f"large{count}")
    os.makedirs(out, exist_ok=True)
    names = sorted(os.listdir(jpg_dir))
    for i in range(count):
        target = os.path.join(out, f"l{i:03d}.jpg")
        if os.path.exists(target):
            continue
        first = os.path.join(out, f"l{i % len(names):03d}.jpg")
        if i < len(names):
            subprocess.check_call([CONVERT, os.path.join(jpg_dir, names[i]), "-resize",
                                   size + "!", "-quality", "90", target])
        else:
            os.link(first, target)
    return out


def huge_pngs(work, jpg_dir, copies=6, side=16000):
    """W6's inputs: one photograph enlarged to side × side with fixed-seed noise on it (so that
    it compresses like a photograph, not like a smooth gradient), as a PNG; and `copies` links
    to it in a folder of their own."""
    out = os.path.join(work, "in", "huge")
    os.makedirs(os.path.join(out, "six"), exist_ok=True)
    one = os.path.join(out, "huge.png")
    if not os.path.exists(one):
        src = os.path.join(jpg_dir, sorted(os.listdir(jpg_dir))[0])
        tmp = [os.path.join(out, n) for n in ("big.v", "noise.v", "sum.v", "cast.v")]
        w, h = 3000, 2000
        subprocess.check_call(["vips", "resize", src, tmp[0], str(side / w), "--vscale", str(side / h)])
        subprocess.check_call(["vips", "gaussnoise", tmp[1], str(side), str(side), "--sigma", "6",
                               "--mean", "0", "--seed", "7"])
        subprocess.check_call(["vips", "add", tmp[0], tmp[1], tmp[2]])
        subprocess.check_call(["vips", "cast", tmp[2], tmp[3], "uchar"])
        subprocess.check_call(["vips", "copy", tmp[3], one])
        for t in tmp:
            os.remove(t)
    for i in range(copies):
        link = os.path.join(out, "six", f"huge{i}.png")
        if not os.path.exists(link):
            os.link(one, link)
    return one, os.path.join(out, "six")


def opens(path):
    return subprocess.call([IDENTIFY, path], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL) == 0


def check_outputs(folder, count, ext):
    files = [f for f in os.listdir(folder) if f.lower().endswith(ext)] if os.path.isdir(folder) else []
    if len(files) != count:
        return f"{len(files)} of {count} outputs"
    bad = [f for f in files if not opens(os.path.join(folder, f))]
    return f"{len(bad)} outputs do not open" if bad else ""


def workloads(tess, jpg, png, small100, small50, half_ppm, cores, large=None, huge=None,
              anim=None):
    """(workload, tool, command producing its outputs in {out}, (count, extension), one thread)."""
    rows = []
    n = len(os.listdir(jpg))
    d = len(os.listdir(png))
    par = f"-P {cores}"
    each_jpg = f'for f in "{jpg}"/*.jpg; do b=$(basename "$f" .jpg); '
    # W1: resize to 1500 × 1000, JPEG quality 75. Shrinking both sides with averaging on (the
    # default), Tessaly's Resize averages the covered source area whatever the kernel.
    w1_opts = "-t JPG --quality 75 --effect resize:mode=0,width=1500,height=1000"
    w1 = [
        ("tessaly", f'{tess} -j 1 -y -q {w1_opts} -o "{{out}}" "{jpg}"'),
        ("imagemagick", f'mkdir -p "{{out}}" && {each_jpg}{CONVERT} "$f" -resize 1500x1000! -quality 75 "{{out}}/$b.jpg"; done'),
        ("graphicsmagick", f'mkdir -p "{{out}}" && {each_jpg}gm convert "$f" -resize 1500x1000! -quality 75 "{{out}}/$b.jpg"; done'),
        ("vips", f'mkdir -p "{{out}}" && {each_jpg}vips resize "$f" "{{out}}/$b.jpg[Q=75]" 0.5; done'),
        ("vipsthumbnail", f'mkdir -p "{{out}}" && vipsthumbnail "{jpg}"/*.jpg -s 1500x1000! -o "{{out}}/%s.jpg[Q=75]"'),
        # Floors. "djpeg -scale 1/2 | cjpeg": the libraries' cheapest way to this size (the DCT
        # scaled decode reads a quarter of the coefficients' work). "djpeg + cjpeg": a full
        # decode of every input and an encode of a ready 1500 × 1000 picture, the codec work
        # a converter that resizes in pixels cannot avoid.
        ("floor djpeg -scale 1/2 | cjpeg", f'mkdir -p "{{out}}" && {each_jpg}djpeg -scale 1/2 "$f" | cjpeg -quality 75 > "{{out}}/$b.jpg"; done'),
        ("floor djpeg + cjpeg", f'mkdir -p "{{out}}" && {each_jpg}djpeg "$f" > /dev/null && cjpeg -quality 75 "{half_ppm}/$b.ppm" > "{{out}}/$b.jpg"; done'),
    ]
    w1_par = [
        ("tessaly -j", f'{tess} -j {cores} -y -q {w1_opts} -o "{{out}}" "{jpg}"'),
        ("mogrify", f'mkdir -p "{{out}}" && {MOGRIFY} -path "{{out}}" -resize 1500x1000! -quality 75 "{jpg}"/*.jpg'),
        ("vips xargs -P", f'mkdir -p "{{out}}" && ls "{jpg}"/*.jpg | xargs {par} -I{{}} sh -c \'vips resize "$1" "{{out}}/$(basename "$1" .jpg).jpg[Q=75]" 0.5\' sh {{}}'),
        ("floor djpeg -scale 1/2 | cjpeg -P", f'mkdir -p "{{out}}" && ls "{jpg}"/*.jpg | xargs {par} -I{{}} sh -c \'djpeg -scale 1/2 "$1" | cjpeg -quality 75 > "{{out}}/$(basename "$1")"\' sh {{}}'),
        ("floor djpeg + cjpeg -P", f'mkdir -p "{{out}}" && ls "{jpg}"/*.jpg | xargs {par} -I{{}} sh -c \'b=$(basename "$1" .jpg); djpeg "$1" > /dev/null && cjpeg -quality 75 "{half_ppm}/$b.ppm" > "{{out}}/$b.jpg"\' sh {{}}'),
    ]
    for tool, cmd in w1:
        rows.append(("W1 resize→JPG", tool, cmd, (n, ".jpg"), True))
    for tool, cmd in w1_par:
        rows.append(("W1 resize→JPG, all cores", tool, cmd, (n, ".jpg"), False))
    # W2: the same photographs to GIF (256 colours, error diffusion), PNG and TIF with LZW, each
    # tool at its default settings for the format otherwise.
    # GraphicsMagick dithers by default (-dither is a switch there, not a method).
    for label, ttype, ext, im_opts, gm_opts, vips_opts in [
        ("GIF", "GIF", ".gif", "-dither FloydSteinberg -colors 256", "-colors 256", ""),
        ("PNG", "PNG", ".png", "", "", ""),
        ("TIF LZW", "TIF --tif-compression lzw", ".tif", "-compress LZW", "-compress LZW", "[compression=lzw]"),
    ]:
        w = f"W2 JPG→{label}"
        rows.append((w, "tessaly", f'{tess} -j 1 -y -q -t {ttype} -o "{{out}}" "{jpg}"', (n, ext), True))
        rows.append((w, "imagemagick", f'mkdir -p "{{out}}" && {each_jpg}{CONVERT} "$f" {im_opts} "{{out}}/$b{ext}"; done', (n, ext), True))
        rows.append((w, "graphicsmagick", f'mkdir -p "{{out}}" && {each_jpg}gm convert "$f" {gm_opts} "{{out}}/$b{ext}"; done', (n, ext), True))
        rows.append((w, "vips", f'mkdir -p "{{out}}" && {each_jpg}vips copy "$f" "{{out}}/$b{ext}{vips_opts}"; done', (n, ext), True))
    each_png = f'for f in "{png}"/*.png; do b=$(basename "$f"); '
    w = "W2 PNG drawings→PNG"
    rows.append((w, "tessaly", f'{tess} -j 1 -y -q -t PNG -o "{{out}}" "{png}"', (d, ".png"), True))
    rows.append((w, "imagemagick", f'mkdir -p "{{out}}" && {each_png}{CONVERT} "$f" "{{out}}/$b"; done', (d, ".png"), True))
    rows.append((w, "graphicsmagick", f'mkdir -p "{{out}}" && {each_png}gm convert "$f" "{{out}}/$b"; done', (d, ".png"), True))
    rows.append((w, "vips", f'mkdir -p "{{out}}" && {each_png}vips copy "$f" "{{out}}/$b"; done', (d, ".png"), True))
    # W3: 100 images joined into one 10 × 10 grid (PNG), 50 images into one animated GIF.
    w = "W3 10×10 grid→PNG"
    rows.append((w, "tessaly", f'mkdir -p "{{out}}" && {tess} -j 1 -y -q --join horizontal --per-row 10 -o "{{out}}/grid.png" "{small100}"', (1, ".png"), True))
    rows.append((w, "imagemagick", f'mkdir -p "{{out}}" && {MONTAGE} "{small100}"/*.jpg -tile 10x10 -geometry +0+0 "{{out}}/grid.png"', (1, ".png"), True))
    rows.append((w, "graphicsmagick", f'mkdir -p "{{out}}" && gm montage "{small100}"/*.jpg -tile 10x10 -geometry +0+0 "{{out}}/grid.png"', (1, ".png"), True))
    rows.append((w, "vips", f'mkdir -p "{{out}}" && vips arrayjoin "$(ls "{small100}"/*.jpg | tr \'\\n\' \' \')" "{{out}}/grid.png" --across 10', (1, ".png"), True))
    w = "W3 50 frames→GIF"
    rows.append((w, "tessaly", f'mkdir -p "{{out}}" && {tess} -j 1 -y -q --join gif --gif-delay 10 -o "{{out}}/anim.gif" "{small50}"', (1, ".gif"), True))
    rows.append((w, "imagemagick", f'mkdir -p "{{out}}" && {CONVERT} -delay 10 "{small50}"/*.jpg -loop 0 "{{out}}/anim.gif"', (1, ".gif"), True))
    rows.append((w, "graphicsmagick", f'mkdir -p "{{out}}" && gm convert -delay 10 "{small50}"/*.jpg -loop 0 "{{out}}/anim.gif"', (1, ".gif"), True))
    # vips has no command-line way to make an animation from separate files (its GIF writer
    # takes the frames from one tall image's page height, which the command line cannot set).
    # W4: thumbnails of 12-megapixel photographs, fit inside 256 × 256, JPEG quality 75.
    # Tessaly decodes them at 1/4 scale (at least three times the target), vipsthumbnail
    # shrinks while decoding too; "djpeg -scale 1/8 | cjpeg" is the codec floor (a 500 × 375
    # picture, no resize at all).
    if large:
        m = len(os.listdir(large))
        w4_opts = "-t JPG --quality 75 --effect resize:mode=fit,width=256,height=256"
        each_large = f'for f in "{large}"/*.jpg; do b=$(basename "$f" .jpg); '
        w = "W4 12 MP→256 px thumbnails"
        rows.append((w, "tessaly", f'{tess} -j 1 -y -q {w4_opts} -o "{{out}}" "{large}"', (m, ".jpg"), True))
        rows.append((w, "tessaly --exact", f'{tess} -j 1 -y -q --exact {w4_opts} -o "{{out}}" "{large}"', (m, ".jpg"), True))
        rows.append((w, "vipsthumbnail", f'mkdir -p "{{out}}" && vipsthumbnail "{large}"/*.jpg -s 256 -o "{{out}}/%s.jpg[Q=75]"', (m, ".jpg"), True))
        rows.append((w, "floor djpeg -scale 1/8 | cjpeg", f'mkdir -p "{{out}}" && {each_large}djpeg -scale 1/8 "$f" | cjpeg -quality 75 > "{{out}}/$b.jpg"; done', (m, ".jpg"), True))
        w = "W4 12 MP→256 px thumbnails, all cores"
        rows.append((w, "tessaly -j", f'{tess} -j {cores} -y -q {w4_opts} -o "{{out}}" "{large}"', (m, ".jpg"), False))
        rows.append((w, "vipsthumbnail xargs -P", f'mkdir -p "{{out}}" && ls "{large}"/*.jpg | xargs {par} -n 10 vipsthumbnail -s 256 -o "{{out}}/%s.jpg[Q=75]"', (m, ".jpg"), False))
        rows.append((w, "floor djpeg -scale 1/8 | cjpeg -P", f'mkdir -p "{{out}}" && ls "{large}"/*.jpg | xargs {par} -I{{}} sh -c \'djpeg -scale 1/8 "$1" | cjpeg -quality 75 > "{{out}}/$(basename "$1")"\' sh {{}}', (m, ".jpg"), False))
    # W5: sharpen (unsharp mask, sigma 1, amount 1, no threshold) and blur (Gaussian, sigma 2)
    # of the 3000 × 2000 photographs, JPEG quality 75. Tessaly sharpens the grey level by
    # default and each channel with perchannel=1 (as ImageMagick's -unsharp does); vips sharpen
    # works on L* with its own curve (--sigma 1, the rest at its defaults). The blur is the
    # sampled Gaussian out to 4 sigma in float; ImageMagick's -blur is a separable one (its
    # -gaussian-blur, the same kernel in two dimensions, takes minutes for these 20 pictures and
    # is left out); vips gaussblur at its defaults cuts the
    # kernel where it falls below 0.2 of its peak and works in integers, so it is also run with
    # --min-ampl 0.0003 (out to 4 sigma) for the same work.
    w5 = [
        ("sharpen", [
            ("tessaly", f'{tess} -j 1 -y -q -t JPG --quality 75 --effect sharpen:radius=1 -o "{{out}}" "{jpg}"'),
            ("tessaly perchannel", f'{tess} -j 1 -y -q -t JPG --quality 75 --effect sharpen:radius=1,perchannel=1 -o "{{out}}" "{jpg}"'),
            ("imagemagick -unsharp", f'mkdir -p "{{out}}" && {each_jpg}{CONVERT} "$f" -unsharp 0x1+1+0 -quality 75 "{{out}}/$b.jpg"; done'),
            ("vips sharpen", f'mkdir -p "{{out}}" && {each_jpg}vips sharpen "$f" "{{out}}/$b.jpg[Q=75]" --sigma 1; done'),
        ], [
            ("tessaly -j", f'{tess} -j {cores} -y -q -t JPG --quality 75 --effect sharpen:radius=1 -o "{{out}}" "{jpg}"'),
            ("mogrify -unsharp", f'mkdir -p "{{out}}" && {MOGRIFY} -path "{{out}}" -unsharp 0x1+1+0 -quality 75 "{jpg}"/*.jpg'),
            ("vips sharpen xargs -P", f'mkdir -p "{{out}}" && ls "{jpg}"/*.jpg | xargs {par} -I{{}} sh -c \'vips sharpen "$1" "{{out}}/$(basename "$1" .jpg).jpg[Q=75]" --sigma 1\' sh {{}}'),
        ]),
        ("blur", [
            ("tessaly", f'{tess} -j 1 -y -q -t JPG --quality 75 --effect blur:radius=2 -o "{{out}}" "{jpg}"'),
            ("imagemagick -blur", f'mkdir -p "{{out}}" && {each_jpg}{CONVERT} "$f" -blur 0x2 -quality 75 "{{out}}/$b.jpg"; done'),
            ("vips gaussblur", f'mkdir -p "{{out}}" && {each_jpg}vips gaussblur "$f" "{{out}}/$b.jpg[Q=75]" 2; done'),
            ("vips gaussblur to 4 sigma", f'mkdir -p "{{out}}" && {each_jpg}vips gaussblur "$f" "{{out}}/$b.jpg[Q=75]" 2 --min-ampl 0.0003; done'),
        ], [
            ("tessaly -j", f'{tess} -j {cores} -y -q -t JPG --quality 75 --effect blur:radius=2 -o "{{out}}" "{jpg}"'),
            ("mogrify -blur", f'mkdir -p "{{out}}" && {MOGRIFY} -path "{{out}}" -blur 0x2 -quality 75 "{jpg}"/*.jpg'),
            ("vips gaussblur xargs -P", f'mkdir -p "{{out}}" && ls "{jpg}"/*.jpg | xargs {par} -I{{}} sh -c \'vips gaussblur "$1" "{{out}}/$(basename "$1" .jpg).jpg[Q=75]" 2\' sh {{}}'),
            ("vips gaussblur to 4 sigma xargs -P", f'mkdir -p "{{out}}" && ls "{jpg}"/*.jpg | xargs {par} -I{{}} sh -c \'vips gaussblur "$1" "{{out}}/$(basename "$1" .jpg).jpg[Q=75]" 2 --min-ampl 0.0003\' sh {{}}'),
        ]),
    ]
    for label, single_rows, all_rows in w5:
        for tool, cmd in single_rows:
            rows.append((f"W5 {label}→JPG", tool, cmd, (n, ".jpg"), True))
        for tool, cmd in all_rows:
            rows.append((f"W5 {label}→JPG, all cores", tool, cmd, (n, ".jpg"), False))
    # W6: a 16000 × 16000 PNG to a half-size JPEG (quality 75), alone and six of them with a
    # memory budget of 4 GiB on 8 jobs; vips streams the picture through in tiles.
    if huge:
        one, six = huge
        half = "-t JPG --quality 75 --effect resize:mode=percent,width=50,height=50"
        w = "W6 16000² PNG→half JPEG"
        rows.append((w, "tessaly", f'{tess} -j 1 -y -q {half} -o "{{out}}" "{one}"', (1, ".jpg"), True))
        rows.append((w, "vips resize", f'mkdir -p "{{out}}" && vips resize "{one}" "{{out}}/huge.jpg[Q=75]" 0.5', (1, ".jpg"), True))
        rows.append((w, "vips resize, all cores", f'mkdir -p "{{out}}" && vips resize "{one}" "{{out}}/huge.jpg[Q=75]" 0.5', (1, ".jpg"), False))
        w = "W6 six 16000² PNGs, --memory-limit 4G -j 8"
        rows.append((w, "tessaly -j 8", f'{tess} -j 8 --memory-limit 4G -y -q {half} -o "{{out}}" "{six}"', (6, ".jpg"), False))
        rows.append((w, "vips xargs -P 6", f'mkdir -p "{{out}}" && ls "{six}"/*.png | xargs -P 6 -I{{}} sh -c \'vips resize "$1" "{{out}}/$(basename "$1" .png).jpg[Q=75]" 0.5\' sh {{}}', (6, ".jpg"), False))
    # S: start-up, 200 starts one after the other: --version, and one 1 × 1 PNG to JPEG.
    dot = os.path.join(os.path.dirname(png), "dot.png")
    if not os.path.exists(dot):
        subprocess.check_call([CONVERT, "-size", "1x1", "xc:gray", dot])
    rows.append(("S 200 starts: --version", "tessaly", f'mkdir -p "{{out}}" && for i in $(seq 200); do {tess} --version > /dev/null; done', (0, ".none"), True))
    rows.append(("S 200 starts: --version", "vips", 'mkdir -p "{out}" && for i in $(seq 200); do vips --version > /dev/null; done', (0, ".none"), True))
    rows.append(("S 200 starts: --version", "imagemagick", f'mkdir -p "{{out}}" && for i in $(seq 200); do {CONVERT} -version > /dev/null; done', (0, ".none"), True))
    rows.append(("S 200 starts: 1 × 1 PNG→JPEG", "tessaly", f'mkdir -p "{{out}}" && for i in $(seq 200); do {tess} -j 1 -y -q -t JPG -o "{{out}}" "{dot}"; done', (1, ".jpg"), True))
    rows.append(("S 200 starts: 1 × 1 PNG→JPEG", "vips", f'mkdir -p "{{out}}" && for i in $(seq 200); do vips copy "{dot}" "{{out}}/dot.jpg"; done', (1, ".jpg"), True))
    # W7: one 100-frame 480 × 270 animated GIF resized to half, written as an animated GIF.
    if anim:
        w = "W7 animated GIF half→GIF"
        rows.append((w, "tessaly", f'{tess} -j 1 -y -q -t GIF --effect resize:mode=percent,width=50,height=50 -o "{{out}}" "{anim}"', (1, ".gif"), True))
        rows.append((w, "gifsicle --resize", f'mkdir -p "{{out}}" && gifsicle --resize 240x135 "{anim}" -o "{{out}}/anim.gif"', (1, ".gif"), True))
        rows.append((w, "imagemagick -coalesce", f'mkdir -p "{{out}}" && {CONVERT} "{anim}" -coalesce -resize 50% -layers optimize "{{out}}/anim.gif"', (1, ".gif"), True))
    return rows


def half_size_ppms(work, jpg_dir):
    """1500 × 1000 PPM copies of the photographs: the encode half of the W1 codec floor."""
    out = os.path.join(work, "in", "half_ppm")
    os.makedirs(out, exist_ok=True)
    for name in sorted(os.listdir(jpg_dir)):
        target = os.path.join(out, name[:-4] + ".ppm")
        if not os.path.exists(target):
            with open(target, "wb") as f:
                subprocess.check_call(["djpeg", "-scale", "1/2", os.path.join(jpg_dir, name)], stdout=f)
    return out


def slug(text):
    """A folder name from a workload and tool name: letters, digits and '-' only."""
    out = "".join(c if c.isascii() and c.isalnum() else "-" for c in text)
    while "--" in out:
        out = out.replace("--", "-")
    return out.strip("-")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--photos", type=int, default=20)
    ap.add_argument("--drawings", type=int, default=20)
    ap.add_argument("--thumbnails", type=int, default=200, help="12 MP inputs of W4")
    ap.add_argument("--work", default=os.path.join(ROOT, "build-bench"))
    ap.add_argument("--tessaly", default=os.path.join(ROOT, "build", "cli", "tessaly-batch"))
    ap.add_argument("--only", default="", help="run only workloads whose name contains this")
    ap.add_argument("--tool", default="", help="run only tools whose name contains this")
    args = ap.parse_args()
    cores = os.cpu_count() or 2
    tess = os.path.abspath(args.tessaly)
    os.makedirs(args.work, exist_ok=True)
    jpg, png = make_inputs(args.work, args.photos, args.drawings)
    small100 = small_copies(args.work, jpg, 100)
    small50 = small_copies(args.work, jpg, 50)
    half_ppm = half_size_ppms(args.work, jpg)
    large = large_copies(args.work, jpg, args.thumbnails) if (not args.only or args.only in "W4") else None
    huge = huge_pngs(args.work, jpg) if (not args.only or args.only in "W6") else None
    load_before = os.getloadavg()[0]
    anim = make_animation(args.work) if (not args.only or args.only in "W7") else None
    rows = [r for r in workloads(tess, jpg, png, small100, small50, half_ppm, cores, large, huge,
                                 anim)
            if (not args.only or args.only in r[0]) and (not args.tool or args.tool in r[1])]
    # The runs of one workload take turns between its tools (run 1 of every tool, then run 2,
    # ...), so a change in the machine's load during the benchmark touches all of them alike.
    state = {}  # (workload, tool) -> [samples, problem, sizes]
    groups = []
    for row in rows:
        if row[0] not in groups:
            groups.append(row[0])
    for group in groups:
        members = [r for r in rows if r[0] == group]
        for run in range(args.runs):
            for workload, tool, cmd, (count, ext), single in members:
                entry = state.setdefault((workload, tool), [[], "", 0])
                if entry[1]:
                    continue
                out = os.path.join(args.work, "out", slug(workload + "-" + tool))
                shutil.rmtree(out, ignore_errors=True)
                wall, cpu, rss, code = sh(cmd.replace("{out}", out), env=ONE_THREAD if single else None)
                if code != 0:
                    entry[1] = f"exit {code}"
                    continue
                if run == 0:
                    entry[1] = check_outputs(out, count, ext)
                    entry[2] = sum(os.path.getsize(os.path.join(out, f)) for f in os.listdir(out))
                    if entry[1]:
                        continue
                entry[0].append((wall, cpu, rss))
        for workload, tool, _, _, _ in members:
            samples, problem, sizes = state[(workload, tool)]
            sys.stderr.write(f"{workload:28} {tool:34} " +
                             (f"{statistics.median(x[0] for x in samples):7.2f} s\n" if samples and not problem
                              else f"failed: {problem}\n"))
    results = {}
    for workload, tool, _, _, _ in rows:
        samples, problem, sizes = state[(workload, tool)]
        if samples and not problem:
            results.setdefault(workload, []).append((
                tool, statistics.median(x[0] for x in samples), statistics.median(x[1] for x in samples),
                max(x[2] for x in samples) / 1024.0, sizes))
        else:
            results.setdefault(workload, []).append((tool, None, None, None, problem))
    cpu_name = ""
    try:
        with open("/proc/cpuinfo") as f:
            cpu_name = next((line.split(":", 1)[1].strip() for line in f if line.startswith("model name")), "")
    except OSError:
        pass
    mem_gb = os.sysconf("SC_PAGE_SIZE") * os.sysconf("SC_PHYS_PAGES") / 2**30
    print(f"\nMachine: {cpu_name or os.uname().machine}, {cores} cores, {mem_gb:.0f} GB, "
          f"{os.uname().sysname} {os.uname().release}; medians of {args.runs} runs "
          f"(peak memory: the largest of any one process); load average {load_before:.1f} "
          f"before, {os.getloadavg()[0]:.1f} after\n")
    print("| workload | tool | wall s | CPU s | peak MB | output MB | Tessaly / tool (wall) |")
    print("|---|---|---|---|---|---|---|")
    for workload, rows in results.items():
        tess_row = next((r for r in rows if r[0].startswith("tessaly") and r[1] is not None), None)
        for tool, wall, cpu, rss, extra in rows:
            if wall is None:
                print(f"| {workload} | {tool} | failed: {extra} | | | | |")
                continue
            ratio = f"{tess_row[1] / wall:.2f}" if tess_row and not tool.startswith("tessaly") and wall > 0 else ""
            tool = tool.replace("|", "\\|")
            print(f"| {workload} | {tool} | {wall:.2f} | {cpu:.2f} | {rss:.0f} | {extra / 1e6:.2f} | {ratio} |")


if __name__ == "__main__":
    main()
