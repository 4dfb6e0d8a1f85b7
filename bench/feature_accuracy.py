#!/usr/bin/python3
"""Whether Turkish text is set as the designer set it, feature by feature.

For every font given (the Debian fonts with small capitals, alternates and
ligatures by default), a Latin-1 model is made: fontTools' subsetter keeps
every character but the twelve Turkish letters (so their small capitals,
alternates and other forms go with them, as glyphs nothing reaches) and the
TRK, AZE and CRT language systems are taken out. The model is converted by
ketrilo-cli with the window's defaults (layout "designer"), and strings of
Turkish text are shaped with `hb-shape --language=tr`, with each feature the
designer's font has, in the converted font and in the designer's own.

A case (font, feature, string) counts as set like the designer's when every
character (HarfBuzz's cluster) is drawn alike in both: the ink box of the
cluster's glyphs, placed where HarfBuzz puts them, within 6 % of the em on
each edge, and the same advance within 2 % of the em. Outlines, not names:
a small capital, an alternate, a ligature or a missing mark or dot moves an
edge or the advance. The fi rule is the default features (no -f) on
"fikir" and "fi".

English text must be set alike before and after: the same glyphs and
positions under each feature, on the model and the converted font.

    /usr/bin/python3 bench/feature_accuracy.py --cli build/app/ketrilo-cli [FONT...]
"""

import argparse
import collections
import json
import os
import subprocess
import sys
import tempfile

from fontTools import subset
from fontTools.pens.basePen import BasePen
from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont

DEFAULT_FONTS = [
    "/usr/share/fonts/opentype/ebgaramond/EBGaramond12-Regular.otf",
    "/usr/share/fonts/truetype/vollkorn/Vollkorn-Regular.ttf",
    "/usr/share/fonts/truetype/vollkorn/Vollkorn-Italic.ttf",
    "/usr/share/fonts/truetype/gentiumplus/GentiumPlus-Regular.ttf",
    "/usr/share/fonts/truetype/charis/CharisSIL-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoSerifDisplay-Regular.ttf",
    "/usr/share/fonts/truetype/lato/Lato-Regular.ttf",
    "/usr/share/fonts/truetype/crosextra/Carlito-Regular.ttf",
    "/usr/share/fonts/opentype/linux-libertine/LinLibertine_R.otf",
    "/usr/share/fonts/opentype/linux-libertine/LinBiolinum_R.otf",
]
TURKISH = [0xC7, 0xE7, 0x11E, 0x11F, 0x130, 0x131, 0xD6, 0xF6, 0x15E, 0x15F, 0xDC, 0xFC]
TURKISH_LANGUAGES = ("TRK ", "AZE ", "CRT ")
FEATURES = (["", "smcp", "c2sc", "case", "salt", "sups", "sinf", "ordn", "pcap", "c2pc"]
            + ["ss%02d" % n for n in range(1, 21)] + ["cv%02d" % n for n in range(1, 100)])
STRINGS = ["çiğ şık sinir sınır", "ÇİĞ ŞIK SİNİR SINIR", "fikir fi", "gğ ğüöçş",
           "Iğdır İzmir Ödül Üzüm Çiçek Şişli", "ığıiçöşü"]
ENGLISH = "office fjord finish Quick Brown Fox 0123 gig"
EDGE = 0.06
ADVANCE = 0.02


def latin1_model(source, path):
    font = TTFont(source)
    keep_only(font, [cp for cp in font.getBestCmap() if cp not in TURKISH])
    font.save(path)


def keep_only(font, unicodes):
    """The font cut to `unicodes` with every table, feature and name kept, and
    the Turkish language systems taken out (their forms are what is built)."""
    options = subset.Options()
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.glyph_names = True
    options.hinting = True
    options.legacy_kern = True
    options.drop_tables = []
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=unicodes)
    subsetter.subset(font)
    if "GSUB" in font and font["GSUB"].table.ScriptList:
        for record in font["GSUB"].table.ScriptList.ScriptRecord:
            languages = [l for l in record.Script.LangSysRecord
                         if l.LangSysTag not in TURKISH_LANGUAGES]
            record.Script.LangSysRecord = languages
            record.Script.LangSysCount = len(languages)


def features_of(path):
    font = TTFont(path)
    if "GSUB" not in font or not font["GSUB"].table.FeatureList:
        return [""]
    tags = {r.FeatureTag for r in font["GSUB"].table.FeatureList.FeatureRecord}
    return [f for f in FEATURES if f == "" or f in tags]


