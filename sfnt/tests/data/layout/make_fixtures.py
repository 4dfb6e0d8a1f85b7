#!/usr/bin/python3
"""Builds the layout test fonts beside this script (run with Debian's fontTools).

Each font has base letters, a combining acute, and the new letters already
drawn and mapped (appended last, as a conversion adds them) but absent from
every layout table: the tests give them their model's kerning and anchors.
"""

import os

from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import newTable
from fontTools.ttLib.tables import otTables
from fontTools.ttLib.tables._k_e_r_n import KernTable_format_0

HERE = os.path.dirname(os.path.abspath(__file__))

BASES = {
    "A": 0x41, "C": 0x43, "G": 0x47, "O": 0x4F, "S": 0x53, "T": 0x54, "U": 0x55, "V": 0x56,
    "c": 0x63, "i": 0x69, "period": 0x2E, "acutecomb": 0x301,
}
# New glyph, its code point and its model.
NEW = [
    ("Ccedilla", 0xC7, "C"), ("Gbreve", 0x11E, "G"), ("Odieresis", 0xD6, "O"),
    ("Scedilla", 0x15E, "S"), ("Udieresis", 0xDC, "U"), ("ccedilla", 0xE7, "c"),
    ("dotlessi", 0x131, "i"),
]

SPECIFIC_PAIRS = """
    pos C A -50; pos A C -30; pos C S -20; pos S T -25; pos O V -35;
    pos G period -15; pos U c -10; pos i T -5; pos T i -12;
"""
CLASS_PAIRS = """
    @FIRST = [C O S]; @SECOND = [A T V];
    pos @FIRST @SECOND -40;
    @ROUND = [T V]; @OPEN = [C O c];
    pos @ROUND @OPEN -30;
"""
MARKS = """
    markClass acutecomb <anchor 0 500> @TOP;
    pos base C <anchor 300 720> mark @TOP;
    pos base G <anchor 310 721> mark @TOP;
    pos base O <anchor 320 722> mark @TOP;
    pos base S <anchor 290 723> mark @TOP;
    pos base U <anchor 330 724> mark @TOP;
    pos base c <anchor 250 520> mark @TOP;
    pos base i <anchor 120 760> mark @TOP;
"""


def rectangle(width, height):
    pen = TTGlyphPen(None)
    pen.moveTo((50, 0))
    pen.lineTo((50, height))
    pen.lineTo((width - 50, height))
    pen.lineTo((width - 50, 0))
    pen.closePath()
    return pen.glyph()


def base_font():
    order = [".notdef"] + list(BASES) + [name for name, _, _ in NEW]
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(order)
    cmap = dict((cp, name) for name, cp in BASES.items())
    cmap.update((cp, name) for name, cp, _ in NEW)
    fb.setupCharacterMap(cmap)
    glyphs, metrics = {}, {}
    for i, name in enumerate(order):
        width = 0 if name == "acutecomb" else 500 + 10 * i
        glyphs[name] = rectangle(max(width, 200), 700)
        metrics[name] = (width, 50)
    # A new letter has its base's metrics, as a conversion gives it.
    for name, _, model in NEW:
        metrics[name] = metrics[model]
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "Layout Fixture", "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    return fb.font


GDEF_CLASSES = """
table GDEF {
    GlyphClassDef [A C G O S T U V c i period], , [acutecomb], ;
} GDEF;
"""


def wrap_in_extensions(font):
    """feaLib ignores useExtension: wrap every lookup as fontTools' overflow
    fixer does."""
    for lookup in font["GPOS"].table.LookupList.Lookup:
        wrapped = []
        for subtable in lookup.SubTable:
            extension = otTables.ExtensionPos()
            extension.Format = 1
            extension.ExtensionLookupType = lookup.LookupType
            extension.ExtSubTable = subtable
            wrapped.append(extension)
        lookup.SubTable = wrapped
        lookup.LookupType = 9


def gpos_font(extension):
    font = base_font()
    features = f"""
    lookup SPECIFIC {{ {SPECIFIC_PAIRS} }} SPECIFIC;
    lookup CLASSES {{ {CLASS_PAIRS} }} CLASSES;
    lookup MARKS {{ {MARKS} }} MARKS;
    feature kern {{ lookup SPECIFIC; lookup CLASSES; }} kern;
    feature mark {{ lookup MARKS; }} mark;
    {GDEF_CLASSES}
    """
    addOpenTypeFeaturesFromString(font, features)
    if extension:
        wrap_in_extensions(font)
    return font


def kern_font(apple):
    font = base_font()
    kern = newTable("kern")
    kern.version = 1.0 if apple else 0
    sub = KernTable_format_0(apple=apple)
    sub.version = 0
    sub.coverage = 0 if apple else 1
    sub.format = 0
    sub.tupleIndex = 0
    sub.kernTable = {
        ("C", "A"): -50, ("A", "C"): -30, ("C", "S"): -20, ("S", "T"): -25, ("O", "V"): -35,
        ("G", "period"): -15, ("U", "c"): -10, ("i", "T"): -5, ("T", "i"): -12,
        ("A", "V"): -60,
    }
    kern.kernTables = [sub]
    font["kern"] = kern
    return font


def gdef_font():
    """GDEF 1.2 with glyph classes, mark attachment classes naming a model and a
    mark glyph set, no GPOS: only the classes can change."""
    font = base_font()
    gdef = otTables.GDEF()
    gdef.Version = 0x00010002
    gdef.GlyphClassDef = otTables.GlyphClassDef()
    gdef.GlyphClassDef.classDefs = {g: 1 for g in ["A", "C", "G", "O", "S", "i"]}
    gdef.GlyphClassDef.classDefs["acutecomb"] = 3
    gdef.AttachList = None
    gdef.LigCaretList = None
    gdef.MarkAttachClassDef = otTables.MarkAttachClassDef()
    gdef.MarkAttachClassDef.classDefs = {"acutecomb": 1, "C": 2}
    sets = otTables.MarkGlyphSetsDef()
    sets.MarkSetTableFormat = 1
    coverage = otTables.Coverage()
    coverage.glyphs = ["acutecomb"]
    sets.Coverage = [coverage]
    sets.MarkSetCount = 1
    gdef.MarkGlyphSetsDef = sets
    table = newTable("GDEF")
    table.table = gdef
    font["GDEF"] = table
    return font


def save(font, name):
    font.save(os.path.join(HERE, name))


def main():
    save(gpos_font(extension=False), "gpos_pairs_marks.ttf")
    save(gpos_font(extension=True), "gpos_extension.ttf")
    save(kern_font(apple=False), "kern_microsoft.ttf")
    save(kern_font(apple=True), "kern_apple.ttf")
    save(gdef_font(), "gdef_classes.ttf")


if __name__ == "__main__":
    main()
