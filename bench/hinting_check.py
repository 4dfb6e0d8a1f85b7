#!/usr/bin/python3
"""How the new letters of hinted fonts render at small sizes.

Each hinted font of kerning_accuracy.py's set (a font with fpgm, prep or
glyph programs) is cut to Latin-1 and converted by ketrilo-cli with
"--layout base" and "--layout designer"; FreeType (through the
turkify_ft_hinting tool of the build) renders, with the v35 and v40
interpreters, mono and gray, at 9 to 20 ppem:

- ı against i: ı's ink must take exactly the rows and columns of i's stem:
  i hinted as a whole and drawn without its dot's contours (the contours of
  i that ı lacks). The figure of the earlier measure, i's ink below the gap
  under its dot (all of it where the hinted dot merges into the stem, which
  no ı can match), is printed beside it.
- each composite against its base: the composite's rows from the base's
  bottom to its top must be the base's own rows, and its mark must stay
  apart from the base (an empty row between them) wherever the designer's
  own accented letters of that case keep theirs apart (À Á Â Ä or à á â ä
  for marks above, Ç or ç for the cedilla) at that size and mode; and,
  apart, where the designer's own letter of the font measured (its Ğ ğ İ
  Ş ş, which the model lacks) keeps its mark apart from its base.

A new glyph whose pedantic load (FT_LOAD_PEDANTIC) fails is counted apart
(and as a miss); a base glyph of the font's own that fails it is rendered
as FreeType shows it and counted apart too. The worst
cases are drawn side by side, base letter or i beside the new letter, into
docs/hinting-worst.png (with --picture).

    /usr/bin/python3 bench/hinting_check.py --cli build/app/ketrilo-cli \\
        --ft build/turkify/tests/turkify_ft_hinting --picture docs/hinting-worst.png
"""

import argparse
import json
import multiprocessing
import os
import subprocess
import sys
import tempfile

from fontTools.ttLib import TTFont

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kerning_accuracy  # noqa: E402  (the font set and the Latin-1 models)

LAYOUTS = ("base", "designer")
PPEMS = (9, 20)
# new letter -> base letter, the designer's letters with a mark on the same
# side, each with its base
ABOVE_CAPITAL = ("ÀA", "ÁA", "ÂA", "ÄA")
ABOVE_SMALL = ("àa", "áa", "âa", "äa")
COMPOSITES = {
    "Ğ": ("G", ABOVE_CAPITAL), "ğ": ("g", ABOVE_SMALL), "İ": ("I", ABOVE_CAPITAL),
    "Ş": ("S", ("ÇC",)), "ş": ("s", ("çc",)),
}


def hinted(font):
    if "glyf" not in font:
        return False
    if any(tag in font for tag in ("fpgm", "prep")):
        return True
    glyf = font["glyf"]
    return any(getattr(glyf[name], "program", None) for name in list(glyf.keys())[:50])


def render(tool, path, gids):
    run = subprocess.run([tool, path, str(PPEMS[0]), str(PPEMS[1])] + [str(g) for g in gids],
                         capture_output=True, text=True, check=True)
    return json.loads(run.stdout)


def ink_rows(image):
    """Rows (counted upward from the baseline) that hold ink: row -> (first, last) column."""
    rows = {}
    for i, row in enumerate(image.get("rows", [])):
        if "#" in row:
            y = image["top"] - 1 - i
            rows[y] = (image["left"] + row.index("#"), image["left"] + row.rindex("#"))
    return rows


def runs(rows):
    """The runs of consecutive inked rows, bottom up, as (lowest, highest)."""
    found = []
    for y in sorted(rows):
        if found and y == found[-1][1] + 1:
            found[-1][1] = y
        else:
            found.append([y, y])
    return found


def stem_of_i(rows):
    """i's rows below the gap under its dot (all of them when the dot merged)."""
    parts = runs(rows)
    if not parts:
        return {}
    low, high = parts[0]
    return {y: rows[y] for y in rows if low <= y <= high}


def contours(glyph, glyf):
    """A glyph's contours (a composite's as its components draw them), each as
    a tuple of points from its least point on, so that a contour reads the
    same from any start."""
    if glyph.numberOfContours == 0:
        return []
    coordinates, ends, flags = glyph.getCoordinates(glyf)
    found, first = [], 0
    for end in ends:
        points = [(x, y, f & 1) for (x, y), f in
                  zip(coordinates[first:end + 1], flags[first:end + 1])]
        start = points.index(min(points)) if points else 0
        found.append(tuple(points[start:] + points[:start]))
        first = end + 1
    return found


def dot_contours(font, i_name, dotless_name):
    """i's contours that ı does not draw (ı's own contours of a single point left out)."""
    glyf = font["glyf"]
    kept = {c for c in contours(glyf[dotless_name], glyf) if len(set(p[:2] for p in c)) > 1}
    mine = contours(glyf[i_name], glyf)
    dot = [n for n, c in enumerate(mine) if c not in kept]
    return dot if kept and len(dot) < len(mine) else None


