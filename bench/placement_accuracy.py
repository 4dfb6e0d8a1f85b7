#!/usr/bin/python3
"""How close Ketrilo puts each mark to where the font's designer put it.

For every TrueType font given (files or folders, searched recursively) that
has Turkish letters as composites of their base letter and a mark, the
letters of a scenario are taken out of the character map, the font is
converted by ketrilo-cli with each placement ("rules", "font"), and each
rebuilt mark is compared with the designer's: a mark counts as placed when the
centre of its box lies within 2 % of the em of the centre of the designer's
mark box on both axes. Centres, not edges, because a conversion may use
another glyph of the same mark than the designer did (a combining breve where
the designer took a capital one).

Scenarios: "ĞğİıŞş" (the letters Latin-1 fonts lack) and "all twelve". ı has
no mark and is not counted. Letters a conversion cannot build count as missed.

Run it with Debian's python3 (fontTools: python3-fonttools) on a built
ketrilo-cli:

    /usr/bin/python3 bench/placement_accuracy.py --cli build/app/ketrilo-cli \\
        ../shared/fonts /usr/share/fonts/truetype

The measurement in README.md used the developers' set and the Debian font
packages of `scripts/deps.sh bench` (not needed by the build or the tests).
"""

import argparse
import collections
import json
import multiprocessing
import os
import subprocess
import sys
import tempfile

from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont

# letter, base letter
LETTERS = {
    0x00C7: 0x43, 0x00E7: 0x63, 0x011E: 0x47, 0x011F: 0x67, 0x0130: 0x49,
    0x00D6: 0x4F, 0x00F6: 0x6F, 0x015E: 0x53, 0x015F: 0x73, 0x00DC: 0x55, 0x00FC: 0x75,
}
DOTLESS_I = 0x0131
SCENARIOS = {
    "ĞğİıŞş": [0x011E, 0x011F, 0x0130, DOTLESS_I, 0x015E, 0x015F],
    "all twelve": list(LETTERS) + [DOTLESS_I],
}
PLACEMENTS = ("rules", "font")
TOLERANCE = 0.02  # of the em
FAMILY_FLOOR = 0.75
ANCHORED = " (çapa)"


def font_files(paths):
    for path in paths:
        if os.path.isdir(path):
            for folder, _, names in sorted(os.walk(path)):
                for name in sorted(names):
                    if name.lower().endswith(".ttf"):
                        yield os.path.join(folder, name)
        elif path.lower().endswith(".ttf"):
            yield path


def glyph_bounds(glyph_set, name, transform=(1, 0, 0, 1, 0, 0)):
    pen = BoundsPen(glyph_set)
    glyph_set[name].draw(TransformPen(pen, transform))
    return pen.bounds


def union(boxes):
    boxes = [b for b in boxes if b]
    if not boxes:
        return None
    return (min(b[0] for b in boxes), min(b[1] for b in boxes),
            max(b[2] for b in boxes), max(b[3] for b in boxes))


def centre(box):
    return ((box[0] + box[2]) / 2, (box[1] + box[3]) / 2)


def component_transform(component):
    if hasattr(component, "transform"):
        (a, b), (c, d) = component.transform
    else:
        a, b, c, d = 1, 0, 0, 1
    return (a, b, c, d, component.x, component.y)


def marks_box(font, glyph_name, base_name):
    """The box of a composite's components other than its base; None when
    the glyph is no composite of the base and a mark."""
    glyph = font["glyf"][glyph_name]
    if not glyph.isComposite():
        return None
    components = glyph.components
    if base_name not in [c.glyphName for c in components]:
        return None
    glyph_set = font.getGlyphSet()
    boxes = []
    base_seen = False
    for component in components:
        if component.glyphName == base_name and not base_seen:
            base_seen = True
            continue
        if getattr(component, "firstPt", None) is not None:
            return None  # placed by point matching: no plain offset to compare
        box = glyph_bounds(glyph_set, component.glyphName, component_transform(component))
        if box and box[2] > box[0] and box[3] > box[1]:
            boxes.append(box)  # not an empty helper glyph of one point
    return union(boxes)


def designer_marks(font):
    """Letter -> designer's mark box, for the letters that are composites."""
    cmap = font.getBestCmap() or {}
    found = {}
    for letter, base in LETTERS.items():
        if letter in cmap and base in cmap and cmap[letter] in font["glyf"]:
            try:
                box = marks_box(font, cmap[letter], cmap[base])
            except Exception:  # damaged glyph data: not a letter to measure
                box = None
            if box:
                found[letter] = box
    return found


