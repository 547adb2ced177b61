#!/usr/bin/env python3
"""Benchmark: Tessaly against the converters users would pick instead, on the same work.

Makes its inputs deterministically, runs each workload with each tool several times, checks
that every output exists and opens, and prints the median wall time, CPU time and peak memory of
every tool with the ratio Tessaly / tool. Run through bench/run.sh, which installs the peers.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
ONE_THREAD = {"MAGICK_THREAD_LIMIT": "1", "OMP_NUM_THREADS": "1", "VIPS_CONCURRENCY": "1"}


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
            subprocess.check_call(["convert", "-seed", str(1000 + i), "-size", "3000x2000",
                                   "plasma:fractal", "-blur", "0x1", "-quality", "90", out])
    for i in range(drawings):
        out = os.path.join(png, f"drawing{i:03d}.png")
        if not os.path.exists(out):
            subprocess.check_call([
                "convert", "-size", "800x600", "xc:white", "-fill", f"rgb({(i*37)%256},90,160)",
                "-draw", f"rectangle {20+i} 30 400 300", "-fill", "orange",
                "-draw", f"circle 500,{200+i} 600,300", "-stroke", "black", "-strokewidth", "3",
                "-draw", f"line 0,0 799,{599-i}", out])
    return jpg, png


def small_copies(work, jpg_dir, count, size="300x200"):
    """Smaller photographs for the join and animation workloads."""
    out = os.path.join(work, "in", f"small{count}")
    os.makedirs(out, exist_ok=True)
    names = sorted(os.listdir(jpg_dir))
    for i in range(count):
        target = os.path.join(out, f"s{i:03d}.jpg")
        if not os.path.exists(target):
            subprocess.check_call(["convert", os.path.join(jpg_dir, names[i % len(names)]),
                                   "-resize", size + "!", "-quality", "90", target])
    return out


def opens(path):
    return subprocess.call(["identify", path], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL) == 0


def check_outputs(folder, count, ext):
    files = [f for f in os.listdir(folder) if f.lower().endswith(ext)] if os.path.isdir(folder) else []
    if len(files) != count:
        return f"{len(files)} of {count} outputs"
    bad = [f for f in files if not opens(os.path.join(folder, f))]
    return f"{len(bad)} outputs do not open" if bad else ""


def workloads(tess, jpg, png, small100, small50, cores):
    """(name, tool, command template producing outputs in {out}, check) rows."""
    rows = []
    n = len(os.listdir(jpg))
    par = f"-P {cores}"
    # W1: resize to 1500 × 1000, JPEG quality 75.
    w1 = [
        ("tessaly", f"{tess} -j 1 -y -q -t JPG --quality 75 --effect resize:mode=0,width=1500,height=1000 -o {{out}} {jpg}", True),
        ("imagemagick", f"mkdir -p {{out}} && for f in {jpg}/*.jpg; do convert \"$f\" -resize 1500x1000! -quality 75 {{out}}/$(basename \"$f\"); done", True),
        ("graphicsmagick", f"mkdir -p {{out}} && for f in {jpg}/*.jpg; do gm convert \"$f\" -resize 1500x1000! -quality 75 {{out}}/$(basename \"$f\"); done", True),
        ("vips", f"mkdir -p {{out}} && for f in {jpg}/*.jpg; do vips resize \"$f\" {{out}}/$(basename \"$f\")[Q=75] 0.5; done", True),
        ("vipsthumbnail", f"mkdir -p {{out}} && vipsthumbnail {jpg}/*.jpg -s 1500x1000! -o {{out}}/%s.jpg[Q=75]", True),
        ("djpeg|cjpeg floor", f"mkdir -p {{out}} && for f in {jpg}/*.jpg; do djpeg -scale 1/2 \"$f\" | cjpeg -quality 75 > {{out}}/$(basename \"$f\"); done", True),
    ]
    w1_par = [
        ("tessaly -j", f"{tess} -j {cores} -y -q -t JPG --quality 75 --effect resize:mode=0,width=1500,height=1000 -o {{out}} {jpg}", False),
        ("mogrify", f"mkdir -p {{out}} && mogrify -path {{out}} -resize 1500x1000! -quality 75 {jpg}/*.jpg", False),
        ("vips xargs -P", f"mkdir -p {{out}} && ls {jpg}/*.jpg | xargs {par} -I{{}} sh -c 'vips resize {{}} {{out}}/$(basename {{}})[Q=75] 0.5'", False),
        ("djpeg|cjpeg -P", f"mkdir -p {{out}} && ls {jpg}/*.jpg | xargs {par} -I{{}} sh -c 'djpeg -scale 1/2 {{}} | cjpeg -quality 75 > {{out}}/$(basename {{}})'", False),
    ]
    for tool, cmd, single in w1:
        rows.append(("W1 resize→JPG", tool, cmd, (n, ".jpg"), single))
    for tool, cmd, single in w1_par:
        rows.append(("W1 resize→JPG (all cores)", tool, cmd, (n, ".jpg"), single))
    # W2: the same photographs to GIF (256 colours, error diffusion), PNG and TIF with LZW.
    for label, ttype, ext, im_opts, vips_opts in [
        ("GIF", "GIF", ".gif", "-dither FloydSteinberg -colors 256", None),
        ("PNG", "PNG", ".png", "", ""),
        ("TIF LZW", "TIF --tif-compression lzw", ".tif", "-compress LZW", "[compression=lzw]"),
    ]:
        rows.append((f"W2 JPG→{label}", "tessaly", f"{tess} -j 1 -y -q -t {ttype} -o {{out}} {jpg}", (n, ext), True))
        rows.append((f"W2 JPG→{label}", "imagemagick", f"mkdir -p {{out}} && for f in {jpg}/*.jpg; do b=$(basename \"$f\" .jpg); convert \"$f\" {im_opts} {{out}}/$b{ext}; done", (n, ext), True))
        if vips_opts is not None:
            rows.append((f"W2 JPG→{label}", "vips", f"mkdir -p {{out}} && for f in {jpg}/*.jpg; do b=$(basename \"$f\" .jpg); vips copy \"$f\" {{out}}/$b{ext}{vips_opts}; done", (n, ext), True))
    rows.append(("W2 PNG drawings→PNG", "tessaly", f"{tess} -j 1 -y -q -t PNG -o {{out}} {png}", (len(os.listdir(png)), ".png"), True))
    rows.append(("W2 PNG drawings→PNG", "imagemagick", f"mkdir -p {{out}} && for f in {png}/*.png; do convert \"$f\" {{out}}/$(basename \"$f\"); done", (len(os.listdir(png)), ".png"), True))
    rows.append(("W2 PNG drawings→PNG", "vips", f"mkdir -p {{out}} && for f in {png}/*.png; do vips copy \"$f\" {{out}}/$(basename \"$f\"); done", (len(os.listdir(png)), ".png"), True))
    # W3: 100 images joined into one 10 × 10 grid (PNG), 50 images into one animated GIF.
    rows.append(("W3 10×10 grid→PNG", "tessaly", f"mkdir -p {{out}} && {tess} -j 1 -y -q --join horizontal --per-row 10 -o {{out}}/grid.png {small100}", (1, ".png"), True))
    rows.append(("W3 10×10 grid→PNG", "imagemagick", f"mkdir -p {{out}} && montage {small100}/*.jpg -tile 10x10 -geometry +0+0 {{out}}/grid.png", (1, ".png"), True))
    rows.append(("W3 10×10 grid→PNG", "vips", f"mkdir -p {{out}} && vips arrayjoin \"$(ls {small100}/*.jpg | tr '\\n' ' ')\" {{out}}/grid.png --across 10", (1, ".png"), True))
    rows.append(("W3 50 frames→GIF", "tessaly", f"mkdir -p {{out}} && {tess} -j 1 -y -q --join gif --gif-delay 10 -o {{out}}/anim.gif {small50}", (1, ".gif"), True))
    rows.append(("W3 50 frames→GIF", "imagemagick", f"mkdir -p {{out}} && convert -delay 10 {small50}/*.jpg -loop 0 {{out}}/anim.gif", (1, ".gif"), True))
    return rows


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--photos", type=int, default=20)
    ap.add_argument("--drawings", type=int, default=20)
    ap.add_argument("--work", default=os.path.join(ROOT, "build-bench"))
    ap.add_argument("--tessaly", default=os.path.join(ROOT, "build", "cli", "tessaly-batch"))
    ap.add_argument("--only", default="", help="run only workloads whose name contains this")
    args = ap.parse_args()
    cores = os.cpu_count() or 2
    os.makedirs(args.work, exist_ok=True)
    jpg, png = make_inputs(args.work, args.photos, args.drawings)
    small100 = small_copies(args.work, jpg, 100)
    small50 = small_copies(args.work, jpg, 50)
    results = {}
    for workload, tool, cmd, (count, ext), single in workloads(args.tessaly, jpg, png, small100, small50, cores):
        if args.only and args.only not in workload:
            continue
        samples = []
        problem = ""
        for run in range(args.runs):
            out = os.path.join(args.work, "out", f"{workload}-{tool}".replace(" ", "_").replace("/", "_"))
            shutil.rmtree(out, ignore_errors=True)
            wall, cpu, rss, code = sh(cmd.replace("{out}", out), env=ONE_THREAD if single else None)
            if code != 0:
                problem = f"exit {code}"
                break
            if run == 0:
                problem = check_outputs(out, count, ext)
                sizes = sum(os.path.getsize(os.path.join(out, f)) for f in os.listdir(out))
            samples.append((wall, cpu, rss))
        if samples and not problem:
            results.setdefault(workload, []).append((
                tool, statistics.median(s[0] for s in samples), statistics.median(s[1] for s in samples),
                max(s[2] for s in samples) / 1024.0, sizes))
        else:
            results.setdefault(workload, []).append((tool, None, None, None, problem))
    print(f"\nMachine: {os.uname().machine}, {cores} cores; medians of {args.runs} runs\n")
    print(f"| workload | tool | wall s | CPU s | peak MB | output MB | Tessaly / tool (wall) |")
    print(f"|---|---|---|---|---|---|---|")
    for workload, rows in results.items():
        tess = next((r for r in rows if r[0].startswith("tessaly") and r[1] is not None), None)
        for tool, wall, cpu, rss, extra in rows:
            if wall is None:
                print(f"| {workload} | {tool} | failed: {extra} | | | | |")
                continue
            ratio = f"{tess[1] / wall:.2f}" if tess and not tool.startswith("tessaly") else ""
            print(f"| {workload} | {tool} | {wall:.2f} | {cpu:.2f} | {rss:.0f} | {extra / 1e6:.1f} | {ratio} |")


if __name__ == "__main__":
    main()
