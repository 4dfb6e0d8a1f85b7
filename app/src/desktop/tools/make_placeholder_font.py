#!/usr/bin/python3
"""Writes page/placeholder.ttf: a tiny font whose only glyphs are an empty
box for each of the twelve Turkish letters. The preview lists it after the
font being shown, so a letter the font lacks appears as a box instead of in
some other installed font. Run with Debian's python3 (fontTools):

    /usr/bin/python3 app/src/desktop/tools/make_placeholder_font.py page/placeholder.ttf
"""

import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

LETTERS = "ÇçĞğİıÖöŞşÜü"
UPM = 1000
ADVANCE = 600


def box(x0, y0, x1, y1, stroke):
    pen = TTGlyphPen(None)
    # Outer contour clockwise, inner counter-clockwise: a hollow box.
    for (a, b, c, d), clockwise in (((x0, y0, x1, y1), True),
                                     ((x0 + stroke, y0 + stroke, x1 - stroke, y1 - stroke), False)):
        points = [(a, b), (a, d), (c, d), (c, b)]
        if not clockwise:
            points.reverse()
        pen.moveTo(points[0])
        for point in points[1:]:
            pen.lineTo(point)
        pen.closePath()
    return pen.glyph()


def main(out_path):
    names = [".notdef", "space"] + [f"box{i}" for i in range(len(LETTERS))]
    fb = FontBuilder(UPM, isTTF=True)
    fb.setupGlyphOrder(names)
    cmap = {0x20: "space"}
    cmap.update({ord(ch): f"box{i}" for i, ch in enumerate(LETTERS)})
    fb.setupCharacterMap(cmap)
    empty = TTGlyphPen(None).glyph()
    glyphs = {".notdef": empty, "space": empty}
    capital = box(80, 0, 520, 760, 50)
    small = box(100, 0, 500, 560, 50)
    for i, ch in enumerate(LETTERS):
        glyphs[f"box{i}"] = capital if ch.isupper() else small
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({name: (ADVANCE if name != ".notdef" else 0, 0) for name in names})
    fb.setupHorizontalHeader(ascent=900, descent=-250)
    fb.setupNameTable({"familyName": "Ketrilo Yer Tutucu", "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=900, sTypoDescender=-250, usWinAscent=900, usWinDescent=250)
    fb.setupPost()
    fb.save(out_path)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "placeholder.ttf")