def shape(path, features, language, text):
    run = subprocess.run(["hb-shape", "--output-format=json", "--no-glyph-names",
                          "--features=" + features,
                          "--language=" + language, path, text],
                         capture_output=True, text=True, check=True)
    return json.loads(run.stdout)


class InkBoundsPen(BasePen):
    """The bounds of the contours that draw ink: a contour of no width or no
    height (the points ı keeps of i's dot for i's glyph program) draws
    nothing and is left out, as a renderer's coverage leaves it out."""

    def __init__(self, glyph_set):
        super().__init__(glyph_set)
        self.bounds = None
        self._points = []

    def _moveTo(self, p):
        self._points = [p]

    def _lineTo(self, p):
        self._points.append(p)

    def _curveToOne(self, p1, p2, p3):
        self._points += [p1, p2, p3]

    def _qCurveToOne(self, p1, p2):
        self._points += [p1, p2]

    def _closePath(self):
        xs = [x for x, _ in self._points]
        ys = [y for _, y in self._points]
        if self._points and min(xs) < max(xs) and min(ys) < max(ys):
            box = (min(xs), min(ys), max(xs), max(ys))
            self.bounds = box if self.bounds is None else (
                min(box[0], self.bounds[0]), min(box[1], self.bounds[1]),
                max(box[2], self.bounds[2]), max(box[3], self.bounds[3]))
        self._points = []

    _endPath = _closePath


class Ink:
    """The ink of HarfBuzz's clusters, from a font's outlines."""

    def __init__(self, path):
        self.font = TTFont(path)
        self.glyphs = self.font.getGlyphSet()
        self.order = self.font.getGlyphOrder()
        self.em = self.font["head"].unitsPerEm

    def clusters(self, shaped):
        boxes = collections.OrderedDict()
        x = 0
        for g in shaped:
            name = self.order[g["g"]]
            pen = InkBoundsPen(self.glyphs)
            self.glyphs[name].draw(TransformPen(pen, (1, 0, 0, 1, x + g["dx"], g["dy"])))
            box, advance = boxes.get(g["cl"], (None, 0))
            if pen.bounds:
                box = pen.bounds if box is None else (
                    min(box[0], pen.bounds[0]), min(box[1], pen.bounds[1]),
                    max(box[2], pen.bounds[2]), max(box[3], pen.bounds[3]))
            boxes[g["cl"]] = (box, advance + g["ax"])
            x += g["ax"]
        # Boxes from each cluster's own origin.
        out, x = [], 0
        for cluster, (box, advance) in boxes.items():
            if box:
                box = tuple(v - x if i % 2 == 0 else v for i, v in enumerate(box))
            out.append((cluster, box, advance))
            x += advance
        return out


def alike(a, b, em_a, em_b, skipped=frozenset()):
    if len(a) != len(b):
        return False
    for (ca, box_a, adv_a), (cb, box_b, adv_b) in zip(a, b):
        if ca != cb:
            return False
        if ca in skipped:
            continue
        if (box_a is None) != (box_b is None):
            return False
        if abs(adv_a / em_a - adv_b / em_b) > ADVANCE:
            return False
        if box_a and any(abs(p / em_a - q / em_b) > EDGE for p, q in zip(box_a, box_b)):
            return False
    return True


def convert(cli, source, folder):
    run = subprocess.run([cli, "convert", source, "-o", folder, "--no-rename", "--json"],
                         capture_output=True, text=True)
    result = json.loads(run.stdout)["results"][0]
    if not result.get("success"):
        raise RuntimeError(result.get("error"))
    return result["output"]


def checks(path):
    ots = subprocess.run(["ots-sanitize", path], capture_output=True, text=True)
    try:
        font = TTFont(path)
        for tag in font.keys():
            font[tag]
        fonttools = True
    except Exception:  # noqa: BLE001 - any failure to read is the finding
        fonttools = False
    return ots.returncode == 0, fonttools


def english_alike(model, converted, features):
    for feature in features:
        for language in ("en", "de", "fr"):
            if shape(model, feature, language, ENGLISH) != shape(converted, feature, language,
                                                                ENGLISH):
                return False
    return True


# The Turkish letters and their bases.
BASES = {"Ç": "C", "ç": "c", "Ğ": "G", "ğ": "g", "İ": "I", "ı": "i", "Ö": "O", "ö": "o",
         "Ş": "S", "ş": "s", "Ü": "U", "ü": "u"}


