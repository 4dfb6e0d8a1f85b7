#!/usr/bin/python3
"""Builds SmallCaps-VF.ttf, a small TrueType variable font for the tests: one
weight axis (400-700) of two masters, the letters the Turkish ones are
built on with small capitals (smcp, c2sc) and alternates of g and i (ss01), spacing
marks, and the designer's own ä ë Ä Ë with their small capitals. The small
capitals grow taller with the weight, and the small capitals' dieresis stands
higher over them than the small letters' does, more so in the bold: the
marks of the new letters' small capitals must move with the axis. Drawn here
from rectangles; no outside material. Usage: make_small_caps_vf.py OUT.ttf
"""
import sys

from fontTools.designspaceLib import AxisDescriptor, DesignSpaceDocument, InstanceDescriptor, SourceDescriptor
from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools import varLib

sys.dont_write_bytecode = True  # no cache of the other script beside the fonts
from make_two_axis_vf import master_builder, polygon, rect  # noqa: E402

SMALL = ["a", "c", "e", "g", "i", "o", "s", "u"]
CAPITALS = ["A", "C", "E", "G", "I", "O", "S", "U"]
SMALL_CAPS = [n + ".sc" for n in SMALL]
ACCENTED = ["adieresis", "edieresis", "Adieresis", "Edieresis", "adieresis.sc", "edieresis.sc"]
ORDER = ([".notdef", "space"] + CAPITALS + SMALL + SMALL_CAPS + ["g.ss01", "i.ss01"] +
         ["dieresis", "breve", "cedilla", "dotaccent"] + ACCENTED)
CMAP = {0x20: "space", 0xA8: "dieresis", 0x2D8: "breve", 0xB8: "cedilla", 0x2D9: "dotaccent",
        0xE4: "adieresis", 0xEB: "edieresis", 0xC4: "Adieresis", 0xCB: "Edieresis"}
CMAP.update({ord(n): n for n in SMALL + CAPITALS})

FEATURES = """
languagesystem DFLT dflt;
languagesystem latn dflt;
feature smcp {
  %s
  sub adieresis by adieresis.sc; sub edieresis by edieresis.sc;
} smcp;
feature c2sc {
  %s
  sub Adieresis by adieresis.sc; sub Edieresis by edieresis.sc;
} c2sc;
feature ss01 { sub g by g.ss01; sub i by i.ss01; } ss01;
""" % (" ".join(f"sub {n} by {n}.sc;" for n in SMALL),
       " ".join(f"sub {c} by {s}.sc;" for c, s in zip(CAPITALS, SMALL)))


