#!/usr/bin/python3
"""Writes the fuzz targets' small seed fonts: each font of testdata/fonts/
cut down with fontTools' subsetter to the base letters, marks and accented
letters the engine looks at, keeping layout tables, glyph names and names.
Small seeds let the fuzzer run hundreds of times more inputs a second than
whole fonts would. One more seed has no stored glyph names (post format 3),
four are the CFF seed damaged: a cut INDEX, an offset out of range, a
subroutine that calls itself and a charstring past the operand stack; and
WOFF, WOFF2 and collections (.ttc, .otc) of the seeds.

Usage: fuzz/make_seeds.py   (writes fuzz/seeds/; needs python3-fonttools)
"""
import os
import struct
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


def table_span(data, tag):
    count = struct.unpack(">H", data[4:6])[0]
    for i in range(count):
        record = data[12 + 16 * i:28 + 16 * i]
        if record[:4] == tag:
            return struct.unpack(">II", record[8:16])
    raise KeyError(tag)


def with_table_bytes(data, tag, change):
    """The font with one table's bytes changed in place (same length)."""
    offset, length = table_span(data, tag)
    table = bytearray(data[offset:offset + length])
    change(table)
    return data[:offset] + bytes(table[:length]) + data[offset + length:]


def damaged_cff_seeds(seed):
    from fontTools.ttLib import TTFont
    with open(seed, "rb") as f:
        data = f.read()
    stem = os.path.join(SEEDS, "Prociono-cff-")

    def cut_charstrings(table):
        # The CharStrings INDEX's offsets point past the table's end.
        at = TTFont(seed)["CFF "].cff.topDictIndex[0].rawDict["CharStrings"]
        table[at + 3:] = b"\xff" * (len(table) - at - 3)

    def offsets_out_of_range(table):
        # The Name INDEX's last offset far past the table.
        header_size = table[2]
        off_size = table[header_size + 2]
        at = header_size + 3 + off_size
        table[at:at + off_size] = b"\xff" * off_size

    for name, change in (("cut-index", cut_charstrings),
                         ("offset-out-of-range", offsets_out_of_range)):
        with open(stem + name + ".otf", "wb") as f:
            f.write(with_table_bytes(data, b"CFF ", change))

    def set_program(charstring, program):
        charstring.program = program
        charstring.bytecode = None  # compiled again from the program

    def recursion(top):
        subrs = top.Private.Subrs
        bias = 107 if len(subrs) < 1240 else 1131
        set_program(subrs[0], [0 - bias, "callsubr", "return"])
        set_program(top.CharStrings[top.charset[1]],
                    [0, 0, "rmoveto", 0 - bias, "callsubr", "endchar"])

    def stack_overflow(top):
        set_program(top.CharStrings[top.charset[1]], list(range(60)) + ["rlineto", "endchar"])

    for name, change in (("subr-recursion", recursion), ("stack-overflow", stack_overflow)):
        font = TTFont(seed, recalcBBoxes=False)  # the damage would stop the measuring
        change(font["CFF "].cff.topDictIndex[0])
        font.save(stem + name + ".otf")


def container_seeds():
    # A WOFF and a WOFF2 of a TrueType and of a CFF seed, and a collection of
    # each kind, so that the fuzzer starts from every container.
    from fontTools.ttLib import TTFont
    from fontTools.ttLib.ttCollection import TTCollection
    for stem, extension in (("AtariSmall-seed", ".ttf"), ("Prociono-seed", ".otf")):
        for flavor in ("woff", "woff2"):
            font = TTFont(os.path.join(SEEDS, stem + extension))
            font.flavor = flavor
            font.save(os.path.join(SEEDS, stem + "." + flavor))
    for name, faces in (("pair-seed.ttc", ["AtariSmall-seed.ttf", "GNUTypewriter-seed.ttf"]),
                        ("twin-seed.otc", ["Prociono-seed.otf", "Prociono-seed.otf"])):
        collection = TTCollection()
        collection.fonts = [TTFont(os.path.join(SEEDS, face)) for face in faces]
        collection.save(os.path.join(SEEDS, name), shareTables=True)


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
    damaged_cff_seeds(os.path.join(SEEDS, "Prociono-seed.otf"))
    container_seeds()
    return 0


if __name__ == "__main__":
    sys.exit(main())
