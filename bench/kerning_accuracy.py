#!/usr/bin/python3
"""How close Ketrilo's kerning of the new letters comes to the designer's.

Each font given (default: the Regular, Bold, Italic and Bold Italic of the
Debian fonts with kerning listed in DEFAULT_FONTS) is cut by fontTools'
subsetter to Latin-1 (kerning, kern table and hinting kept), which takes
out Ğ ğ İ ı Ş ş, and converted by ketrilo-cli with "--layout base" (the
base's kerning copied) and "--layout designer" (kerning measured on the
outlines). Every pair of a new letter with a Latin letter or punctuation
mark, both ways, is shaped by hb-shape in the converted font and in the
designer's own font; a pair counts as right when the two kerning values lie
within 1 % of the em.

Ink is measured as the engine measures it: the glyphs' leftmost and
rightmost ink in horizontal bands of 1 % of the em, and the distance in the
plane between those edges (negative by the overlap within one band). A pair
comes "closer" when its ink comes closer than the base pair's (the same pair
with the base letters, i for ı, in the Latin-1 model) by more than 1 % of
the em; it "collides" when its ink touches or overlaps where the base pair's
does not.

Run it with Debian's python3 (fontTools) on a built ketrilo-cli:

    /usr/bin/python3 bench/kerning_accuracy.py --cli build/app/ketrilo-cli
"""

import argparse
import glob
import json
import math
import multiprocessing
import os
import subprocess
import sys
import tempfile

from fontTools import subset
from fontTools.pens.basePen import BasePen
from fontTools.ttLib import TTFont

DEFAULT_FONTS = [
    "/usr/share/fonts/truetype/lato/Lato-{Regular,Bold,Italic,BoldItalic}.ttf",
    "/usr/share/fonts/truetype/crosextra/*.ttf",
    "/usr/share/fonts/opentype/ebgaramond/EBGaramond12-{Regular,Bold,Italic}.otf",
    "/usr/share/fonts/truetype/vollkorn/Vollkorn-{Regular,Bold,Italic,BoldItalic}.ttf",
    "/usr/share/fonts/truetype/gentiumplus/GentiumPlus-*.ttf",
    "/usr/share/fonts/truetype/charis/*.ttf",
    "/usr/share/fonts/truetype/noto/Noto{Sans,Serif}-{Regular,Bold,Italic,BoldItalic}.ttf",
    "/usr/share/fonts/truetype/liberation2/Liberation{Sans,Serif}-*.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVu{Sans,Serif}{,-Bold}.ttf",
    "/usr/share/fonts/truetype/open-sans/OpenSans-{Regular,Bold,Italic,BoldItalic}.ttf",
    "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-{Regular,Bold,Italic}.ttf",
]

# new letter -> base letter
NEW_LETTERS = {"Ğ": "G", "ğ": "g", "İ": "I", "ı": "i", "Ş": "S", "ş": "s"}
PARTNERS = ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
            ".,:;!?'\"()[]-/«»")
LATIN_1 = list(range(0x20, 0x7F)) + list(range(0xA0, 0x100))
LAYOUTS = ("base", "designer")
TOLERANCE = 0.01  # of the em
CLOSER = 0.01  # of the em
REACH = 0.25  # of the em: ink farther apart is not near
BANDS_PER_EM = 100


def expand(pattern):
    """Brace alternatives, then the shell's glob."""
    start = pattern.find("{")
    if start < 0:
        return sorted(glob.glob(pattern))
    end = pattern.index("}", start)
    return [path for choice in pattern[start + 1:end].split(",")
            for path in expand(pattern[:start] + choice + pattern[end + 1:])]


def latin1_model(path, out):
    options = subset.Options()
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.legacy_kern = True
    options.hinting = True
    options.glyph_names = True
    options.notdef_outline = True
    font = TTFont(path)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=LATIN_1)
    subsetter.subset(font)
    font.save(out)


def convert(cli, source, folder, layout):
    run = subprocess.run([cli, "convert", source, "-o", folder, "--no-rename", "--json",
                          "--no-circumflex", "--layout", layout],
                         capture_output=True, text=True)
    if run.returncode == 2:
        raise RuntimeError(run.stderr)
    result = json.loads(run.stdout)["results"][0]
    return result["output"] if result.get("success") else None


