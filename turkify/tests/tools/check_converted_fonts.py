#!/usr/bin/python3
"""Converts every TrueType font of a folder with the engine in each mode
(only the missing letters or every letter, renamed or not, marks placed by
the rules or by the font, marks taken from the outlines or not) and checks
each written font with tools independent of the font library:

- ots-sanitize accepts it;
- fontTools opens it and decompiles every table and every glyph;
- FreeType draws each created letter with the base's advance and an outline
  that is the base's followed by the mark's at the offset of its "how" text
  (ı: i's outline without its top contour, i's stem component, or i itself
  where it has no dot); a mark
  taken from the outlines is a new glyph that FreeType draws too;
- a font converted again keeps every name text; one converted without
  renaming has the source's name records byte for byte;
- a result that is not a success leaves no file behind;
- with marks derived, every letter built without them is built as before.

Prints a table of created, failed and skipped letters per font (defaults).
Exit status 0 when every check holds, 1 when one fails, 77 when the folder or
a tool is missing (CTest counts that as skipped).

Usage: check_converted_fonts.py --convert TOOL --ft-dump TOOL --fonts FOLDER [--report FILE]
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
# (build every letter, rename, placement, derive marks): the defaults first.
# Renaming and placement touch different tables, so "font" runs renamed
# only; marks are derived in the window's mode (placement "font").
MODES = ((False, True, "rules", False), (True, True, "rules", False),
         (False, False, "rules", False), (True, False, "rules", False),
         (False, True, "font", False), (True, True, "font", False),
         (False, True, "font", True), (True, True, "font", True))

try:
    from fontTools.ttLib import TTFont
except ImportError:  # pragma: no cover - only without python3-fonttools
    TTFont = None


class Checker:
    def __init__(self, convert_tool, ft_dump, workdir):
        self.convert_tool = convert_tool
        self.ft_dump = ft_dump
        self.workdir = workdir
        self.failures = []

    def fail(self, font, message):
        self.failures.append(f"{font}: {message}")

    def convert(self, source, destination, build_all, rename=True, placement="rules",
                derive=False):
        argv = [self.convert_tool, source, destination, "--placement", placement] + \
            (["--all"] if build_all else []) + ([] if rename else ["--no-rename"]) + \
            (["--derive"] if derive else [])
        proc = subprocess.run(argv, capture_output=True, text=True)
        if proc.returncode not in (0, 2):
            raise RuntimeError(f"{argv} failed ({proc.returncode}): {proc.stderr}")
        return json.loads(proc.stdout)

    def freetype(self, path, gids):
        proc = subprocess.run([self.ft_dump, path] + [str(g) for g in gids],
                              capture_output=True, text=True)
        if not proc.stdout.strip():
            raise RuntimeError(f"FreeType: {proc.stderr.strip()}")
        return json.loads(proc.stdout)

    # One written font.
    def check_written(self, label, source, result):
        out = result["output"]
        ots = subprocess.run(["ots-sanitize", out, os.devnull], capture_output=True, text=True)
        if ots.returncode != 0:
            self.fail(label, f"ots-sanitize: {(ots.stdout + ots.stderr).strip()}")
        try:
            font = TTFont(out)
            for tag in font.keys():
                if tag != "GlyphOrder":
                    font[tag]  # decompiles the table
            glyf = font["glyf"]
            for name in font.getGlyphOrder():
                glyf[name].expand(glyf)
        except Exception as error:  # fontTools raises many kinds
            self.fail(label, f"fontTools: {error!r}")
            return
        # Glyph IDs do not move, so names in the result are resolved in the
        # source: a font without stored names (post format 3) names its glyphs
        # anew from the new character map.
        src = TTFont(source)
        for entry in result["created"]:
            self.check_letter(label, src, font, out, entry)

    def check_letter(self, label, src, font, path, entry):
        letter, glyph, how = entry["char"], entry["glyph"], entry["how"]
        where = f"{label} {letter} ({how})"
        mapped = font.getBestCmap().get(ord(letter))
        if mapped is None:
            self.fail(where, "not in the character map")
            return
        new_gid = font.getGlyphID(mapped)
        if new_gid < len(src.getGlyphOrder()):
            self.fail(where, f"mapped to an old glyph, {mapped!r}")
            return
        if font["post"].formatType != 3 and mapped != glyph:
            self.fail(where, f"mapped to {mapped!r}, not {glyph!r}")
        if letter == "ı":
            self.check_dotless_i(where, src, font, path, new_gid, how)
            return
        derived = DERIVED.search(how)
        if derived:
            # The mark is a glyph of its own, new in the written font: read
            # it there, through the letter's second component.
            how = how[:derived.start()]
            mark_in_font = font["glyf"][mapped].components[1].glyphName
        parsed = parse_how(how, set(src.getGlyphOrder()) | ({mark_of(how)} if derived else set()))
        if parsed is None:
            self.fail(where, "cannot read the how text")
            return
        base, mark, x, y = parsed
        base_gid = src.getGlyphID(base)
        gids = [new_gid, base_gid] + ([font.getGlyphID(mark_in_font)] if derived else [])
        drawn = self.freetype(path, gids)
        new, b = drawn[str(new_gid)], drawn[str(base_gid)]
        if not new.get("rendered"):
            self.fail(where, "FreeType does not render it")
        if derived and not drawn[str(gids[2])].get("rendered"):
            self.fail(where, "FreeType does not render the derived mark")
        if derived and font.getGlyphID(mark_in_font) < len(src.getGlyphOrder()):
            self.fail(where, "the derived mark is not a new glyph")
        if new.get("advance") != b.get("advance"):
            self.fail(where, f"advance {new.get('advance')} is not the base's {b.get('advance')}")
        # The rasterizer places a composite by its first component's metrics:
        # the mark moves with the base's offset from its own outline.
        raw_base = raw_contours(src, base)
        sx, sy = (b["contours"][0][0][k] - raw_base[0][0][k] for k in (0, 1)) if raw_base else (0, 0)
        contours = new.get("contours", [])
        base_part, mark_part = contours[:len(b["contours"])], contours[len(b["contours"]):]
        # A scaled mark component has fractional points that FreeType rounds.
        mark_contours = raw_contours(font, mark_in_font) if derived else raw_contours(src, mark)
        if base_part != b["contours"] or not close(mark_part, shifted(mark_contours, x + sx, y + sy)):
            self.fail(where, "outline is not the base's plus the mark's at the offset")

    def check_dotless_i(self, where, src, font, path, new_gid, how):
        i_gid = src.getGlyphID(src.getBestCmap()[ord("i")])
        stem = re.fullmatch(r"i bileşeninden \((.+)\)", how)
        gids = [new_gid, i_gid] + ([src.getGlyphID(stem.group(1))] if stem else [])
        drawn = self.freetype(path, gids)
        new, i = drawn[str(new_gid)], drawn[str(i_gid)]
        if not new.get("rendered"):
            self.fail(where, "FreeType does not render it")
        if new.get("advance") != i.get("advance"):
            self.fail(where, f"advance {new.get('advance')} is not i's {i.get('advance')}")
        if stem:
            component = font["glyf"][font.getGlyphName(new_gid)].components[0]
            expected = shifted(drawn[str(gids[2])]["contours"], component.x, component.y)
            if new.get("contours") != expected:
                self.fail(where, "outline is not i's stem")
            return
        contours = i["contours"]
        if how == "i noktasız: ı, i'nin kendisi":
            # An i without a dot is ı as it stands.
            if new.get("contours") != contours:
                self.fail(where, "outline is not i's own")
            return
        tops = [max(p[1] for p in c) for c in contours]
        top = tops.index(max(tops))
        if new.get("contours") != contours[:top] + contours[top + 1:]:
            self.fail(where, "outline is not i's without its top contour, in i's place")

    def check_names_kept(self, label, first_output):
        again = os.path.join(self.workdir, "again.ttf")
        result = self.convert(first_output, again, build_all=True)
        if not result.get("success"):
            self.fail(label, f"second conversion: {result}")
            return
        if name_texts(first_output) != name_texts(again):
            self.fail(label, "converting the converted font changed a name text")
        os.remove(again)


# The end of the "how" of a letter whose mark was taken from the outlines.
DERIVED = re.compile(r" \([^()]*(?:\([^()]*\))?[^()]*türetildi\)$")


def mark_of(how):
    """The mark's name in a "{base}+{mark} @(x,y)" text."""
    head = how.split(" @(")[0]
    return head.split("+", 1)[1] if "+" in head else ""


