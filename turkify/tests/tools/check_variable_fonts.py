#!/usr/bin/python3
"""Converts variable fonts with the engine (every letter, marks placed by the
rules and by the font) and compares each written font with static instances,
using tools independent of the font library:

- ots-sanitize accepts it and fontTools decompiles every table and glyph;
- at each named instance and each axis extreme, fontTools' instancer makes a
  static font of the converted one: every new letter has its base's advance,
  and its mark offset (ı: its points) lies within 1 unit of what the engine
  gives converting the same instance of the unconverted font;
- HarfBuzz, shaping the variable font at those instances, gives each new
  letter its base's advance;
- FreeType, at every non-default instance (FT_Set_Var_Design_Coordinates),
  draws each new letter with its base's advance and the instanced outline.

Exit status 0 when every check holds, 1 when one fails, 77 when a tool is
missing (CTest counts that as skipped). A font that is not there is reported
as skipped and the others are checked.

Usage: check_variable_fonts.py --convert TOOL --ft-dump TOOL FONT...
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
BASES = {"Ç": "C", "ç": "c", "Ğ": "G", "ğ": "g", "İ": "I", "ı": "i", "Ö": "O", "ö": "o",
         "Ş": "S", "ş": "s", "Ü": "U", "ü": "u"}
TOLERANCE = 1

try:
    from fontTools.ttLib import TTFont
    from fontTools.varLib import instancer
except ImportError:  # pragma: no cover - only without python3-fonttools
    TTFont = None


class Checker:
    def __init__(self, convert, ft_dump, work):
        self.convert_tool = convert
        self.ft_dump = ft_dump
        self.work = work
        self.failures = []
        self.unsound = set()
        # Letters whose mark the instance's own conversion refuses: nothing to
        # compare them with.
        self.not_comparable = []
        self.checks = 0

    def expect(self, ok, text):
        self.checks += 1
        if not ok:
            self.failures.append(text)

    def convert(self, source, dest, mode):
        placement, *derive = mode.split("+")
        run = subprocess.run([self.convert_tool, source, dest, "--all", "--placement", placement] +
                             ["--derive"] * len(derive), capture_output=True, text=True)
        result = json.loads(run.stdout)
        if not result.get("success"):
            raise RuntimeError(f"{source}: conversion failed: {run.stdout}")
        # Letters refused because the mark, as it is there, does not look
        # like one (two dots wider than the base at a bold condensed corner).
        self.unsound = {c["char"] for c in result.get("failed", [])
                        if "işaret gibi görünmüyor" in c["reason"]}
        return {c["char"]: c["glyph"] for c in result["created"]}

    def locations(self, font):
        fvar = font["fvar"]
        default = {a.axisTag: a.defaultValue for a in fvar.axes}
        found = [dict(i.coordinates) for i in fvar.instances]
        for a in fvar.axes:
            for v in (a.minValue, a.maxValue):
                if v != a.defaultValue:
                    found.append({**default, a.axisTag: v})
        unique = []
        for loc in found:
            full = {**default, **loc}
            if full not in unique:
                unique.append(full)
        return unique, default

    def check_font(self, source, placement):
        name = os.path.basename(source)
        out = os.path.join(self.work, f"converted-{name}")
        created = self.convert(source, out, placement)
        what = f"{name} ({placement})"
        sanitized = os.path.join(self.work, "ots.ttf")
        ots = subprocess.run(["ots-sanitize", out, sanitized], capture_output=True, text=True)
        self.expect(ots.returncode == 0, f"{what}: ots-sanitize: {ots.stdout}{ots.stderr}")
        converted = TTFont(out)
        for tag in converted.keys():
            converted[tag]
        for g in converted.getGlyphOrder():
            converted["glyf"][g].expand(converted["glyf"])
        cmap = TTFont(source).getBestCmap()
        base_of = {g: cmap[ord(BASES[c])] for c, g in created.items()}
        locations, default = self.locations(converted)
        order = converted.getGlyphOrder()
        for loc in locations:
            at = f"{what} at {loc}"
            # Saved and read again, so its values are those a static font holds.
            instanced = os.path.join(self.work, "instance-of-converted.ttf")
            instancer.instantiateVariableFont(TTFont(out), loc).save(instanced)
            instance = TTFont(instanced)
            source_instance = instancer.instantiateVariableFont(TTFont(source), loc)
            instanced_source = os.path.join(self.work, "instance.ttf")
            source_instance.save(instanced_source)
            expected_font_path = os.path.join(self.work, "instance-converted.ttf")
            expected_names = self.convert(instanced_source, expected_font_path, placement)
            expected = TTFont(expected_font_path)
            glyf, hmtx = instance["glyf"], instance["hmtx"]
            for char, glyph in created.items():
                base = base_of[glyph]
                self.expect(hmtx[glyph][0] == hmtx[base][0],
                            f"{at}: {char} advance {hmtx[glyph][0]}, {base} {hmtx[base][0]}")
                if char not in expected_names:
                    if char in self.unsound:
                        self.not_comparable.append(f"{at}: {char}")
                        continue
                    self.expect(False, f"{at}: {char} not built from the instance")
                    continue
                mine = glyf[glyph]
                theirs = expected["glyf"][expected_names[char]]
                if mine.isComposite():
                    got = [(c.glyphName, c.x, c.y) for c in mine.components]
                    want = [(c.glyphName, c.x, c.y) for c in theirs.components]
                    self.expect(len(got) == len(want) and all(
                        a[0] == b[0] and abs(a[1] - b[1]) <= TOLERANCE and
                        abs(a[2] - b[2]) <= TOLERANCE for a, b in zip(got, want)),
                        f"{at}: {char} components {got}, from the instance {want}")
                else:
                    got = list(mine.getCoordinates(glyf)[0])
                    want = list(theirs.getCoordinates(expected["glyf"])[0])
                    self.expect(len(got) == len(want) and all(
                        abs(a[0] - b[0]) <= TOLERANCE and abs(a[1] - b[1]) <= TOLERANCE
                        for a, b in zip(got, want)),
                        f"{at}: {char} points {got}, from the instance {want}")
            self.check_harfbuzz(out, loc, created, at)
            if loc != default:
                self.check_freetype(out, converted, loc, created, base_of, order, instance, at)

    def check_harfbuzz(self, path, loc, created, at):
        variations = ",".join(f"{tag}={value:g}" for tag, value in loc.items())
        text = "".join(c + BASES[c] for c in created)
        run = subprocess.run(["hb-shape", f"--variations={variations}", "--output-format=json",
                              "--no-glyph-names", path, text], capture_output=True, text=True)
        shaped = json.loads(run.stdout)
        self.expect(len(shaped) == len(text), f"{at}: HarfBuzz shaped {run.stdout}")
        for k, char in enumerate(created):
            new, base = shaped[2 * k], shaped[2 * k + 1]
            self.expect(new["ax"] == base["ax"],
                        f"{at}: HarfBuzz {char} advance {new['ax']}, {BASES[char]} {base['ax']}")

    def check_freetype(self, path, font, loc, created, base_of, order, instance, at):
        coords = ",".join(f"{loc[a.axisTag]:g}" for a in font["fvar"].axes)
        gids = {g: order.index(g) for g in list(created.values()) + list(base_of.values())}
        run = subprocess.run([self.ft_dump, path, "--coords", coords] +
                             [str(i) for i in gids.values()], capture_output=True, text=True)
        self.expect(run.returncode == 0, f"{at}: FreeType: {run.stdout}{run.stderr}")
        if run.returncode != 0:
            return
        dump = json.loads(run.stdout)
        glyf = instance["glyf"]
        for char, glyph in created.items():
            mine = dump[str(gids[glyph])]
            base = dump[str(gids[base_of[glyph]])]
            self.expect(mine["advance"] == base["advance"] and mine["rendered"],
                        f"{at}: FreeType {char} advance {mine['advance']}, base {base['advance']}")
            points = [(p[0], p[1]) for contour in mine["contours"] for p in contour]
            want = list(glyf[glyph].getCoordinates(glyf)[0])
            self.expect(len(points) == len(want) and all(
                abs(a[0] - b[0]) <= TOLERANCE and abs(a[1] - b[1]) <= TOLERANCE
                for a, b in zip(points, want)),
                f"{at}: FreeType {char} outline {points}, instanced {want}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--convert", required=True)
    parser.add_argument("--ft-dump", required=True)
    parser.add_argument("fonts", nargs="+")
    args = parser.parse_args()
    if TTFont is None or not shutil.which("ots-sanitize") or not shutil.which("hb-shape"):
        print("skipped: fontTools, ots-sanitize or hb-shape is missing")
        return SKIP
    present = [f for f in args.fonts if os.path.exists(f)]
    for f in args.fonts:
        if f not in present:
            print(f"skipped: {f} is not there")
    if not present:
        return SKIP
    with tempfile.TemporaryDirectory() as work:
        checker = Checker(args.convert, args.ft_dump, work)
        for font in present:
            for placement in ("rules", "font", "font+derive"):
                checker.check_font(font, placement)
    for failure in checker.failures:
        print("FAIL", failure)
    print(f"{checker.checks} checks, {len(checker.failures)} failed, "
          f"{len(checker.not_comparable)} letters not comparable (the instance's mark refused), "
          "fonts: " + ", ".join(os.path.basename(f) for f in present))
    return 1 if checker.failures else 0


if __name__ == "__main__":
    sys.exit(main())
