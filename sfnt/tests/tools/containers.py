#!/usr/bin/python3
"""Container fixtures made by fontTools, and what fontTools reads back.

    containers.py make OUT_DIR FONT...       {stem}.woff (with metadata, private data
                                             and version 3.2) and {stem}.woff2 of each
    containers.py collection OUT FONT...     a collection of the fonts, tables shared
    containers.py twin OUT FONT              a collection of the font and a copy of it
                                             named "... Twin", sharing all else
    containers.py tables FILE...             per file, per face: each table's MD5, head
                                             without its checksum and dates, glyf as
                                             the MD5 of its glyphs' contours and
                                             components (loca left out)
    containers.py woffinfo FILE              a WOFF's version, metadata and private data
    containers.py bomb OUT_DIR               two WOFF2 files whose one table is 100 MB
                                             of zeros in a few hundred bytes: one that
                                             says so (bomb.woff2) and one that claims
                                             1000 bytes (lying-bomb.woff2)

Prints JSON.
"""

import hashlib
import json
import os
import struct
import sys
import zlib

from fontTools.ttLib import TTFont, TTCollection

METADATA = b'<?xml version="1.0" encoding="UTF-8"?><metadata version="1.0">' \
           b'<uniqueid id="ketrilo.test"/></metadata>'
PRIVATE = b"ketrilo private block \x00\x01\x02"


def add_woff_blocks(path):
    # fontTools 4.38 fails to pad the metadata it writes; the blocks are
    # appended here as the WOFF header describes them.
    with open(path, "rb") as f:
        data = bytearray(f.read())
    data += b"\0" * (-len(data) % 4)
    metadata = zlib.compress(METADATA)
    meta_offset = len(data)
    data += metadata
    data += b"\0" * (-len(data) % 4)
    private_offset = len(data)
    data += PRIVATE
    struct.pack_into(">I", data, 8, len(data))
    struct.pack_into(">HHIIIII", data, 20, 3, 2, meta_offset, len(metadata), len(METADATA),
                     private_offset, len(PRIVATE))
    with open(path, "wb") as f:
        f.write(data)


def make(out_dir, fonts):
    made = {}
    for path in fonts:
        stem = os.path.splitext(os.path.basename(path))[0]
        woff = os.path.join(out_dir, stem + ".woff")
        font = TTFont(path)
        font.flavor = "woff"
        font.save(woff)
        add_woff_blocks(woff)
        woff2 = os.path.join(out_dir, stem + ".woff2")
        font = TTFont(path)
        font.flavor = "woff2"
        font.save(woff2)
        made[path] = {"woff": woff, "woff2": woff2}
    return made


def collection(out, fonts):
    ttc = TTCollection()
    ttc.fonts = [TTFont(path) for path in fonts]
    ttc.save(out, shareTables=True)
    return {"faces": len(fonts)}


def twin(out, path):
    first, second = TTFont(path), TTFont(path)
    for record in second["name"].names:
        if record.nameID in (1, 4, 16):
            record.string = record.toUnicode() + " Twin"
        elif record.nameID == 6:
            record.string = record.toUnicode() + "Twin"
    ttc = TTCollection()
    ttc.fonts = [first, second]
    ttc.save(out, shareTables=True)
    return {"faces": 2}


def glyph_digest(font):
    glyf = font["glyf"]
    digest = hashlib.md5()
    for name in font.getGlyphOrder():
        glyph = glyf[name]
        if glyph.isComposite():
            parts = [(c.glyphName, c.x, c.y, getattr(c, "transform", None)) for c in glyph.components]
        elif glyph.numberOfContours > 0:
            coordinates, ends, flags = glyph.getCoordinates(glyf)
            parts = [list(coordinates), ends, [f & 1 for f in flags]]
        else:
            parts = []
        program = glyph.program.getBytecode() if hasattr(glyph, "program") else b""
        digest.update(repr((name, parts, program.hex())).encode())
    return digest.hexdigest()


def face_tables(font):
    tables = {}
    for tag in font.keys():
        if tag == "GlyphOrder":
            continue
        if tag == "loca":
            continue
        if tag == "glyf":
            tables[tag] = glyph_digest(font)
            continue
        data = bytearray(font.reader[tag]) if tag in font.reader else bytearray(font.getTableData(tag))
        if tag == "head":
            data[8:12] = b"\0" * 4    # checkSumAdjustment
            data[20:36] = b"\0" * 16  # created, modified
        tables[tag] = hashlib.md5(bytes(data)).hexdigest()
    return tables


def tables(files):
    out = {}
    for path in files:
        with open(path, "rb") as f:
            tag = f.read(4)
        if tag == b"ttcf":
            out[path] = [face_tables(face) for face in TTCollection(path).fonts]
        else:
            try:
                out[path] = [face_tables(TTFont(path))]
            except Exception:  # a WOFF2 collection
                out[path] = [face_tables(face) for face in TTCollection(path).fonts]
    return out


def woffinfo(path):
    font = TTFont(path)
    data = font.flavorData
    return {"major": data.majorVersion, "minor": data.minorVersion,
            "metadata": (data.metaData or b"").decode("utf-8"),
            "private": (data.privData or b"").hex(),
            "expected_metadata": METADATA.decode("utf-8"), "expected_private": PRIVATE.hex()}


def uint_base128(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def bomb(out_dir):
    import brotli
    size = 100 << 20
    stream = brotli.compress(b"\0" * size, quality=1)
    made = {}
    for name, stated in (("bomb.woff2", size), ("lying-bomb.woff2", 1000)):
        directory = b"\x3f" + b"zero" + uint_base128(stated)
        length = 48 + len(directory) + len(stream)
        header = struct.pack(">4sIIHHIIHHIIIII", b"wOF2", 0x00010000, length, 1, 0, 12 + 16 + stated,
                             len(stream), 0, 0, 0, 0, 0, 0, 0)
        path = os.path.join(out_dir, name)
        with open(path, "wb") as f:
            f.write(header + directory + stream)
        made[name] = path
    return made


def main(argv):
    command, rest = argv[1], argv[2:]
    if command == "make":
        result = make(rest[0], rest[1:])
    elif command == "collection":
        result = collection(rest[0], rest[1:])
    elif command == "twin":
        result = twin(rest[0], rest[1])
    elif command == "tables":
        result = tables(rest)
    elif command == "bomb":
        result = bomb(rest[0])
    elif command == "woffinfo":
        result = woffinfo(rest[0])
    else:
        raise SystemExit("unknown command " + command)
    print(json.dumps(result))


if __name__ == "__main__":
    main(sys.argv)