def parse_how(how, glyph_names):
    m = re.fullmatch(r"(.+) @\((-?\d+),(-?\d+)\)(?: via \S+)?(?: \(çapa\))?", how)
    if not m:
        return None
    head = m.group(1)
    for i, ch in enumerate(head):
        if ch == "+" and head[:i] in glyph_names and head[i + 1:] in glyph_names:
            return head[:i], head[i + 1:], int(m.group(2)), int(m.group(3))
    return None


def raw_contours(font, name):
    """A glyph's points as stored (components resolved), as [[x, y, on], ...]."""
    coords, ends, flags = font["glyf"][name].getCoordinates(font["glyf"])
    contours, start = [], 0
    for end in ends:
        contours.append([[coords[k][0], coords[k][1], bool(flags[k] & 1)]
                         for k in range(start, end + 1)])
        start = end + 1
    return contours


def close(drawn, expected):
    """Same contours and point kinds, each coordinate within one unit."""
    return len(drawn) == len(expected) and all(
        len(a) == len(b) and all(p[2] == q[2] and abs(p[0] - q[0]) <= 1 and abs(p[1] - q[1]) <= 1
                                 for p, q in zip(a, b))
        for a, b in zip(drawn, expected))


def shifted(contours, dx, dy):
    return [[[p[0] + dx, p[1] + dy, p[2]] for p in c] for c in contours]


