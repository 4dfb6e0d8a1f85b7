#!/usr/bin/python3
"""What taking marks from a font's own outlines brings, and how close the
taken marks land to where the designers put theirs.

"count": converts every TrueType font of the folders given with ketrilo-cli,
once with --no-derive and once with the default (marks derived), and counts
the fonts that end with all twelve Turkish letters (those the conversion
created plus those the font had).

"accuracy": for every font that has Turkish letters as composites of their
base and a mark, makes a Latin-1 model of it (every glyph decomposed, the
character map cut to U+0020-U+00FF without the spacing dieresis and cedilla,
no glyph names stored), so that no mark glyph can be found and every mark
must be taken from the outlines. The letters are taken out in three groups
(Ğ ğ İ Ş ş; Ç Ö Ü; ç ö ü), the model converted, and each derived mark
compared with the designer's as bench/placement_accuracy.py does: a mark
counts as placed when the centre of its box lies within 2 % of the em of the
designer's on both axes. Reported per source of the mark; for the breve also
the shape overlap (intersection over union, boxes centred on each other) of
the derived breve with the designer's.

    /usr/bin/python3 bench/derived_marks.py count --cli build/app/ketrilo-cli ../shared/fonts
    /usr/bin/python3 bench/derived_marks.py accuracy --cli build/app/ketrilo-cli \\
        ../shared/fonts /usr/share/fonts/truetype

"strips": for each font given, the designer's "Ğ ğ İ Ş ş Ö Ü" above the same
letters built from its Latin-1 model (those seven taken out; a CFF font's
model has its glyphs named by number), in one picture (python3-pil), for
looking at by eye:

    /usr/bin/python3 bench/derived_marks.py strips --cli build/app/ketrilo-cli \\
        --picture docs/derived-marks.png FONT...
"""

import argparse
import json
import multiprocessing
import os
import statistics
import subprocess
import sys
import tempfile

from fontTools.pens.pointInsidePen import PointInsidePen
from fontTools.pens.recordingPen import DecomposingRecordingPen
from fontTools.pens.transformPen import TransformPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from placement_accuracy import (TOLERANCE, centre, designer_marks, font_files,  # noqa: E402
                                glyph_bounds, placed_marks, without_letters)

TWELVE = "ÇçĞğİıÖöŞşÜü"
GROUPS = ("ĞğİŞş", "ÇÖÜ", "çöü")
HIDDEN_MARKS = (0x00A8, 0x00B8)  # the spacing dieresis and cedilla of Latin-1
GRID = 48  # samples per side for the shape overlap
SIZE_TOLERANCE = 0.10  # a derived breve's width and height, of the designer's


def run_cli(cli, source, folder, derive):
    argv = [cli, "convert", source, "-o", folder, "--no-rename", "--json"]
    if not derive:
        argv.append("--no-derive")
    run = subprocess.run(argv, capture_output=True, text=True)
    if run.returncode == 2:
        raise RuntimeError(run.stderr)
    return json.loads(run.stdout)["results"][0]


def letters_after(result):
    created = {e["char"] for e in result.get("created", [])}
    had = {e["char"] for e in result.get("skipped", []) if e.get("reason") == "zaten var"}
    return (created | had) & set(TWELVE)  # the circumflexed letters are counted apart


def count_font(job):
    cli, path = job
    try:
        if "glyf" not in TTFont(path, lazy=True):
            return None
    except Exception:  # not a font the set could read
        return None
    with tempfile.TemporaryDirectory() as work:
        before = letters_after(run_cli(cli, path, os.path.join(work, "a"), False))
        after = letters_after(run_cli(cli, path, os.path.join(work, "b"), True))
    return {"font": os.path.basename(path), "before": len(before), "after": len(after)}


def count(args):
    jobs = [(os.path.abspath(args.cli), p) for p in font_files(args.fonts)]
    with multiprocessing.Pool(args.jobs) as pool:
        rows = [r for r in pool.imap(count_font, jobs) if r]
    print("| font | letters without deriving | with deriving |")
    print("|---|---:|---:|")
    for r in rows:
        print(f"| {r['font']} | {r['before']} | {r['after']} |")
    before = sum(r["before"] == 12 for r in rows)
    after = sum(r["after"] == 12 for r in rows)
    print(f"\n{len(rows)} TrueType fonts: {before} with all twelve letters without deriving, "
          f"{after} with deriving")


