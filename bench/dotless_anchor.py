#!/usr/bin/python3
"""Where a mark above sits on the ı the conversion cuts, against the designer's own ı.

For every font given (Debian fonts with mark positioning and ı by default), a
Latin-1 model is made: Latin-1 and the combining marks, the Turkish letters
left out, every table and feature kept (the designer's columns stay empty
for a font without ı). ketrilo-cli converts it with the designer
layout and with `--layout base`. For U+0301 the mark-to-base anchor of the
ı built (read from GPOS, first subtable that covers both, as a shaper takes
it) is set against the anchor of the designer's own ı in the original font,
and i's anchor for reference. A figure is the anchor's height in font units
and its height over the glyph's ink top; the difference is in % of the em.
Then `hb-shape` confirms the placement: the acute's y offset on "ı\u0301"
in the designer's font, and on "ı\u0301", "i\u0301" (ccmp makes it ı) and
"n\u0301" in the converted one ("composed" where the font's own í takes
the pair).

    /usr/bin/python3 bench/dotless_anchor.py --cli build/app/ketrilo-cli [FONT...]
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile

from fontTools.pens.boundsPen import BoundsPen
from fontTools.ttLib import TTFont

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from feature_accuracy import TURKISH, keep_only  # noqa: E402

DEFAULT_FONTS = [
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
    "/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
    "/usr/share/fonts/truetype/gentiumplus/GentiumPlus-Regular.ttf",
    "/usr/share/fonts/truetype/charis/CharisSIL-Regular.ttf",
    "/usr/share/fonts/truetype/vollkorn/Vollkorn-Regular.ttf",
]


def latin1_model(source, path):
    """Latin-1 and the combining marks, with every table and feature: no ń to
    take n + U+0301, no ı."""
    font = TTFont(source)
    keep_only(font, [cp for cp in font.getBestCmap()
                     if (cp < 0x100 or 0x300 <= cp < 0x370) and cp not in TURKISH])
    font.save(path)


def ink_top(font, name):
    glyphs = font.getGlyphSet()
    pen = BoundsPen(glyphs)
    glyphs[name].draw(pen)
    return pen.bounds[3] if pen.bounds else None


def base_anchors(font, mark):
    """Base glyph to (x, y) of its anchor for `mark`'s class, first subtable first."""
    found = {}
    for lookup in font["GPOS"].table.LookupList.Lookup:
        subtables = lookup.SubTable
        if lookup.LookupType == 9:
            subtables = [s.ExtSubTable for s in subtables]
        for s in subtables:
            if getattr(s, "LookupType", lookup.LookupType) != 4 or mark not in s.MarkCoverage.glyphs:
                continue
            mark_class = s.MarkArray.MarkRecord[s.MarkCoverage.glyphs.index(mark)].Class
            for glyph, record in zip(s.BaseCoverage.glyphs, s.BaseArray.BaseRecord):
                anchor = record.BaseAnchor[mark_class]
                if anchor is not None and glyph not in found:
                    found[glyph] = (anchor.XCoordinate, anchor.YCoordinate)
    return found


def convert(cli, model, folder, layout):
    out = os.path.join(folder, layout)
    os.makedirs(out, exist_ok=True)
    run = subprocess.run([cli, "convert", model, "-o", out, "--no-rename", "--json",
                          "--layout", layout], capture_output=True, text=True)
    result = json.loads(run.stdout)["results"][0]
    if not result.get("success"):
        raise RuntimeError(result.get("error"))
    return result["output"]


def acute_offset(path, text):
    """The acute's y offset as HarfBuzz sets `text` (after the font's ccmp), or "composed"."""
    run = subprocess.run(["hb-shape", "--output-format=json", path, text],
                         capture_output=True, text=True, check=True)
    glyphs = json.loads(run.stdout)
    return str(glyphs[1]["dy"]) if len(glyphs) > 1 else "composed"


def anchor_text(font, name, anchors):
    if name not in anchors:
        return "none"
    top = ink_top(font, name)
    return "%d (%+d)" % (anchors[name][1], anchors[name][1] - top)


def measure(cli, source, folder):
    original = TTFont(source)
    cmap = original.getBestCmap()
    acute, own = cmap.get(0x301), cmap.get(0x131)
    if not acute or "GPOS" not in original:
        return None
    model = os.path.join(folder, "model" + os.path.splitext(source)[1])
    latin1_model(source, model)
    em = original["head"].unitsPerEm
    designer_anchors = base_anchors(original, acute)
    row = [os.path.basename(source), str(em),
           anchor_text(original, own, designer_anchors) if own else "–",
           anchor_text(original, cmap[ord("i")], designer_anchors)]
    for layout in ("designer", "base"):
        converted = TTFont(convert(cli, model, folder, layout))
        built = converted.getBestCmap()[0x131]
        anchors = base_anchors(converted, acute)
        row.append(anchor_text(converted, built, anchors))
        if built in anchors and own in designer_anchors:
            row.append("%+.1f %%" % (100 * (anchors[built][1] - designer_anchors[own][1]) / em))
        else:
            row.append("–")
        if layout == "designer":
            shaped = converted.reader.file.name
            row.append(" / ".join(acute_offset(path, text) for path, text in (
                (source, "\u0131\u0301" if own else "n\u0301"), (shaped, "\u0131\u0301"),
                (shaped, "i\u0301"), (shaped, "n\u0301"))))
    return row


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", required=True)
    parser.add_argument("fonts", nargs="*", default=DEFAULT_FONTS)
    args = parser.parse_args()
    print("| font | em | designer's ı | i | built ı, designer | off "
          "| hb-shape dy: designer's ı / ı / i / n | built ı, base | off |")
    print("| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: |")
    with tempfile.TemporaryDirectory() as folder:
        for source in args.fonts:
            if not os.path.exists(source):
                print("missing:", source, file=sys.stderr)
                continue
            row = measure(os.path.abspath(args.cli), source, folder)
            if row is None:
                print("no U+0301 or GPOS:", source, file=sys.stderr)
                continue
            print("| " + " | ".join(row) + " |")


if __name__ == "__main__":
    main()
