#!/usr/bin/python3
"""Builds TwoAxis-VF.ttf, a small TrueType variable font for the tests: axes
weight (100-400-900) and width (75-100), five masters (the default, each
axis end and a bold condensed corner, so one region spans both axes), the
letters the Turkish ones are built on, spacing marks, a C-cedilla
composite whose cedilla offset varies, and mark-to-base anchors that vary
(merged by varLib into anchors with variation indices). Drawn here from rectangles and
quadratic bowls; no outside material. Usage: make_two_axis_vf.py OUT.ttf
"""
import sys

from fontTools.designspaceLib import AxisDescriptor, DesignSpaceDocument, InstanceDescriptor, SourceDescriptor
from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools import varLib

ORDER = [".notdef", "space", "C", "G", "I", "O", "S", "U", "c", "g", "i", "o", "s", "u",
         "dieresis", "cedilla", "breve", "dotaccent", "Ccedilla"]
CMAP = {0x20: "space", 0x43: "C", 0x47: "G", 0x49: "I", 0x4F: "O", 0x53: "S", 0x55: "U",
        0x63: "c", 0x67: "g", 0x69: "i", 0x6F: "o", 0x73: "s", 0x75: "u", 0xA8: "dieresis",
        0xB8: "cedilla", 0x2D8: "breve", 0x2D9: "dotaccent", 0xC7: "Ccedilla"}


def rect(pen, x0, y0, x1, y1):
    pen.moveTo((x0, y0))
    pen.lineTo((x0, y1))
    pen.lineTo((x1, y1))
    pen.lineTo((x1, y0))
    pen.closePath()


def bowl(pen, x0, y0, x1, y1, inner=False):
    """An oval of four quadratic arcs; the counter runs the other way."""
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    pts = [(cx, y0), (x0, y0), (x0, cy), (x0, y1), (cx, y1), (x1, y1), (x1, cy), (x1, y0)]
    if inner:
        pts = [pts[0]] + pts[:0:-1]
    pen.moveTo(pts[0])
    for k in range(1, 8, 2):
        pen.qCurveTo(pts[k], pts[(k + 1) % 8])
    pen.closePath()


def polygon(pen, pts):
    pen.moveTo(pts[0])
    for p in pts[1:]:
        pen.lineTo(p)
    pen.closePath()


def master_builder(order, cmap, glyphs, advances, family):
    """A master's font builder with its glyphs, metrics and the other tables
    varLib needs (em 1000, ascent 800, descent 200)."""
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf(glyphs)
    metrics = {}
    for name in order:
        g = glyphs[name]
        g.recalcBounds(fb.font["glyf"])
        metrics[name] = (advances[name], getattr(g, "xMin", 0))
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": family, "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
    fb.setupPost()
    return fb