def shaped_kerning(path, texts):
    """Text -> kerning: the shaped width less the glyphs' own advances."""
    font = TTFont(path)
    metrics = font["hmtx"].metrics
    order = font.getGlyphOrder()
    with tempfile.NamedTemporaryFile("w", suffix=".txt", encoding="utf-8",
                                     delete=False) as listing:
        listing.write("\n".join(texts) + "\n")
    try:
        run = subprocess.run(["hb-shape", path, f"--text-file={listing.name}",
                              "--output-format=json", "--no-glyph-names", "--language=en",
                              "--features=-liga,-clig,-dlig,-calt"],
                             capture_output=True, text=True, check=True)
    finally:
        os.unlink(listing.name)
    values = {}
    for text, line in zip(texts, run.stdout.splitlines()):
        glyphs = json.loads(line)
        if len(glyphs) != 2 or any(g["g"] == 0 for g in glyphs):
            continue
        width = sum(g["ax"] for g in glyphs)
        values[text] = (width - sum(metrics[order[g["g"]]][0] for g in glyphs),
                        [order[g["g"]] for g in glyphs])
    return values


class ProfilePen(BasePen):
    """Leftmost and rightmost ink in each horizontal band."""

    def __init__(self, glyph_set, band):
        super().__init__(glyph_set)
        self.band = band
        self.extents = {}
        self.here = None

    def _note(self, band, x):
        low, high = self.extents.get(band, (x, x))
        self.extents[band] = (min(low, x), max(high, x))

    def _line(self, a, b):
        if a[1] > b[1]:
            a, b = b, a
        for band in range(math.floor(a[1] / self.band), math.floor(b[1] / self.band) + 1):
            if b[1] == a[1]:
                self._note(band, a[0])
                self._note(band, b[0])
                continue
            for y in (max(a[1], band * self.band), min(b[1], (band + 1) * self.band)):
                self._note(band, a[0] + (b[0] - a[0]) * (y - a[1]) / (b[1] - a[1]))

    def _moveTo(self, p):
        self.here = self.start = p

    def _lineTo(self, p):
        self._line(self.here, p)
        self.here = p

    def _curveToOne(self, p1, p2, p3):
        p0 = self.here
        for i in range(1, 17):
            t = i / 16
            u = 1 - t
            q = (u ** 3 * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t ** 3 * p3[0],
                 u ** 3 * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t ** 3 * p3[1])
            self._lineTo(q)

    def _qCurveToOne(self, p1, p2):
        p0 = self.here
        for i in range(1, 17):
            t = i / 16
            u = 1 - t
            self._lineTo((u * u * p0[0] + 2 * u * t * p1[0] + t * t * p2[0],
                          u * u * p0[1] + 2 * u * t * p1[1] + t * t * p2[1]))

    def _closePath(self):
        if self.here != self.start:
            self._lineTo(self.start)


class Ink:
    def __init__(self, path):
        self.font = TTFont(path)
        self.glyph_set = self.font.getGlyphSet()
        self.band = self.font["head"].unitsPerEm / BANDS_PER_EM
        self.cache = {}

    def profile(self, name):
        if name not in self.cache:
            pen = ProfilePen(self.glyph_set, self.band)
            self.glyph_set[name].draw(pen)
            self.cache[name] = (self.font["hmtx"].metrics[name][0], pen.extents)
        return self.cache[name]

    def approach(self, left, right, value):
        advance, left_bands = self.profile(left)
        _, right_bands = self.profile(right)
        reach = REACH * self.band * BANDS_PER_EM
        reach_bands = math.ceil(reach / self.band) + 1
        closest = None
        for bl, (_, right_edge) in left_bands.items():
            for br in range(bl - reach_bands, bl + reach_bands + 1):
                if br not in right_bands:
                    continue
                dx = advance + value + right_bands[br][0] - right_edge
                apart = abs(bl - br)
                distance = dx
                if apart:
                    dy = (apart - 1) * self.band
                    distance = dy if dx <= 0 else math.hypot(dx, dy)
                if distance <= reach and (closest is None or distance < closest):
                    closest = distance
        return closest


def pair_texts():
    for letter in NEW_LETTERS:
        for partner in PARTNERS + "".join(NEW_LETTERS):
            yield letter + partner
            yield partner + letter


def base_text(text):
    return "".join(NEW_LETTERS.get(c, c) for c in text)