def without_letters(font, code_points, path):
    for table in font["cmap"].tables:
        if table.isUnicode():
            for cp in code_points:
                table.cmap.pop(cp, None)
    font.save(path)


def convert(cli, source, folder, placement):
    run = subprocess.run([cli, "convert", source, "-o", folder, "--no-rename", "--json",
                          "--no-derive", "--placement", placement],
                         capture_output=True, text=True)
    if run.returncode == 2:
        raise RuntimeError(run.stderr)
    batch = json.loads(run.stdout)
    return batch["results"][0]


def placed_marks(result):
    """Letter -> (mark box, anchored) of each composite the conversion built."""
    if not result.get("success"):
        return {}
    font = TTFont(result["output"])
    glyph_set = font.getGlyphSet()
    placed = {}
    for entry in result["created"]:
        letter = ord(entry["char"])
        if letter not in LETTERS:
            continue
        glyph = font["glyf"][entry["glyph"]]
        mark = glyph.components[1]
        box = glyph_bounds(glyph_set, mark.glyphName, (1, 0, 0, 1, mark.x, mark.y))
        placed[letter] = (box, entry["how"].endswith(ANCHORED), entry["how"], mark.glyphName)
    return placed


def unmapped(font):
    """The glyphs no code point maps to."""
    mapped = set()
    for table in font["cmap"].tables:
        mapped.update(table.cmap.values())
    return set(font.getGlyphOrder()) - mapped


def group_of(how, mark, rules_mark, unmapped_glyphs):
    """Which way "font" placed a letter, read from its "how" and mark glyph."""
    if how is None:
        return "not built"
    if mark != rules_mark and mark in unmapped_glyphs:
        return "capital form of the mark"
    anchored = how.endswith(ANCHORED)
    donor = " via " in how
    if anchored:
        return "donor carried by anchors" if donor else "anchors"
    return "donor's height, by its rules" if donor else "by its rules"


def family_of(font):
    names = font["name"]
    for name_id in (16, 1):
        record = names.getName(name_id, 3, 1, 0x409) or names.getName(name_id, 1, 0, 0)
        if record:
            return record.toUnicode()
    return "?"


def measure_font(job):
    cli, path = job
    try:
        font = TTFont(path)
        if "glyf" not in font:
            return []
        designer = designer_marks(font)
        upem = font["head"].unitsPerEm
        family = family_of(font)
        unmapped_glyphs = unmapped(font)
    except Exception:  # the set's damaged files: nothing to compare with
        return []
    if not designer:
        return []
    rows = []
    with tempfile.TemporaryDirectory() as work:
        for scenario, code_points in SCENARIOS.items():
            measured = [cp for cp in code_points if cp in designer]
            if not measured:
                continue
            source = os.path.join(work, "source.ttf")
            without_letters(TTFont(path), code_points, source)
            placed_by = {}
            for placement in PLACEMENTS:
                out = os.path.join(work, placement)
                placed = placed_by[placement] = placed_marks(convert(cli, source, out, placement))
                for cp in measured:
                    row = {"font": path, "family": family, "scenario": scenario,
                           "placement": placement, "letter": chr(cp), "em": upem}
                    if cp in placed:
                        box, anchored, how, mark = placed[cp]
                        rules_mark = placed_by["rules"].get(cp, (None,) * 4)[3]
                        row["group"] = group_of(how, mark, rules_mark, unmapped_glyphs)
                        (dx, dy) = (a - b for a, b in zip(centre(box), centre(designer[cp])))
                        row.update(dx=dx, dy=dy, anchored=anchored, how=how,
                                   hit=max(abs(dx), abs(dy)) <= TOLERANCE * upem)
                    else:
                        row.update(hit=False, anchored=False, how=None, group="not built")
                    rows.append(row)
    return rows


def share(rows):
    return sum(r["hit"] for r in rows) / len(rows) if rows else 0.0


def percent(rows):
    return f"{100 * share(rows):.0f} %" if rows else "–"


