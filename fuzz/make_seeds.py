#!/usr/bin/python3
"""Writes the fuzz targets' small seed fonts: each font of testdata/fonts/
cut down with fontTools' subsetter to the base letters, marks and accented
letters the engine looks at, keeping layout tables, glyph names and names.
Small seeds let the fuzzer run hundreds of times more inputs a second than
whole fonts would. One more seed has no stored glyph names (post format 3).

Usage: fuzz/make_seeds.py   (writes fuzz/seeds/; needs python3-fonttools)
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
FONTS = os.path.join(HERE, "..", "testdata", "fonts")
SEEDS = os.path.join(HERE, "seeds")

# Base letters, dotless i, accented letters that lend marks, the spacing and
# combining marks.
UNICODES = ("U+0043,U+0063,U+0047,U+0067,U+0049,U+0069,U+004F,U+006F,U+0053,U+0073,U+0055,"
            "U+0075,U+0131,U+00C4,U+00E4,U+00C7,U+00E7,U+00D6,U+00F6,U+00DC,U+00FC,U+0103,"
            "U+00A8,U+00B8,U+02D8,U+02D9,U+0306,U+0307,U+0308,U+0327")
COMMON = ["--unicodes=" + UNICODES, "--layout-features=*", "--legacy-kern", "--name-IDs=*",
          "--name-legacy", "--name-languages=*", "--notdef-outline", "--no-hinting"]


def subset(source, target, extra):
    subprocess.run([sys.executable, "-m", "fontTools.subset", source,
                    "--output-file=" + target] + COMMON + extra, check=True)


def main():
    os.makedirs(SEEDS, exist_ok=True)
    for name in sorted(os.listdir(FONTS)):
        stem, extension = os.path.splitext(name)
        if extension.lower() not in (".ttf", ".otf"):
            continue
        subset(os.path.join(FONTS, name), os.path.join(SEEDS, stem + "-seed" + extension),
               ["--glyph-names"])
    subset(os.path.join(FONTS, "DejaVuSansMono-latin1.ttf"),
           os.path.join(SEEDS, "DejaVuSansMono-post3-seed.ttf"), [])
    return 0


if __name__ == "__main__":
    sys.exit(main())