def measure_font(job):
    cli, path = job
    rows = []
    try:
        with tempfile.TemporaryDirectory() as work:
            source = os.path.join(work, "model" + os.path.splitext(path)[1])
            latin1_model(path, source)
            texts = sorted(set(pair_texts()))
            designer = shaped_kerning(path, texts)
            model = shaped_kerning(source, sorted({base_text(t) for t in texts}))
            model_ink = Ink(source)
            upem = model_ink.font["head"].unitsPerEm
            for layout in LAYOUTS:
                output = convert(cli, source, os.path.join(work, layout), layout)
                if not output:
                    continue
                converted = shaped_kerning(output, texts)
                ink = Ink(output)
                for text in texts:
                    if text not in designer or text not in converted:
                        continue
                    value, glyphs = converted[text]
                    row = {"font": os.path.basename(path), "layout": layout, "pair": text,
                           "designer": designer[text][0], "converted": value, "em": upem}
                    row["right"] = abs(value - row["designer"]) <= TOLERANCE * upem
                    base = model.get(base_text(text))
                    if base:
                        before = model_ink.approach(*base[1], base[0])
                        after = ink.approach(*glyphs, value)
                        row["closer"] = (before is not None and after is not None
                                         and after < before - CLOSER * upem)
                        row["collides"] = (after is not None and after <= 0
                                           and (before is None or before > 0))
                    rows.append(row)
    except Exception as error:  # a font the subsetter or the converter refuses
        print(f"{path}: {error}", file=sys.stderr)
    return rows


def percent(rows):
    return f"{100 * sum(r['right'] for r in rows) / len(rows):.1f} %" if rows else "–"


def print_report(rows):
    fonts = sorted({r["font"] for r in rows})
    print(f"{len(fonts)} fonts, pairs of Ğ ğ İ ı Ş ş with Latin letters and punctuation\n")
    print("Within 1 %: the share of pairs within 1 % of the em of the designer's value, of all"
          " pairs and of those where the designer's value is not the base's copied one.\n")
    print("| font | pairs | within 1 %: base | designer | differing pairs | base | designer "
          "| closer: base | designer | collide: base | designer |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for font in fonts + [None]:
        by = {layout: [r for r in rows if r["layout"] == layout and font in (None, r["font"])]
              for layout in LAYOUTS}
        copied = {(r["font"], r["pair"]): r["converted"] for r in by["base"]}
        differing = {layout: [r for r in by[layout]
                              if copied.get((r["font"], r["pair"])) is not None
                              and abs(copied[(r["font"], r["pair"])] - r["designer"])
                              > TOLERANCE * r["em"]]
                     for layout in LAYOUTS}
        count = {key: {layout: sum(r.get(key, False) for r in by[layout]) for layout in LAYOUTS}
                 for key in ("closer", "collides")}
        print(f"| {font or '**all**'} | {len(by['designer'])} | {percent(by['base'])} | "
              f"{percent(by['designer'])} | {len(differing['designer'])} | "
              f"{percent(differing['base'])} | {percent(differing['designer'])} | "
              f"{count['closer']['base']} | {count['closer']['designer']} | "
              f"{count['collides']['base']} | {count['collides']['designer']} |")
    print("\nBy letter\n")
    print("| letter | pairs | base | designer |")
    print("|---|---:|---:|---:|")
    for letter in NEW_LETTERS:
        by = {layout: [r for r in rows if r["layout"] == layout and letter in r["pair"]]
              for layout in LAYOUTS}
        print(f"| {letter} | {len(by['designer'])} | {percent(by['base'])} | "
              f"{percent(by['designer'])} |")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     epilog=__doc__.split("\n\n", 1)[1],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cli", required=True, help="the ketrilo-cli to run")
    parser.add_argument("--rows", help="write every measured pair to this JSON file")
    parser.add_argument("--jobs", type=int, default=min(6, os.cpu_count()))
    parser.add_argument("fonts", nargs="*", help="font files (default: DEFAULT_FONTS)")
    args = parser.parse_args()

    paths = args.fonts or [p for pattern in DEFAULT_FONTS for p in expand(pattern)]
    jobs = [(os.path.abspath(args.cli), path) for path in paths]
    with multiprocessing.Pool(args.jobs) as pool:
        rows = [row for rows in pool.imap(measure_font, jobs) for row in rows]
    if args.rows:
        with open(args.rows, "w", encoding="utf-8") as out:
            json.dump(rows, out, ensure_ascii=False, indent=1)
    if not rows:
        sys.exit("no pair measured")
    print_report(rows)


if __name__ == "__main__":
    main()
