#!/usr/bin/python3
"""How many letters a conversion builds whose mark does not look like its
kind, measured with fontTools on the written fonts, independently of the
engine's own checks.

Every font given (files, or folders searched for .ttf and .otf) is converted
with `ketrilo-cli convert --all` (the window's defaults, every letter built
again, so that each mark the engine would choose is measured); for each
letter built, the mark's ink is the new glyph's outline less its base's
(the components after the first, or the contours after the base's in a CFF
charstring), in the letter's own frame. A mark fails when:

- dieresis: not two pieces side by side of similar size (smaller over
  larger at least 0.6 in width and height), their centres in height no
  more than 3/4 of a piece's height apart;
- dot accent: not one compact piece (neither side over 3 times the other),
  or more than 1.9 times i's dot, or less than 1/1.9 of it, in either side;
- breve, circumflex: not one piece; taller than wide (a circumflex: than
  1.25 times wide);
- cedilla: its ink does not reach below the baseline, or reaches more than
  35 % of the x-height above the base's foot;
- any: wider than the base's ink (or the x-height over a narrower base) and
  10 % of the em; a mark above taller than 3/4 of the x-height.

Prints the letters that fail, and the count per build (goal 0).

    /usr/bin/python3 bench/mark_checks.py --cli build/app/ketrilo-cli ../shared/fonts \\
        testdata/fonts /usr/share/fonts/opentype/linux-libertine
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

from fontTools.pens.recordingPen import DecomposingRecordingPen
from fontTools.ttLib import TTFont

KIND = {}
for chars, kind in (("ÇçŞş", "cedilla"), ("Ğğ", "breve"), ("İ", "dotaccent"),
                    ("ÖöÜü", "dieresis"), ("ÂâÎîÛû", "circumflex")):
    for c in chars:
        KIND[c] = kind
BASE = dict(zip("ÇçŞşĞğİÖöÜüÂâÎîÛû", "CcSsGgIOoUuAaIıUu"))


def contours(glyph_set, name):
    pen = DecomposingRecordingPen(glyph_set)
    glyph_set[name].draw(pen)
    out, current = [], []
    for op, points in pen.value:
        current += [p for p in points if p is not None]
        if op in ("closePath", "endPath"):
            if current:
                out.append(current)
            current = []
    return out


def box(points):
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return (min(xs), min(ys), max(xs), max(ys))


def area(points):
    return sum(a[0] * b[1] - b[0] * a[1] for a, b in zip(points, points[1:] + points[:1])) / 2


def pieces(mark):
    """Boxes of contours not inside another's box."""
    boxes = [box(c) for c in mark if abs(area(c)) > 0]
    inside = lambda a, b: a[0] >= b[0] and a[2] <= b[2] and a[1] >= b[1] and a[3] <= b[3]
    return [a for i, a in enumerate(boxes)
            if not any(j != i and inside(a, b) and not (inside(b, a) and j > i)
                       for j, b in enumerate(boxes))]


def w(b):
    return b[2] - b[0]


def h(b):
    return b[3] - b[1]


def union(bs):
    return (min(b[0] for b in bs), min(b[1] for b in bs), max(b[2] for b in bs),
            max(b[3] for b in bs))


def i_dot(glyph_set, cmap, em):
    if ord("i") not in cmap:
        return None
    cs = [box(c) for c in contours(glyph_set, cmap[ord("i")])]
    if len(cs) < 2:
        return None
    lowest = min(b[1] for b in cs)
    top = max(b[3] for b in cs if b[1] <= lowest + 0.02 * em)
    dot = [b for b in cs if b[1] > top]
    return union(dot) if dot else None