def designer_gaps(ink, source, feature):
    """The letters the designer's own font sets in Turkish without the
    feature's form although their bases take it, and i and ı where it sets
    the two alike or sets i as in English: there the designer gives nothing
    to compare with."""
    def set_as(text, feature):
        return ink.clusters(shape(source, feature, "tr", text))

    gaps = set()
    if not feature:
        return gaps
    for letter, base in BASES.items():
        if (set_as(letter, feature) == set_as(letter, "")
                and set_as(base, feature) != set_as(base, "")):
            gaps.add(letter)
    turkish_i = set_as("i", feature)
    if (alike(turkish_i, set_as("ı", feature), ink.em, ink.em)
            or turkish_i == ink.clusters(shape(source, feature, "en", "i"))):
        gaps |= {"i", "ı"}
    return gaps


def designer_ligates_fi(ink, source):
    """Whether the designer's own font sets "fi" in Turkish as one ligature,
    as in English: then it has no Turkish rule to compare with."""
    turkish = ink.clusters(shape(source, "", "tr", "fi"))
    return len(turkish) == 1 and turkish == ink.clusters(shape(source, "", "en", "fi"))


def clusters_of(text, letters):
    """The clusters (hb-shape's character indices) of the text's characters among `letters`."""
    return {at for at, c in enumerate(text) if c in letters}


def measure(cli, source, folder):
    stem = os.path.splitext(os.path.basename(source))[0]
    model = os.path.join(folder, stem + os.path.splitext(source)[1])
    latin1_model(source, model)
    converted = convert(cli, model, os.path.join(folder, "out"))
    features = features_of(source)
    designer, ours = Ink(source), Ink(converted)
    rows = []
    ligates_fi = designer_ligates_fi(designer, source)
    for feature in features:
        gaps = designer_gaps(designer, source, feature)
        for text in STRINGS:
            theirs = designer.clusters(shape(source, feature, "tr", text))
            mine = ours.clusters(shape(converted, feature, "tr", text))
            same = alike(theirs, mine, designer.em, ours.em)
            beside_gaps = alike(theirs, mine, designer.em, ours.em, clusters_of(text, gaps))
            if ligates_fi and "fi" in text:
                beside_gaps = None  # nothing to compare with
            rows.append((stem, feature or "(default)", text, same, beside_gaps))
    ots, fonttools = checks(converted)
    return rows, ots, fonttools, english_alike(model, converted, features)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", required=True)
    parser.add_argument("--misses", action="store_true", help="list the cases set otherwise")
    parser.add_argument("fonts", nargs="*", default=DEFAULT_FONTS)
    args = parser.parse_args()
    all_rows = []
    with tempfile.TemporaryDirectory() as folder:
        for source in args.fonts:
            if not os.path.exists(source):
                print("missing:", source, file=sys.stderr)
                continue
            rows, ots, fonttools, english = measure(os.path.abspath(args.cli), source, folder)
            all_rows += rows
            by_feature = collections.OrderedDict()
            for _, feature, _, same, _ in rows:
                by_feature.setdefault(feature, []).append(same)
            print("%s  (OTS %s, fontTools %s, English alike %s)" % (
                os.path.basename(source), "ok" if ots else "FAILS",
                "ok" if fonttools else "FAILS", "yes" if english else "NO"))
            print("  " + "  ".join("%s %d/%d" % (f, sum(v), len(v)) for f, v in by_feature.items()))
            if args.misses:
                for stem, feature, text, same, beside_gaps in rows:
                    if not same:
                        print("    otherwise: %s %r%s" % (
                            feature, text, " (beside the designer's gaps too)"
                            if beside_gaps is False else ""))
    print()
    print("| feature | cases | set like the designer's | beside the designer's own gaps |")
    print("| --- | ---: | ---: | ---: |")
    groups = collections.OrderedDict()
    for _, feature, text, same, beside_gaps in all_rows:
        group = feature if feature in ("(default)", "smcp", "c2sc", "case", "salt") else (
            "ss01–ss20" if feature.startswith("ss") else "cv01–cv99" if feature.startswith("cv")
            else "sups, sinf, ordn, pcap, c2pc")
        groups.setdefault(group, []).append((same, beside_gaps))
    fi = [(same, beside) for _, feature, text, same, beside in all_rows
          if feature == "(default)" and text.startswith("fikir")]
    groups["fi rule"] = fi
    groups["all"] = [(same, beside) for *_, same, beside in all_rows]
    for group, values in groups.items():
        comparable = [v[1] for v in values if v[1] is not None]
        print("| %s | %d | %.1f %% | %s |" % (
            group, len(values), 100 * sum(v[0] for v in values) / len(values),
            "%.1f %% of %d" % (100 * sum(comparable) / len(comparable), len(comparable))
            if comparable else "–"))


if __name__ == "__main__":
    main()