def mark_apart(rows, base_rows, below):
    """Whether an empty row parts the composite's mark from its base's ink."""
    if not base_rows:
        return True
    edge = min(base_rows) if below else max(base_rows)
    beyond = [y for y in rows if (y < edge if below else y > edge)]
    if not beyond:
        return True  # the mark has no ink of its own at this size
    nearest = max(beyond) if below else min(beyond)
    return abs(nearest - edge) > 1


def designers_own(tool, path, font):
    """The designer's own Turkish letters with a mark and their bases, rendered:
    letter -> size -> mode -> picture."""
    cmap = font.getBestCmap()
    order = {name: i for i, name in enumerate(font.getGlyphOrder())}
    letters = [c for c in "".join(COMPOSITES) + "".join(b for b, _ in COMPOSITES.values())
               if ord(c) in cmap]
    images = render(tool, path, sorted({order[cmap[ord(c)]] for c in letters}))
    return {c: images.get(str(order[cmap[ord(c)]]), {}) for c in letters}


def measure_font(job):
    cli, tool, path = job
    cases = []
    try:
        font = TTFont(path)
        if not hinted(font):
            return []
        own = designers_own(tool, path, font)
        with tempfile.TemporaryDirectory() as work:
            source = os.path.join(work, "model" + os.path.splitext(path)[1])
            kerning_accuracy.latin1_model(path, source)
            for layout in LAYOUTS:
                output = kerning_accuracy.convert(cli, source, os.path.join(work, layout), layout)
                if not output:
                    continue
                converted = TTFont(output)
                cmap = converted.getBestCmap()
                order = {name: i for i, name in enumerate(converted.getGlyphOrder())}
                wanted = {c: order[cmap[ord(c)]] for c in
                          "ıi" + "".join(COMPOSITES) + "".join(b for b, _ in COMPOSITES.values())
                          + "".join(w for _, ws in COMPOSITES.values() for w in ws for w in w)
                          if ord(c) in cmap}
                gids = [str(g) for g in sorted(set(wanted.values()))]
                if "ı" in wanted and "i" in wanted:
                    dot = dot_contours(converted, cmap[ord("i")], cmap[ord("ı")])
                    if dot is not None:
                        wanted["i without dot"] = f"{wanted['i']}-{','.join(map(str, dot))}"
                        gids.append(wanted["i without dot"])
                images = render(tool, output, gids)
                cases += compare(os.path.basename(path), layout, wanted, images, own)
    except Exception as error:  # a font the subsetter or the converter refuses
        print(f"{path}: {error}", file=sys.stderr)
    return cases


def compare(font, layout, wanted, images, own):
    cases = []
    pick = lambda c: images.get(str(wanted[c]), {}) if c in wanted else {}
    for ppem in range(PPEMS[0], PPEMS[1] + 1):
        for mode in ("v35 mono", "v35 gray", "v40 mono", "v40 gray"):
            at = lambda c: pick(c).get(str(ppem), {}).get(mode, {})
            if "ı" in wanted and "i" in wanted:
                new, model = at("ı"), at("i")
                by_gap = ink_rows(new) == stem_of_i(ink_rows(model))
                stem = ink_rows(at("i without dot")) if "i without dot" in wanted else None
                ok = ink_rows(new) == stem if stem is not None else by_gap
                cases.append({"font": font, "layout": layout, "letter": "ı", "ppem": ppem,
                              "mode": mode, "equal": ok, "by gap": by_gap, "touch": False,
                              "touch own": False,
                              "pedantic": new.get("error") != 0,
                              "base pedantic": model.get("error") != 0,
                              "shots": [model, new]})
            for letter, (base, witnesses) in COMPOSITES.items():
                if letter not in wanted or base not in wanted:
                    continue
                new, model = ink_rows(at(letter)), ink_rows(at(base))
                below = letter in "Şş"
                body = {y: new[y] for y in new if model and min(model) <= y <= max(model)}
                equal = body == model
                apart = mark_apart(new, model, below)
                designer_apart = [mark_apart(ink_rows(at(w)), ink_rows(at(b)), below)
                                  for w, b in witnesses if w in wanted and b in wanted]
                touch = not apart and any(designer_apart)
                at_own = lambda c: own.get(c, {}).get(str(ppem), {}).get(mode, {})
                own_apart = (letter in own and base in own and
                             mark_apart(ink_rows(at_own(letter)), ink_rows(at_own(base)), below))
                cases.append({"font": font, "layout": layout, "letter": letter, "ppem": ppem,
                              "mode": mode, "equal": equal, "touch": touch,
                              "touch own": not apart and own_apart,
                              "pedantic": at(letter).get("error") != 0,
                              "base pedantic": at(base).get("error") != 0,
                              "shots": [at(base), at(letter)]})
    return cases


def share(cases):
    return f"{100 * sum(c['equal'] for c in cases) / len(cases):.1f} %" if cases else "–"