def master(weight, width):
    t = (40 + 160 * (weight - 100) / 800) * (0.6 + 0.4 * width / 100)  # stem
    sx = width / 100
    glyphs, advances = {}, {}

    def glyph(name, draw, advance):
        pen = TTGlyphPen(None)
        draw(pen)
        glyphs[name] = pen.glyph()
        advances[name] = round(advance)

    def c_shape(pen, w, h):
        polygon(pen, [(40, 0), (40, h), (40 + w, h), (40 + w, h - t), (40 + t, h - t),
                      (40 + t, t), (40 + w, t), (40 + w, 0)])

    glyph(".notdef", lambda p: rect(p, 50, 0, 450, 700), 500)
    glyph("space", lambda p: None, 250 * sx)
    glyph("C", lambda p: c_shape(p, 520 * sx, 700), 600 * sx + t / 2)
    glyph("c", lambda p: c_shape(p, 400 * sx, 500), 480 * sx + t / 2)

    def big_g(p):
        c_shape(p, 560 * sx, 700)
        rect(p, 40 + 300 * sx, t, 40 + 560 * sx, 330)
    glyph("G", big_g, 640 * sx + t / 2)

    def small_g(p):
        bowl(p, 40, 0, 40 + 420 * sx, 500)
        bowl(p, 40 + t, t, 40 + 420 * sx - t, 500 - t, inner=True)
        polygon(p, [(40 + 420 * sx - t, 250), (40 + 420 * sx, 250), (40 + 420 * sx, -200),
                    (60, -200), (60, -200 + t), (40 + 420 * sx - t, -200 + t)])
    glyph("g", small_g, 500 * sx + t / 2)
    glyph("I", lambda p: rect(p, 60, 0, 60 + t, 700), 120 + t)

    def small_i(p):
        rect(p, 60, 0, 60 + t, 500)
        rect(p, 60, 600, 60 + t, 600 + t)
    glyph("i", small_i, 120 + t)

    def big_o(p):
        bowl(p, 40, 0, 40 + 620 * sx, 700)
        bowl(p, 40 + t, t, 40 + 620 * sx - t, 700 - t, inner=True)
    glyph("O", big_o, 700 * sx + t / 2)

    def small_o(p):
        bowl(p, 40, 0, 40 + 440 * sx, 500)
        bowl(p, 40 + t, t, 40 + 440 * sx - t, 500 - t, inner=True)
    glyph("o", small_o, 520 * sx + t / 2)

    def s_shape(w, h):
        m = h / 2
        return lambda p: polygon(p, [
            (40, 0), (40, t), (40 + w - t, t), (40 + w - t, m - t / 2), (40, m - t / 2),
            (40, h), (40 + w, h), (40 + w, h - t), (40 + t, h - t), (40 + t, m + t / 2),
            (40 + w, m + t / 2), (40 + w, 0)])
    glyph("S", s_shape(480 * sx, 700), 560 * sx + t / 2)
    glyph("s", s_shape(380 * sx, 500), 460 * sx + t / 2)

    def u_shape(w, h):
        return lambda p: polygon(p, [(40, h), (40 + t, h), (40 + t, t), (40 + w - t, t),
                                     (40 + w - t, h), (40 + w, h), (40 + w, 0), (40, 0)])
    glyph("U", u_shape(560 * sx, 700), 640 * sx + t / 2)
    glyph("u", u_shape(420 * sx, 500), 500 * sx + t / 2)

    def dieresis(p):
        rect(p, 40, 560, 40 + t, 560 + t)
        rect(p, 40 + t + 100 * sx, 560, 40 + 2 * t + 100 * sx, 560 + t)
    glyph("dieresis", dieresis, 2 * t + 180 * sx)
    glyph("cedilla", lambda p: polygon(p, [(60, 0), (60 + t, 0), (60 + t, -120),
                                            (60 + 60 + t, -200), (60, -200)]), 200 + t)
    glyph("breve", lambda p: polygon(p, [(40, 680), (40 + t, 680), (40 + t, 560 + t),
                                          (40 + 200 * sx - t, 560 + t), (40 + 200 * sx - t, 680),
                                          (40 + 200 * sx, 680), (40 + 200 * sx, 560), (40, 560)]),
          280 * sx)
    glyph("dotaccent", lambda p: rect(p, 40, 560, 40 + t, 560 + t), 80 + t)

    pen = TTGlyphPen(glyphs)
    pen.addComponent("C", (1, 0, 0, 1, 0, 0))
    pen.addComponent("cedilla", (1, 0, 0, 1, round(260 * sx - 40 - t / 2), 0))
    glyphs["Ccedilla"] = pen.glyph()
    advances["Ccedilla"] = advances["C"]

    fb = master_builder(ORDER, CMAP, glyphs, advances, "Two Axis Test")

    def box(name):
        g = glyphs[name]
        return g.xMin, g.yMin, g.xMax, g.yMax

    # Anchors that do not follow the boxes alone: the top one rises with the
    # weight, the marks' own shift with the stem.
    rules = []
    for mark in ("dieresis", "breve", "dotaccent"):
        x0, _, x1, _ = box(mark)
        rules.append(f"markClass {mark} <anchor {round((x0 + x1) / 2)} {round(540 - t / 8)}> @TOP;")
    rules.append(f"markClass cedilla <anchor {round(60 + t / 2)} 0> @BOTTOM;")
    lines = []
    for base in ("C", "c", "G", "g", "I", "O", "o", "S", "s", "U", "u"):
        x0, y0, x1, y1 = box(base)
        middle = round((x0 + x1) / 2 + t / 10)
        lines.append(f"pos base {base} <anchor {middle} {round(y1 + 20 + t / 4)}> mark @TOP "
                     f"<anchor {middle} 0> mark @BOTTOM;")
    addOpenTypeFeaturesFromString(fb.font, "\n".join(rules) + "\nfeature mark {\n" +
                                  "\n".join(lines) + "\n} mark;\n")
    return fb.font


def main(out):
    doc = DesignSpaceDocument()
    for tag, name, low, default, high in (("wght", "Weight", 100, 400, 900),
                                          ("wdth", "Width", 75, 100, 100)):
        a = AxisDescriptor()
        a.tag, a.name, a.minimum, a.default, a.maximum = tag, name, low, default, high
        doc.addAxis(a)
    for weight, width in ((400, 100), (100, 100), (900, 100), (400, 75), (900, 75)):
        s = SourceDescriptor()
        s.font = master(weight, width)
        s.name = f"master-{weight}-{width}"
        s.location = {"Weight": weight, "Width": width}
        doc.addSource(s)
    for style, weight, width in (("Thin", 100, 100), ("Regular", 400, 100), ("Bold", 900, 100),
                                 ("Condensed", 400, 75), ("Bold Condensed", 900, 75)):
        i = InstanceDescriptor()
        i.styleName = style
        i.familyName = "Two Axis Test"
        i.location = {"Weight": weight, "Width": width}
        doc.addInstance(i)
    font, _, _ = varLib.build(doc)
    font.save(out)


if __name__ == "__main__":
    main(sys.argv[1])