def failure(kind, mark, base, x_height, dot, em):
    ps = pieces(mark)
    if not ps:
        return "no ink"
    ink = union(ps)
    similar = lambda p, q: min(p, q) >= 0.6 * max(p, q)
    if kind == "dieresis":
        if len(ps) != 2:
            return f"{len(ps)} pieces"
        a, b = ps
        if not (a[2] <= b[0] or b[2] <= a[0]):
            return "pieces not side by side"
        if abs((a[1] + a[3]) - (b[1] + b[3])) / 2 > 0.75 * max(h(a), h(b)):
            return "pieces not level"
        if not (similar(w(a), w(b)) and similar(h(a), h(b))):
            return "pieces unlike"
    elif len(ps) != 1:
        return f"{len(ps)} pieces"
    if kind == "dotaccent":
        if w(ink) > 3 * h(ink) or h(ink) > 3 * w(ink):
            return "not compact"
        if dot and not all(p <= 1.9 * q and q <= 1.9 * p for p, q in ((w(ink), w(dot)),
                                                                        (h(ink), h(dot)))):
            return f"dot {w(ink):.0f}x{h(ink):.0f}, i's {w(dot):.0f}x{h(dot):.0f}"
    if kind == "breve" and h(ink) > w(ink):
        return "taller than wide"
    if kind == "circumflex" and w(ink) < 0.8 * h(ink):
        return "taller than wide"
    if kind == "cedilla":
        if ink[1] >= 0:
            return "not below the baseline"
        if ink[3] > max(base[1], 0) + 0.35 * x_height:
            return "reaches into the letter"
    room = max(w(base), x_height)
    if kind != "dotaccent" and w(ink) > room + 0.1 * em:
        return f"{w(ink):.0f} wide over a base of {w(base):.0f}"
    if kind != "cedilla" and h(ink) > 0.75 * x_height:
        return f"{h(ink):.0f} tall, x-height {x_height:.0f}"
    return None


def mark_of(font, glyph_set, letter_glyph, base_glyph):
    """The mark's contours in the letter's frame."""
    if "glyf" in font and font["glyf"][letter_glyph].isComposite():
        comps = font["glyf"][letter_glyph].components
        out = []
        for c in comps[1:]:
            out += [[(x + c.x, y + c.y) for x, y in k] for k in contours(glyph_set, c.glyphName)]
        return out
    return contours(glyph_set, letter_glyph)[len(contours(glyph_set, base_glyph)):]


def fonts_in(paths):
    for path in paths:
        if os.path.isdir(path):
            for root, _, files in os.walk(path):
                for f in sorted(files):
                    if f.lower().endswith((".ttf", ".otf")):
                        yield os.path.join(root, f)
        else:
            yield path


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("paths", nargs="+")
    args = parser.parse_args()
    built = failed = 0
    with tempfile.TemporaryDirectory() as out:
        for path in fonts_in(args.paths):
            run = subprocess.run([args.cli, "convert", path, "-o", out, "--all", "--json"],
                                 capture_output=True, text=True)
            try:
                result = json.loads(run.stdout)["results"][0]
            except (json.JSONDecodeError, KeyError, IndexError):
                continue
            if not result.get("success"):
                continue
            font = TTFont(result["output"])
            glyph_set, cmap, em = font.getGlyphSet(), font.getBestCmap(), font["head"].unitsPerEm
            tops = [box(sum(contours(glyph_set, cmap[ord(c)]), []))[3]
                    for c in "xzvwunm" if ord(c) in cmap and contours(glyph_set, cmap[ord(c)])]
            x_height = max(tops) if tops else 0.5 * em
            dot = i_dot(glyph_set, cmap, em)
            for created in result["created"]:
                char = created["char"]
                if char not in KIND:
                    continue
                base, letter = cmap.get(ord(BASE[char])), cmap.get(ord(char))
                if base is None or letter is None:
                    continue
                built += 1
                mark = mark_of(font, glyph_set, letter, base)
                base_box = box(sum(contours(glyph_set, base), []))
                why = failure(KIND[char], mark, base_box, x_height, dot, em)
                if why:
                    failed += 1
                    print(f"{os.path.basename(path)} {char} ({created['how']}): {why}")
            os.remove(result["output"])
    print(f"{built} letters built with a mark, {failed} fail the checks (goal 0)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
