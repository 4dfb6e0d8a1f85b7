#!/usr/bin/python3
"""Builds Lean-VF.ttf, a small TrueType variable font for the tests: one axis
of its own, lean (LEAN 0-100), whose far end is the upright master sheared,
every glyph leaning a quarter of a unit per unit of height. The font declares
no italic angle anywhere, so a slant at the far end is known only from the
stems of l, I and H. Letters U and u, a spacing dieresis, no layout tables.
Drawn here from straight lines on heights that are multiples of four, so the
shear is exact; no outside material. Usage: make_lean_vf.py OUT.ttf
"""
import sys

from fontTools.designspaceLib import AxisDescriptor, DesignSpaceDocument, InstanceDescriptor, SourceDescriptor
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools import varLib

sys.dont_write_bytecode = True  # no cache of the other script beside the fonts
from make_two_axis_vf import master_builder  # noqa: E402

LEAN = 0.25
ORDER = [".notdef", "space", "H", "I", "U", "l", "u", "dieresis"]
CMAP = {0x20: "space", 0x48: "H", 0x49: "I", 0x55: "U", 0x6C: "l", 0x75: "u", 0xA8: "dieresis"}
STEM = 80


def master(lean):
    def polygon(pen, pts):
        pen.moveTo((round(pts[0][0] + lean * pts[0][1]), pts[0][1]))
        for x, y in pts[1:]:
            pen.lineTo((round(x + lean * y), y))
        pen.closePath()

    def rect(pen, x0, y0, x1, y1):
        polygon(pen, [(x0, y0), (x0, y1), (x1, y1), (x1, y0)])

    def u_shape(w, h):
        return lambda p: polygon(p, [(40, h), (40 + STEM, h), (40 + STEM, STEM),
                                     (40 + w - STEM, STEM), (40 + w - STEM, h), (40 + w, h),
                                     (40 + w, 0), (40, 0)])

    def h_shape(p):
        rect(p, 40, 0, 40 + STEM, 700)
        rect(p, 520, 0, 520 + STEM, 700)
        rect(p, 40 + STEM, 320, 520, 320 + STEM)

    def dieresis(p):
        rect(p, 40, 560, 40 + STEM, 640)
        rect(p, 200, 560, 200 + STEM, 640)

    drawings = {
        ".notdef": (lambda p: rect(p, 40, 0, 440, 700), 500),
        "space": (lambda p: None, 250),
        "H": (h_shape, 680),
        "I": (lambda p: rect(p, 60, 0, 60 + STEM, 700), 200),
        "U": (u_shape(560, 700), 640),
        "l": (lambda p: rect(p, 60, 0, 60 + STEM, 752), 200),
        "u": (u_shape(420, 500), 500),
        "dieresis": (dieresis, 320),
    }
    glyphs, advances = {}, {}
    for name, (draw, advance) in drawings.items():
        pen = TTGlyphPen(None)
        draw(pen)
        glyphs[name] = pen.glyph()
        advances[name] = advance

    return master_builder(ORDER, CMAP, glyphs, advances, "Lean Test").font


def main(out):
    doc = DesignSpaceDocument()
    a = AxisDescriptor()
    a.tag, a.name, a.minimum, a.default, a.maximum = "LEAN", "Lean", 0, 0, 100
    doc.addAxis(a)
    for lean in (0, 100):
        s = SourceDescriptor()
        s.font = master(LEAN * lean / 100)
        s.name = f"master-{lean}"
        s.location = {"Lean": lean}
        doc.addSource(s)
    for style, lean in (("Regular", 0), ("Leaning", 100)):
        i = InstanceDescriptor()
        i.styleName = style
        i.familyName = "Lean Test"
        i.location = {"Lean": lean}
        doc.addInstance(i)
    font, _, _ = varLib.build(doc)
    font.save(out)


if __name__ == "__main__":
    main(sys.argv[1])