def print_report(cases):
    fonts = sorted({c["font"] for c in cases})
    print(f"{len(fonts)} hinted fonts, {PPEMS[0]}–{PPEMS[1]} ppem, v35 and v40, mono and gray\n")
    print("| letter | cases | equal stems and heights: base | designer | touching marks: base "
          "| designer | where the designer's own letter keeps apart: base | designer "
          "| pedantic errors: base | designer | of the base glyph |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for letter in ["ı"] + list(COMPOSITES) + [None]:
        by = {layout: [c for c in cases if c["layout"] == layout and letter in (None, c["letter"])]
              for layout in LAYOUTS}
        count = {key: {layout: sum(c[key] for c in by[layout]) for layout in LAYOUTS}
                 for key in ("touch", "touch own", "pedantic", "base pedantic")}
        print(f"| {letter or '**all**'} | {len(by['designer'])} | {share(by['base'])} | "
              f"{share(by['designer'])} | {count['touch']['base']} | "
              f"{count['touch']['designer']} | {count['touch own']['base']} | "
              f"{count['touch own']['designer']} | {count['pedantic']['base']} | "
              f"{count['pedantic']['designer']} | {count['base pedantic']['designer']} |")
    for layout in LAYOUTS:
        mine = [c for c in cases if c["layout"] == layout and c["letter"] == "ı"]
        if mine:
            print(f"\nı against i's ink below the gap under its dot ({layout}): "
                  f"{100 * sum(c['by gap'] for c in mine) / len(mine):.1f} %", end="")
    print()
    print("\nBy font (designer)\n")
    print("| font | cases | equal | touching | where the designer's own keeps apart |")
    print("|---|---:|---:|---:|---:|")
    for font in fonts:
        mine = [c for c in cases if c["layout"] == "designer" and c["font"] == font]
        print(f"| {font} | {len(mine)} | {share(mine)} | {sum(c['touch'] for c in mine)} | "
              f"{sum(c['touch own'] for c in mine)} |")


def draw_worst(cases, picture, count=12, letter=None):
    """The designer's worst cases: base letter (or i) and new letter side by side, scaled up."""
    from PIL import Image, ImageDraw, ImageFont
    label_font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
    label = ImageFont.truetype(label_font, 14) if os.path.exists(label_font) else None
    bad = [c for c in cases if c["layout"] == "designer" and (not c["equal"] or c["touch"])
           and letter in (None, c["letter"])]
    # Touches the designer's own letter avoids first, then those only the
    # witnesses avoid.
    bad.sort(key=lambda c: (c["touch own"], c["touch"], c["ppem"]), reverse=True)
    bad = bad[:count]
    if not bad:
        return False
    scale, cell = 6, 36
    image = Image.new("RGB", (2 * cell * scale + 260, len(bad) * cell * scale // 1 + 10), "white")
    draw = ImageDraw.Draw(image)
    for row, case in enumerate(bad):
        for column, shot in enumerate(case["shots"]):
            for i, line in enumerate(shot.get("rows", [])):
                for j, ink in enumerate(line):
                    if ink == "#":
                        x = 260 + column * cell * scale + (shot["left"] + j + 4) * scale
                        y = row * cell * scale + (cell - 6 - shot["top"] + i) * scale
                        draw.rectangle([x, y, x + scale - 1, y + scale - 1], fill="black")
        draw.text((4, row * cell * scale + 8),
                  f"{case['font']}\n{case['letter']} {case['ppem']} ppem {case['mode']}\n"
                  f"{'touches' if case['touch'] else 'differs'}"
                  f"{' (own: apart)' if case['touch own'] else ''}", fill="black", font=label)
    image.save(picture)
    return True


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     epilog=__doc__.split("\n\n", 1)[1],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cli", required=True, help="the ketrilo-cli to run")
    parser.add_argument("--ft", required=True, help="the turkify_ft_hinting tool of the build")
    parser.add_argument("--picture", help="draw the worst cases into this PNG file")
    parser.add_argument("--letter", help="draw only this letter's cases")
    parser.add_argument("--jobs", type=int, default=min(6, os.cpu_count()))
    parser.add_argument("fonts", nargs="*", help="font files (default: kerning_accuracy's set)")
    args = parser.parse_args()

    paths = args.fonts or [p for pattern in kerning_accuracy.DEFAULT_FONTS
                           for p in kerning_accuracy.expand(pattern)]
    jobs = [(os.path.abspath(args.cli), os.path.abspath(args.ft), p) for p in paths]
    with multiprocessing.Pool(args.jobs) as pool:
        cases = [c for found in pool.imap(measure_font, jobs) for c in found]
    if not cases:
        sys.exit("no hinted font measured")
    print_report(cases)
    if args.picture and draw_worst(cases, args.picture, letter=args.letter):
        print(f"\nThe worst cases: {args.picture}")


if __name__ == "__main__":
    main()