def hide_cff_names(font):
    """Names every glyph of a CFF font by its number, so that no mark is
    found by its name: the CFF charset holds the names that post format 3
    drops in TrueType. The other tables, read by glyph number, are read
    after the new order is set and so take the new names."""
    order = font.getGlyphOrder()
    numbered = [order[0]] + [f"glyph{i:05d}" for i in range(1, len(order))]
    font.setGlyphOrder(numbered)
    top = font["CFF "].cff.topDictIndex[0]
    strings = top.CharStrings.charStrings
    top.CharStrings.charStrings = {new: strings[old] for old, new in zip(order, numbered)}
    top.charset = numbered


def latin1_model(source, path):
    font = TTFont(source)
    if "glyf" in font:
        glyph_set = font.getGlyphSet()
        glyf = font["glyf"]
        decomposed = {}
        for name in font.getGlyphOrder():
            if glyf[name].isComposite():
                recording = DecomposingRecordingPen(glyph_set)
                glyph_set[name].draw(recording)
                pen = TTGlyphPen(None)
                recording.replay(pen)
                decomposed[name] = pen.glyph()
        for name, glyph in decomposed.items():
            glyf[name] = glyph
    else:
        hide_cff_names(font)
    for table in font["cmap"].tables:
        if table.isUnicode():
            table.cmap = {cp: n for cp, n in table.cmap.items()
                          if 0x20 <= cp <= 0xFF and cp not in HIDDEN_MARKS}
    font["post"].formatType = 3.0
    font.save(path)


def source_of(how):
    """The source a derived mark's "how" names, or None for a mark found."""
    if "türetildi" not in how:
        return None
    if "halkasından" in how or "derece" in how:
        return "C breve from the ring"
    if "i harfinin noktasından" in how:
        return "B dot of i"
    if "iki noktasının" in how:
        return "B one dot of the dieresis"
    if "nokta işaretinden" in how:
        return "B period"
    if "kesilerek" in how:
        return "A cedilla cut from its letter"
    # The derivation's own note, not the notes of layout that may follow it.
    note = next(part for part in how.split(" (") if "türetildi" in part)
    kind = note.split(" ")[0]
    return "A " + {"sedil": "cedilla", "iki": "dieresis", "nokta": "dot"}.get(kind, kind)


def inside(glyph_set, name, transform, x, y):
    pen = PointInsidePen(glyph_set, (x, y))
    glyph_set[name].draw(TransformPen(pen, transform))
    return pen.getResult()


def mark_parts(font, glyph_name, base_name):
    """The components of a composite other than its first base component."""
    parts, base_seen = [], False
    for c in font["glyf"][glyph_name].components:
        if c.glyphName == base_name and not base_seen:
            base_seen = True
            continue
        parts.append((c.glyphName, (1, 0, 0, 1, c.x, c.y)))
    return parts


def overlap(set_a, parts_a, box_a, set_b, parts_b, box_b):
    """Intersection over union of two shapes, their boxes centred on each other."""
    (ax, ay), (bx, by) = centre(box_a), centre(box_b)
    half_w = max(box_a[2] - box_a[0], box_b[2] - box_b[0]) / 2
    half_h = max(box_a[3] - box_a[1], box_b[3] - box_b[1]) / 2
    both = either = 0
    for i in range(GRID):
        for j in range(GRID):
            u = -half_w + (i + 0.5) * 2 * half_w / GRID
            v = -half_h + (j + 0.5) * 2 * half_h / GRID
            a = any(inside(set_a, n, t, ax + u, ay + v) for n, t in parts_a)
            b = any(inside(set_b, n, t, bx + u, by + v) for n, t in parts_b)
            both += a and b
            either += a or b
    return both / either if either else 0.0


