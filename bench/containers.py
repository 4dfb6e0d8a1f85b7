#!/usr/bin/python3
"""Times fonts in containers: a large CJK collection and a WOFF2, converted by
ketrilo-cli, beside cp of the same file and beside decoding and encoding the
container again with nothing converted (through the font library, what
convert does around the engine; for the WOFF2 also through the woff2 library
alone).

The files, made once (kept with --keep) from Debian's fonts-noto-cjk:
- NotoSansCJK-Regular.ttc itself (10 faces sharing one CFF of 65 535 glyphs:
  no letter can be added, so convert reads, analyses and writes nothing);
- a collection of its first FACES faces, each cut by fontTools' subsetter to
  its first 40 000 glyphs (room for the new letters), the CFF and the other
  tables that stay equal written once;
- the first of those faces compressed to WOFF2 by fontTools.
Each round runs every command once, a new output each time, after a round
that warms the page cache; prints the medians, extremes and peak memory.

Usage: bench/containers.py [--cli PATH] [--roundtrip PATH] [--rounds N]
                           [--faces N] [--keep DIR]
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
# The same glyphs of every face, so that the faces' CFF stays one table.
GIDS = "0-39999"
PYTHON = "/usr/bin/python3"


def subset_face(folder, index):
    path = os.path.join(folder, f"NotoSansCJK-Regular-{index}.otf")
    if not os.path.exists(path):
        subprocess.run([PYTHON, "-m", "fontTools.subset", SOURCE, f"--font-number={index}",
                        "--gids=" + GIDS, "--layout-features=*", "--no-layout-closure",
                        "--glyph-names", "--output-file=" + path], check=True)
    return path


def make_files(folder, faces):
    collection = os.path.join(folder, f"NotoSansCJK-Regular-{faces}faces.ttc")
    woff2 = os.path.join(folder, "NotoSansCJK-Regular-0.woff2")
    parts = [subset_face(folder, i) for i in range(faces)]
    script = ("import sys\n"
              "from fontTools.ttLib import TTFont\n"
              "from fontTools.ttLib.ttCollection import TTCollection\n"
              "out, woff2, faces = sys.argv[1], sys.argv[2], sys.argv[3:]\n"
              "c = TTCollection(); c.fonts = [TTFont(f) for f in faces]\n"
              "c.save(out, shareTables=True)\n"
              "f = TTFont(faces[0]); f.flavor = 'woff2'; f.save(woff2)\n")
    if not (os.path.exists(collection) and os.path.exists(woff2)):
        subprocess.run([PYTHON, "-c", script, collection, woff2] + parts, check=True)
    return [SOURCE, collection, woff2]


def timed(argv):
    """Wall time and peak memory (kB) of one run. Exit status 1 is a font
    that could not be converted, which is timed too."""
    start = time.perf_counter()
    run = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, text=True)
    if run.returncode not in (0, 1):
        raise RuntimeError(" ".join(argv) + ": " + run.stderr)
    elapsed = time.perf_counter() - start
    return elapsed, int(run.stderr.strip().splitlines()[-1])


def stem_and_extension(path):
    name = os.path.basename(path)
    dot = name.rfind(".")
    return name[:dot], name[dot:]


def commands(font, cli, roundtrip, out):
    stem, extension = stem_and_extension(font)
    converted = os.path.join(out, stem + "-TR" + extension)
    result = [("ketrilo convert", [cli, "convert", font, "-o", out], converted),
              ("ketrilo analyze", [cli, "analyze", font], None),
              ("cp", ["cp", font, os.path.join(out, "copy" + extension)],
               os.path.join(out, "copy" + extension))]
    if roundtrip:
        again = os.path.join(out, "again" + extension)
        result.append(("decode + encode (library)", [roundtrip, "package", font, again], again))
        if extension == ".woff2":
            alone = os.path.join(out, "alone" + extension)
            result.append(("decode + encode (woff2 alone)", [roundtrip, "woff2", font, alone],
                           alone))
    return result


def main():
    parser = argparse.ArgumentParser()
    build = os.path.join(HERE, "..", "build-bench")
    parser.add_argument("--cli", default=os.path.join(build, "app", "ketrilo-cli"))
    parser.add_argument("--roundtrip",
                        default=os.path.join(build, "bench", "ketrilo_container_roundtrip"))
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--faces", type=int, default=4)
    parser.add_argument("--keep", help="folder for the made files, kept between runs")
    args = parser.parse_args()
    if not os.path.exists(SOURCE):
        print("fonts-noto-cjk is not installed:", SOURCE)
        return 77
    roundtrip = args.roundtrip if os.path.exists(args.roundtrip) else None
    with tempfile.TemporaryDirectory() as scratch:
        folder = args.keep or scratch
        os.makedirs(folder, exist_ok=True)
        for font in make_files(folder, args.faces):
            out = os.path.join(scratch, "out")
            os.makedirs(out, exist_ok=True)
            runs = commands(font, args.cli, roundtrip, out)
            times = {name: [] for name, _, _ in runs}
            memory = {name: 0 for name, _, _ in runs}
            for round_ in range(args.rounds + 1):
                for name, argv, written in runs:
                    if written and os.path.exists(written):
                        os.remove(written)
                    elapsed, peak = timed(argv)
                    if round_ > 0:
                        times[name].append(elapsed)
                        memory[name] = max(memory[name], peak)
            size = os.path.getsize(font) / 1e6
            print(f"\n{os.path.basename(font)} ({size:.1f} MB), {args.rounds} rounds")
            print("| command | median | min | max | peak RSS | output |")
            print("| --- | ---: | ---: | ---: | ---: | ---: |")
            for name, _, written in runs:
                t = times[name]
                output = (f"{os.path.getsize(written) / 1e6:.1f} MB"
                          if written and os.path.exists(written) else "–")
                print(f"| {name} | {statistics.median(t) * 1000:.0f} ms | {min(t) * 1000:.0f} ms"
                      f" | {max(t) * 1000:.0f} ms | {memory[name] / 1024:.0f} MB | {output} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
