#!/usr/bin/python3
"""How far any measure of a letter's foot can carry a cedilla from one letter
to another as the designers place it.

For every TrueType font given (files or folders) that has Ç ç Ş ş as
composites of their base and a cedilla, the designer's cedillas are carried
the way the derived marks are in a Latin-1 model (Ş from Ç, ş from ç, Ç from
ç, ç from Ç): the cedilla's centre goes to the target's measure plus a share
w of the donor cedilla's offset from the donor's measure, both measures
carried along the declared slant to the cedilla's height. Counted: the
cedillas whose centre lands within 2 % of the em of the designer's, across
the em, and of those the ones whose height, the donor's as drawn, is within
2 % of the designer's too (as bench/derived_marks.py counts). Reported for the
engine's rule (the ink of the bottom 12 %, w = 0.5), the best single measure
and share, and the best pair of measures, one for C and c and one for S and s
(a choice fitted to these very fonts, so a ceiling rather than a rule).

Measures of the base: the middle of the ink's extent in the bottom 3 to 50 %
of its height, the centre of the ink's area in the bottom 12, 20 and 30 %,
the centre of the whole letter's area, the middle of its box, half its
advance.

    /usr/bin/python3 bench/cedilla_measures.py ../shared/fonts /usr/share/fonts/truetype
"""

import argparse
import itertools
import math
import multiprocessing
import os
import sys

from fontTools.pens.recordingPen import DecomposingRecordingPen
from fontTools.ttLib import TTFont

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from placement_accuracy import TOLERANCE, designer_marks, font_files, glyph_bounds  # noqa: E402

CEDILLA_LETTERS = {"Ç": "C", "ç": "c", "Ş": "S", "ş": "s"}
CARRIED = (("Ş", "Ç"), ("ş", "ç"), ("Ç", "ç"), ("ç", "Ç"))
EXTENT_DEPTHS = (0.03, 0.06, 0.09, 0.12, 0.15, 0.20, 0.25, 0.30, 0.40, 0.50)
AREA_DEPTHS = (0.12, 0.20, 0.30)
SHARES = (0.0, 0.25, 0.5, 0.75, 1.0)
ENGINE_RULE = ("extent 12 %", 0.5)
CURVE_STEPS = 16
SCANLINES = 40


def polylines(glyph_set, name):
    """The glyph's contours as closed polylines, curves cut into short lines."""
    pen = DecomposingRecordingPen(glyph_set)
    glyph_set[name].draw(pen)
    lines, current = [], None
    for op, points in pen.value:
        if op == "moveTo":
            current = points[0]
            lines.append([current])
        elif op == "lineTo":
            current = points[0]
            lines[-1].append(current)
        elif op == "qCurveTo":
            controls, end = points[:-1], points[-1]
            start = current
            for i, control in enumerate(controls):
                stop = end if i == len(controls) - 1 else (
                    (control[0] + controls[i + 1][0]) / 2, (control[1] + controls[i + 1][1]) / 2)
                for k in range(1, CURVE_STEPS + 1):
                    t = k / CURVE_STEPS
                    u = 1 - t
                    lines[-1].append((u * u * start[0] + 2 * u * t * control[0] + t * t * stop[0],
                                      u * u * start[1] + 2 * u * t * control[1] + t * t * stop[1]))
                start = stop
            current = end
        elif op == "curveTo":
            (x0, y0), (x1, y1), (x2, y2), (x3, y3) = current, *points
            for k in range(1, CURVE_STEPS + 1):
                t = k / CURVE_STEPS
                u = 1 - t
                lines[-1].append((u ** 3 * x0 + 3 * u * u * t * x1 + 3 * u * t * t * x2 + t ** 3 * x3,
                                  u ** 3 * y0 + 3 * u * u * t * y1 + 3 * u * t * t * y2 + t ** 3 * y3))
            current = points[-1]
        elif op == "closePath" and lines:
            lines[-1].append(lines[-1][0])
    return lines


def edges(lines):
    return [(a, b) for line in lines for a, b in zip(line, line[1:])]


def extent_middle(segments, low, high):
    xs = []
    for a, b in segments:
        xs += [p[0] for p in (a, b) if low <= p[1] <= high]
        if a[1] != b[1]:
            for level in (low, high):
                t = (level - a[1]) / (b[1] - a[1])
                if 0 <= t <= 1:
                    xs.append(a[0] + (b[0] - a[0]) * t)
    return (min(xs) + max(xs)) / 2 if xs else None


def area_centre(segments, low, high):
    moment = area = 0.0
    for i in range(SCANLINES):
        y = low + (high - low) * (i + 0.5) / SCANLINES
        xs = sorted(a[0] + (b[0] - a[0]) * (y - a[1]) / (b[1] - a[1])
                    for a, b in segments if min(a[1], b[1]) <= y < max(a[1], b[1]))
        for x0, x1 in zip(xs[0::2], xs[1::2]):
            area += x1 - x0
            moment += (x1 * x1 - x0 * x0) / 2
    return moment / area if area else None