def accuracy_font(job):
    cli, path = job
    try:
        original = TTFont(path)
        if "glyf" not in original:
            return []
        designer = designer_marks(original)
        upem = original["head"].unitsPerEm
        cmap = original.getBestCmap()
        slanted = original["post"].italicAngle != 0
    except Exception:  # a damaged file of the set: nothing to compare with
        return []
    if not designer:
        return []
    rows = []
    with tempfile.TemporaryDirectory() as work:
        model = os.path.join(work, "model.ttf")
        try:
            latin1_model(path, model)
        except Exception:
            return []
        for group in GROUPS:
            measured = [ord(c) for c in group if ord(c) in designer]
            if not measured:
                continue
            source = os.path.join(work, "source.ttf")
            without_letters(TTFont(model), measured, source)
            result = run_cli(cli, source, os.path.join(work, "out"), True)
            placed = placed_marks(result)
            for cp in measured:
                row = {"font": path, "letter": chr(cp), "em": upem, "source": None, "hit": False,
                       "slanted": slanted}
                if cp in placed:
                    box, how = placed[cp][0], placed[cp][2]
                    dx, dy = (a - b for a, b in zip(centre(box), centre(designer[cp])))
                    row.update(source=source_of(how), how=how, dx=dx, dy=dy,
                               hit=max(abs(dx), abs(dy)) <= TOLERANCE * upem)
                    if row["source"] == "C breve from the ring":
                        mine, theirs = box, designer[cp]
                        row["width"] = (mine[2] - mine[0]) / (theirs[2] - theirs[0])
                        row["height"] = (mine[3] - mine[1]) / (theirs[3] - theirs[1])
                        out = TTFont(result["output"])
                        glyph = out["glyf"][out.getBestCmap()[cp]]
                        mark = glyph.components[1]
                        row["overlap"] = overlap(
                            out.getGlyphSet(), [(mark.glyphName, (1, 0, 0, 1, mark.x, mark.y))],
                            box, original.getGlyphSet(),
                            mark_parts(original, cmap[cp], cmap[LETTER_BASES[cp]]), designer[cp])
                rows.append(row)
    return rows


LETTER_BASES = {0x00C7: 0x43, 0x00E7: 0x63, 0x011E: 0x47, 0x011F: 0x67, 0x0130: 0x49,
                0x00D6: 0x4F, 0x00F6: 0x6F, 0x015E: 0x53, 0x015F: 0x73, 0x00DC: 0x55,
                0x00FC: 0x75}


def percent(rows):
    return f"{100 * sum(r['hit'] for r in rows) / len(rows):.0f} %" if rows else "–"


def accuracy(args):
    jobs = [(os.path.abspath(args.cli), p) for p in font_files(args.fonts)]
    with multiprocessing.Pool(args.jobs) as pool:
        rows = [r for rows in pool.imap(accuracy_font, jobs) for r in rows]
    if args.rows:
        with open(args.rows, "w", encoding="utf-8") as out:
            json.dump(rows, out, ensure_ascii=False, indent=1)
    if not rows:
        sys.exit("no font with Turkish letters as composites")
    fonts = {r["font"] for r in rows}
    print(f"{len(fonts)} fonts with Turkish letters as composites, {len(rows)} letters\n")
    print("| source of the mark | letters | within 2 % of the em | upright | slanted |")
    print("|---|---:|---:|---:|---:|")
    sources = sorted({r["source"] for r in rows if r["source"]})
    for source in sources:
        mine = [r for r in rows if r["source"] == source]
        upright = [r for r in mine if not r["slanted"]]
        slanted = [r for r in mine if r["slanted"]]
        print(f"| {source} | {len(mine)} | {percent(mine)} | {percent(upright)} of {len(upright)} "
              f"| {percent(slanted)} of {len(slanted)} |")
    missed = [r for r in rows if not r["source"]]
    print(f"| not built, or built with a mark found | {len(missed)} | |")
    print("\n| letter | letters | built | within 2 % | upright | slanted |")
    print("|---|---:|---:|---:|---:|---:|")
    for letter in "ÇçĞğİÖöŞşÜü":
        mine = [r for r in rows if r["letter"] == letter]
        if mine:
            built = sum(1 for r in mine if r["source"])
            upright = [r for r in mine if not r["slanted"]]
            slanted = [r for r in mine if r["slanted"]]
            print(f"| {letter} | {len(mine)} | {built} | {percent(mine)} | {percent(upright)} "
                  f"| {percent(slanted)} |")
    sized = [r for r in rows if "width" in r]
    if sized:
        close = [r for r in sized if abs(r["width"] - 1) <= SIZE_TOLERANCE
                 and abs(r["height"] - 1) <= SIZE_TOLERANCE]
        print(f"\nDerived breve against the designer's: {len(close)} of {len(sized)} "
              f"({100 * len(close) / len(sized):.0f} %) within 10 % of its width and height "
              f"(width {100 * sum(abs(r['width'] - 1) <= SIZE_TOLERANCE for r in sized) / len(sized):.0f} %, "
              f"height {100 * sum(abs(r['height'] - 1) <= SIZE_TOLERANCE for r in sized) / len(sized):.0f} %; "
              f"median width {statistics.median(r['width'] for r in sized):.2f}, "
              f"height {statistics.median(r['height'] for r in sized):.2f} of the designer's)")
    overlaps = [r["overlap"] for r in rows if "overlap" in r]
    if overlaps:
        print(f"Derived breve against the designer's: shape overlap median "
              f"{statistics.median(overlaps):.2f} over {len(overlaps)} letters "
              f"(quartiles {statistics.quantiles(overlaps, n=4)[0]:.2f}, "
              f"{statistics.quantiles(overlaps, n=4)[2]:.2f})")