def master(bold):
    t = 60 + 60 * bold  # stem
    sc = 450 + 30 * bold  # small capitals' height
    x = 500 + 20 * bold  # x-height
    glyphs, advances = {}, {}

    def glyph(name, draw, advance):
        pen = TTGlyphPen(None)
        draw(pen)
        glyphs[name] = pen.glyph()
        advances[name] = round(advance)

    def u_shape(w, h):
        return lambda p: polygon(p, [(40, h), (40 + t, h), (40 + t, t), (40 + w - t, t),
                                     (40 + w - t, h), (40 + w, h), (40 + w, 0), (40, 0)])

    def c_shape(w, h):
        return lambda p: polygon(p, [(40, 0), (40, h), (40 + w, h), (40 + w, h - t),
                                     (40 + t, h - t), (40 + t, t), (40 + w, t), (40 + w, 0)])

    def o_shape(w, h):
        def draw(p):
            rect(p, 40, 0, 40 + w, t)
            rect(p, 40, h - t, 40 + w, h)
            rect(p, 40, t, 40 + t, h - t)
            rect(p, 40 + w - t, t, 40 + w, h - t)
        return draw

    def g_shape(w, h):
        def draw(p):
            o_shape(w, h)(p)
            rect(p, 40 + w - t, -200, 40 + w, 0)
            rect(p, 40, -200, 40 + w - t, -200 + t)
        return draw

    def s_shape(w, h):
        m = h / 2
        return lambda p: polygon(p, [
            (40, 0), (40, t), (40 + w - t, t), (40 + w - t, m - t / 2), (40, m - t / 2),
            (40, h), (40 + w, h), (40 + w, h - t), (40 + t, h - t), (40 + t, m + t / 2),
            (40 + w, m + t / 2), (40 + w, 0)])

    def stem(h):
        return lambda p: rect(p, 60, 0, 60 + t, h)

    shapes = {"a": o_shape, "c": c_shape, "e": c_shape, "g": g_shape, "o": o_shape,
              "s": s_shape, "u": u_shape}
    glyph(".notdef", lambda p: rect(p, 50, 0, 450, 700), 500)
    glyph("space", lambda p: None, 250)
    for name, shape in shapes.items():
        glyph(name.upper(), shape(560, 700), 640 + t / 2)
        glyph(name, shape(420, x), 500 + t / 2)
        glyph(name + ".sc", shape(460, sc), 540 + t / 2)
    glyph("I", stem(700), 120 + t)
    glyph("i.sc", stem(sc), 120 + t)

    def small_i(p):
        rect(p, 60, 0, 60 + t, x)
        rect(p, 60, x + 100, 60 + t, x + 100 + t)
    glyph("i", small_i, 120 + t)
    glyph("g.ss01", g_shape(380, x), 460 + t / 2)

    def square_dotted_i(p):  # its dot a wide square, higher
        rect(p, 60, 0, 60 + t, x)
        rect(p, 40, x + 120, 80 + t, x + 160 + t)
    glyph("i.ss01", square_dotted_i, 120 + t)

    def dieresis(p):
        rect(p, 40, 560, 40 + t, 560 + t)
        rect(p, 40 + t + 100, 560, 40 + 2 * t + 100, 560 + t)
    glyph("dieresis", dieresis, 2 * t + 180)
    glyph("cedilla", lambda p: polygon(p, [(60, 0), (60 + t, 0), (60 + t, -120),
                                            (60 + 60 + t, -200), (60, -200)]), 200 + t)
    glyph("breve", lambda p: polygon(p, [(40, 680), (40 + t, 680), (40 + t, 560 + t),
                                          (240 - t, 560 + t), (240 - t, 680), (240, 680),
                                          (240, 560), (40, 560)]), 280)
    glyph("dotaccent", lambda p: rect(p, 40, 560, 40 + t, 560 + t), 80 + t)

    # The designer's accented letters: the dieresis 40 over the small letters
    # and 60 over the capitals, and 100 (130 in the bold) over the small
    # capitals.
    def accented(name, base, top, gap, width):
        pen = TTGlyphPen(glyphs)
        pen.addComponent(base, (1, 0, 0, 1, 0, 0))
        centre = 40 + width / 2 - (2 * t + 100) / 2 - 40
        pen.addComponent("dieresis", (1, 0, 0, 1, round(centre), round(top + gap - 560)))
        glyphs[name] = pen.glyph()
        advances[name] = advances[base]
    for letter in ("a", "e"):
        accented(letter + "dieresis", letter, x, 40, 420)
        accented(letter.upper() + "dieresis", letter.upper(), 700, 60, 560)
        accented(letter + "dieresis.sc", letter + ".sc", sc, 100 + 30 * bold, 460)

    fb = master_builder(ORDER, CMAP, glyphs, advances, "Small Caps Test")
    addOpenTypeFeaturesFromString(fb.font, FEATURES)
    return fb.font


def main(out):
    doc = DesignSpaceDocument()
    a = AxisDescriptor()
    a.tag, a.name, a.minimum, a.default, a.maximum = "wght", "Weight", 400, 400, 700
    doc.addAxis(a)
    for weight in (400, 700):
        s = SourceDescriptor()
        s.font = master((weight - 400) / 300)
        s.name = f"master-{weight}"
        s.location = {"Weight": weight}
        doc.addSource(s)
    for style, weight in (("Regular", 400), ("Medium", 550), ("Bold", 700)):
        i = InstanceDescriptor()
        i.styleName = style
        i.familyName = "Small Caps Test"
        i.location = {"Weight": weight}
        doc.addInstance(i)
    font, _, _ = varLib.build(doc)
    font.save(out)


if __name__ == "__main__":
    main(sys.argv[1])