def print_groups(rows):
    print("\nBy the way \"font\" placed each mark (both scenarios)\n")
    print("| placed by | marks | within 2 % |")
    print("|---|---|---|")
    font_rows = [r for r in rows if r["placement"] == "font"]
    groups = collections.Counter(r["group"] for r in font_rows)
    for group, count in groups.most_common():
        mine = [r for r in font_rows if r["group"] == group]
        print(f"| {group} | {count} | {percent(mine)} |")


def print_families(rows):
    print("\nBy family (both scenarios)\n")
    print("| family | fonts | marks | \"rules\" | \"font\" |")
    print("|---|---|---|---|---|")
    families = sorted({r["family"] for r in rows})
    by_share = []
    for family in families:
        mine = [r for r in rows if r["family"] == family]
        by = {p: [r for r in mine if r["placement"] == p] for p in PLACEMENTS}
        by_share.append((share(by["font"]), family, len({r["font"] for r in mine}), by))
    for _, family, fonts, by in sorted(by_share):
        print(f"| {family} | {fonts} | {len(by['font'])} | {percent(by['rules'])} | "
              f"{percent(by['font'])} |")
    below = [family for value, family, _, _ in by_share if value < FAMILY_FLOOR]
    print(f"\n{len(below)} of {len(families)} families below {100 * FAMILY_FLOOR:.0f} % with "
          f"\"font\"")


def print_report(rows):
    fonts = {r["font"] for r in rows}
    print(f"{len(fonts)} fonts with Turkish letters as composites\n")
    print("| letters taken out | marks | \"rules\" | \"font\" | \"font\": by anchors | "
          "\"font\": by its rules |")
    print("|---|---|---|---|---|---|")
    for scenario in SCENARIOS:
        by = {p: [r for r in rows if r["scenario"] == scenario and r["placement"] == p]
              for p in PLACEMENTS}
        anchored = [r for r in by["font"] if r["anchored"]]
        unanchored = [r for r in by["font"] if not r["anchored"]]
        print(f"| {scenario} | {len(by['rules'])} | {percent(by['rules'])} | "
              f"{percent(by['font'])} | {percent(anchored)} of {len(anchored)} | "
              f"{percent(unanchored)} of {len(unanchored)} |")
    overall = {p: [r for r in rows if r["placement"] == p] for p in PLACEMENTS}
    print(f"| both | {len(overall['rules'])} | {percent(overall['rules'])} | "
          f"{percent(overall['font'])} | | |")

    print("\nBy letter (both scenarios): share within 2 %, and marks \"font\" places worse "
          "than \"rules\" (hit by \"rules\", missed by \"font\"), with their mean offset from "
          "the designer's in % of the em")
    print("\n| letter | marks | \"rules\" | \"font\" | worse with \"font\" | mean dx, dy of those |")
    print("|---|---|---|---|---|---|")
    key = lambda r: (r["font"], r["scenario"], r["letter"])
    rules = {key(r): r for r in overall["rules"]}
    for letter in [chr(cp) for cp in LETTERS]:
        mine = [r for r in overall["font"] if r["letter"] == letter]
        theirs = [r for r in overall["rules"] if r["letter"] == letter]
        worse = [r for r in mine if not r["hit"] and rules[key(r)]["hit"]]
        moved = [r for r in worse if "dx" in r]
        mean = ""
        if moved:
            mx = sum(100 * r["dx"] / r["em"] for r in moved) / len(moved)
            my = sum(100 * r["dy"] / r["em"] for r in moved) / len(moved)
            mean = f"{mx:+.1f}, {my:+.1f}"
        print(f"| {letter} | {len(mine)} | {percent(theirs)} | {percent(mine)} | "
              f"{len(worse)} | {mean} |")
    print_groups(rows)
    print_families(rows)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     epilog=__doc__.split("\n\n", 1)[1],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cli", required=True, help="the ketrilo-cli to run")
    parser.add_argument("--rows", help="write every measured mark to this JSON file")
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("fonts", nargs="+", help="font files or folders")
    args = parser.parse_args()

    jobs = [(os.path.abspath(args.cli), path) for path in font_files(args.fonts)]
    with multiprocessing.Pool(args.jobs) as pool:
        rows = [row for rows in pool.imap(measure_font, jobs) for row in rows]
    if args.rows:
        with open(args.rows, "w", encoding="utf-8") as out:
            json.dump(rows, out, ensure_ascii=False, indent=1)
    if not rows:
        sys.exit("no font with Turkish letters as composites")
    print_report(rows)


if __name__ == "__main__":
    main()