STRIP_TEXT = "Ğ ğ İ Ş ş Ö Ü"
STRIP_SIZE = 64


def strips(args):
    from PIL import Image, ImageDraw, ImageFont

    rows = []
    with tempfile.TemporaryDirectory() as work:
        for index, path in enumerate(args.fonts):
            model = os.path.join(work, f"model{index}.ttf")
            latin1_model(path, model)
            font = TTFont(model)
            for table in font["cmap"].tables:
                if table.isUnicode():
                    for ch in STRIP_TEXT.replace(" ", ""):
                        table.cmap.pop(ord(ch), None)
            font.save(model)
            result = run_cli(args.cli, model, os.path.join(work, f"out{index}"), True)
            if not result.get("success"):
                sys.exit(f"{path}: {result}")
            family = TTFont(path)["name"].getDebugName(4) or os.path.basename(path)
            rows.append((family, path, result["output"]))
        label_font = ImageFont.load_default()
        width = 40 + max(
            ImageFont.truetype(p, STRIP_SIZE).getbbox(STRIP_TEXT)[2] for _, p, _ in rows) + 160
        line = int(STRIP_SIZE * 1.45)
        picture = Image.new("RGB", (width, len(rows) * (2 * line + 36) + 10), "white")
        draw = ImageDraw.Draw(picture)
        y = 10
        for family, designer, derived in rows:
            draw.text((20, y), family, fill=(90, 90, 90), font=label_font)
            y += 18
            for label, path in (("designer", designer), ("derived", derived)):
                draw.text((20, y + line // 2), label, fill=(120, 120, 120), font=label_font)
                draw.text((120, y + int(STRIP_SIZE * 0.3)), STRIP_TEXT, fill="black",
                          font=ImageFont.truetype(path, STRIP_SIZE))
                y += line
            draw.line((20, y + 8, width - 20, y + 8), fill=(220, 220, 220))
            y += 18
        picture.save(args.picture)
    print(args.picture)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     epilog=__doc__.split("\n\n", 1)[1],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("what", choices=("count", "accuracy", "strips"))
    parser.add_argument("--cli", required=True, help="the ketrilo-cli to run")
    parser.add_argument("--rows", help="accuracy: write every measured letter to this JSON file")
    parser.add_argument("--picture", help="strips: the PNG file to write")
    parser.add_argument("--jobs", type=int, default=min(6, os.cpu_count()))
    parser.add_argument("fonts", nargs="+", help="font files or folders")
    args = parser.parse_args()
    {"count": count, "accuracy": accuracy, "strips": strips}[args.what](args)


if __name__ == "__main__":
    main()