def measures(font, glyph_set, name):
    """Measure -> (x, the height it was taken at)."""
    box = glyph_bounds(glyph_set, name)
    segments = edges(polylines(glyph_set, name))
    height = box[3] - box[1]
    found = {}
    for depth in EXTENT_DEPTHS:
        top = box[1] + height * depth
        found[f"extent {depth * 100:.0f} %"] = (extent_middle(segments, box[1], top),
                                                (box[1] + top) / 2)
    for depth in AREA_DEPTHS:
        top = box[1] + height * depth
        found[f"area {depth * 100:.0f} %"] = (area_centre(segments, box[1], top),
                                              (box[1] + top) / 2)
    found["area of the letter"] = (area_centre(segments, box[1], box[3]), (box[1] + box[3]) / 2)
    found["box"] = ((box[0] + box[2]) / 2, box[1])
    found["half advance"] = (font["hmtx"][name][0] / 2, box[1])
    return {k: v for k, v in found.items() if v[0] is not None}


def declared_slant(font):
    angle = font["post"].italicAngle
    if angle:
        return -math.tan(math.radians(angle))
    hhea = font["hhea"]
    return hhea.caretSlopeRun / hhea.caretSlopeRise if hhea.caretSlopeRise else 0


def font_letters(path):
    try:
        font = TTFont(path, lazy=True)
        if "glyf" not in font:
            return None
        cmap = font.getBestCmap() or {}
        marks = designer_marks(font)
        glyph_set = font.getGlyphSet()
        letters = {}
        for letter, base in CEDILLA_LETTERS.items():
            box = marks.get(ord(letter))
            if box and ord(base) in cmap:
                letters[letter] = {"mark": ((box[0] + box[2]) / 2, (box[1] + box[3]) / 2),
                                   "measures": measures(font, glyph_set, cmap[ord(base)])}
        return {"em": font["head"].unitsPerEm, "slant": declared_slant(font), "letters": letters}
    except Exception:  # damaged or unreadable: not a font to measure
        return None


def carried_hits(fonts, measure_of, share):
    """(across within 2 %, across and height within 2 %, letters)."""
    hits = both = total = 0
    for font in fonts:
        letters, slant = font["letters"], font["slant"]
        for target, donor in CARRIED:
            if target not in letters or donor not in letters:
                continue
            target_measure = letters[target]["measures"].get(measure_of(target))
            donor_measure = letters[donor]["measures"].get(measure_of(donor))
            if not target_measure or not donor_measure:
                continue
            mark_x, mark_y = letters[donor]["mark"]
            along = [m[0] + slant * (mark_y - m[1]) for m in (target_measure, donor_measure)]
            x = along[0] + share * (mark_x - along[1])
            target_x, target_y = letters[target]["mark"]
            across = abs(x - target_x) <= TOLERANCE * font["em"]
            total += 1
            hits += across
            both += across and abs(mark_y - target_y) <= TOLERANCE * font["em"]
    return hits, both, total


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     epilog=__doc__.split("\n\n", 1)[1],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--jobs", type=int, default=min(6, os.cpu_count()))
    parser.add_argument("fonts", nargs="+", help="font files or folders")
    args = parser.parse_args()
    with multiprocessing.Pool(args.jobs) as pool:
        fonts = [f for f in pool.map(font_letters, list(font_files(args.fonts)))
                 if f and len(f["letters"]) >= 2]
    names = sorted({m for f in fonts for letter in f["letters"].values()
                    for m in letter["measures"]})

    def line(label, measure_of, share):
        hits, both, total = carried_hits(fonts, measure_of, share)
        print(f"| {label} | {share} | {hits} of {total} ({100 * hits / total:.1f} %) "
              f"| {both} ({100 * both / total:.1f} %) |")

    print(f"{len(fonts)} fonts with cedilla letters as composites\n")
    print("| measure | share w | across within 2 % | and height too |")
    print("|---|---:|---:|---:|")
    line(f"{ENGINE_RULE[0]} (the engine's)", lambda _: ENGINE_RULE[0], ENGINE_RULE[1])
    single = max(((carried_hits(fonts, lambda _, m=m: m, w)[0], m, w)
                  for m in names for w in SHARES))
    line(f"best single: {single[1]}", lambda _: single[1], single[2])
    pairs = max(((carried_hits(fonts, lambda t, c=c, s=s: c if t in "Çç" else s, w)[0], c, s, w)
                 for c, s in itertools.product(names, names) for w in SHARES))
    line(f"best pair: {pairs[1]} for C c, {pairs[2]} for S s",
         lambda t: pairs[1] if t in "Çç" else pairs[2], pairs[3])


if __name__ == "__main__":
    main()