def name_texts(path):
    font = TTFont(path)
    return sorted((r.nameID, r.platformID, r.platEncID, r.langID, r.toUnicode())
                  for r in font["name"].names)


def name_records(path):
    return sorted((r.nameID, r.platformID, r.platEncID, r.langID, r.string)
                  for r in TTFont(path)["name"].names)


def summary_row(name, result):
    if "exception" in result:
        return f"| {name} | – | – | – | {result['exception']} |"
    if "created" not in result and "failed" not in result:
        return f"| {name} | – | – | – | {result.get('error', '')} |"
    created = " ".join(e["char"] for e in result.get("created", [])) or "–"
    failed = "; ".join(f"{e['char']}: {e['reason']}" for e in result.get("failed", [])) or "–"
    skipped = " ".join(e["char"] for e in result.get("skipped", [])) or "–"
    note = "" if result.get("success") else result.get("error", "")
    return f"| {name} | {created} | {failed} | {skipped} | {note} |"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--convert", required=True)
    parser.add_argument("--ft-dump", required=True)
    parser.add_argument("--fonts", required=True)
    parser.add_argument("--report")
    args = parser.parse_args()

    if not os.path.isdir(args.fonts):
        print(f"SKIP: no font folder at {args.fonts}")
        return SKIP
    if TTFont is None or shutil.which("ots-sanitize") is None:
        print("SKIP: fontTools (python3-fonttools) or ots-sanitize is not installed")
        return SKIP

    fonts = sorted(f for f in os.listdir(args.fonts) if f.lower().endswith(".ttf"))
    rows = ["| font | created | failed (reason) | skipped | result |", "|---|---|---|---|---|"]
    with tempfile.TemporaryDirectory(prefix="ketrilo-check-") as workdir:
        checker = Checker(args.convert, args.ft_dump, workdir)
        for name in fonts:
            source = os.path.join(args.fonts, name)
            found = {}
            for build_all, rename, placement, derive in MODES:
                defaults = not build_all and rename and placement == "rules" and not derive
                label = f"{name} ({'all' if build_all else 'missing'}" \
                        f"{'' if rename else ', names kept'}, {placement}" \
                        f"{', derived marks' if derive else ''})"
                destination = os.path.join(workdir, "out", "TR-" + name)
                try:
                    result = checker.convert(source, destination, build_all, rename, placement,
                                             derive)
                    if not derive:
                        found[(build_all, rename, placement)] = result
                    else:
                        # A letter the search finds a mark for is built as without
                        # the option; only letters it could not build are added.
                        before = found[(build_all, rename, placement)]
                        kept = result.get("created", [])
                        for entry in before.get("created", []):
                            if entry not in kept:
                                checker.fail(label, f"{entry} changed with derived marks")
                    if defaults:
                        rows.append(summary_row(name, result))
                    if result.get("success"):
                        checker.check_written(label, source, result)
                        if defaults:
                            checker.check_names_kept(label, destination)
                        if not rename and name_records(destination) != name_records(source):
                            checker.fail(label, "a conversion without renaming changed a name")
                    elif os.path.exists(destination):
                        checker.fail(label, "a result without success wrote a file")
                    if name == "Vera.ttf" and not build_all:
                        skipped = [e["char"] for e in result.get("skipped", [])]
                        if result.get("error") != "Hiçbir karakter oluşturulamadı." or \
                                "".join(skipped) != "ÇçĞğİıÖöŞşÜü":
                            checker.fail(label, f"expected the empty form: {result}")
                except Exception as error:
                    checker.fail(label, f"{error!r}")
                if os.path.exists(destination):
                    os.remove(destination)
        report = "\n".join(rows)
        print(report)
        if args.report:
            with open(args.report, "w", encoding="utf-8") as out:
                out.write(report + "\n")
        for failure in checker.failures:
            print("FAIL:", failure)
        print(f"{len(fonts)} fonts, {len(checker.failures)} failures")
        return 1 if checker.failures else 0


if __name__ == "__main__":
    sys.exit(main())
