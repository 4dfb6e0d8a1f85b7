#!/usr/bin/python3
"""Times the conversion of a large PostScript-flavoured (CFF) font against cp
of the same file. The font is made from Debian's fonts-noto-cjk: Noto Sans
CJK's first face (CID-keyed, 65 535 glyphs, too many to take a new one) cut
by fontTools' subsetter to Latin-1, kana and the CJK Unified Ideographs, some
23 000 glyphs in about 10 MB. Each round runs both commands once, a new
output each time, after a round that warms the page cache; prints the
medians and their ratio.

Usage: bench/cff_font.py [--cli PATH] [--rounds N] [--keep DIR]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
UNICODES = "U+0020-007E,U+00A0-00FF,U+3000-30FF,U+4E00-9FFF"


def make_font(folder):
    path = os.path.join(folder, "NotoSansCJK-Regular-cid.otf")
    if not os.path.exists(path):
        subprocess.run(["/usr/bin/python3", "-m", "fontTools.subset", SOURCE, "--font-number=0",
                        "--unicodes=" + UNICODES, "--layout-features=*", "--glyph-names",
                        "--output-file=" + path], check=True)
    return path


def timed(argv):
    start = time.perf_counter()
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", default=os.path.join(HERE, "..", "build-bench", "app",
                                                      "ketrilo-cli"))
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--keep", help="folder for the made font, kept between runs")
    args = parser.parse_args()
    if not os.path.exists(SOURCE):
        print("fonts-noto-cjk is not installed:", SOURCE)
        return 77
    with tempfile.TemporaryDirectory() as scratch:
        font = make_font(args.keep or scratch)
        out = os.path.join(scratch, "out")
        copy = os.path.join(scratch, "copy.otf")
        convert = [args.cli, "convert", font, "-o", out]
        times = {"convert": [], "cp": []}
        for round_ in range(args.rounds + 1):
            for name, argv in (("convert", convert), ("cp", ["cp", font, copy])):
                for written in (copy, os.path.join(out, os.path.basename(font)[:-4] + "-TR.otf")):
                    if os.path.exists(written):
                        os.remove(written)
                t = timed(argv)
                if round_ > 0:
                    times[name].append(t)
        size = os.path.getsize(font) / 1e6
        converted = statistics.median(times["convert"]) * 1000
        copied = statistics.median(times["cp"]) * 1000
        print(f"{os.path.basename(font)} ({size:.1f} MB), {args.rounds} rounds")
        print(f"ketrilo convert: median {converted:.1f} ms "
              f"(min {min(times['convert']) * 1000:.1f}, max {max(times['convert']) * 1000:.1f})")
        print(f"cp:              median {copied:.1f} ms "
              f"(min {min(times['cp']) * 1000:.1f}, max {max(times['cp']) * 1000:.1f})")
        print(f"ratio: {converted / copied:.1f} x cp")
    return 0


if __name__ == "__main__":
    sys.exit(main())
