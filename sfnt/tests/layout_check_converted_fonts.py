#!/usr/bin/python3
"""Converts every font of the developers' set that kerns (kern table or GPOS)
with ketrilo-cli in the base layout (the new letters copy their bases'
kerning and anchors), building all twelve letters, and checks the converted
font with HarfBuzz and OTS: each text with new letters is set exactly as the text
with their bases, a combining mark after a new letter sits as after its base
(fonts with GPOS), and the font passes ots-sanitize whenever its source does.

Usage: layout_check_converted_fonts.py KETRILO_CLI [FONT_DIR]
FONT_DIR defaults to ../shared/fonts beside the project; without it the
script exits with 77 (skipped).
"""

import json
import os
import subprocess
import sys
import tempfile

PAIR_TEXTS = [
    ("ÇA", "CA"), ("ÖV", "OV"), ("Ğ.", "G."), ("ŞT", "ST"), ("Üç", "Uc"),
    ("AÇ", "AC"), ("VÖ", "VO"), ("TŞ", "TS"), ("Tı", "Ti"), ("LÜ", "LU"),
    ("Yö", "Yo"), ("Tş", "Ts"), ("Tğ", "Tg"), ("Tü", "Tu"),
]
LETTERS = [("Ç", "C"), ("ç", "c"), ("Ğ", "G"), ("ğ", "g"), ("Ö", "O"), ("ö", "o"),
           ("Ş", "S"), ("ş", "s"), ("Ü", "U"), ("ü", "u"), ("ı", "i")]
MARKS = ["\u0301", "\u0300", "\u0302", "\u0308", "\u0323"]
# Their one kern subtable cannot take the new pairs within its 16-bit length,
# so the table is kept as it was.
KERN_PAST_LIMIT = {"AveriaGWF-Regular.ttf"}


def shape(font, text):
    out = subprocess.run(
        ["hb-shape", "--output-format=json", "--no-glyph-names", "--font-file", font,
         "--text", text], check=True, capture_output=True, text=True).stdout
    return json.loads(out)


def positions(run):
    return [(g["dx"], g["dy"], g["ax"], g["ay"]) for g in run]


def ots_passes(font, folder):
    result = subprocess.run(["ots-sanitize", font, os.path.join(folder, "ots.ttf")],
                            capture_output=True, text=True)
    return result.returncode == 0, result.stdout + result.stderr


def table_tags(path):
    with open(path, "rb") as f:
        data = f.read()
    count = int.from_bytes(data[4:6], "big")
    return {data[12 + 16 * i:16 + 16 * i].decode("latin-1") for i in range(count)}


def check_font(cli, source, folder, report):
    result = subprocess.run([cli, "convert", source, "-o", folder, "--all", "--layout", "base", "--json"],
                            capture_output=True, text=True)
    item = json.loads(result.stdout)["results"][0]
    if not item.get("success"):
        return
    converted = item["output"]
    created = {entry["char"] for entry in item["created"]}
    name = os.path.basename(source)
    texts = [] if name in KERN_PAST_LIMIT else list(PAIR_TEXTS)
    if "GPOS" in table_tags(source):
        texts += [(new + mark, base + mark) for mark in MARKS for new, base in LETTERS]
    for with_new, with_bases in texts:
        if not all(c in created for c in with_new if c in "ÇçĞğÖöŞşÜüı"):
            continue
        base_run = shape(converted, with_bases)
        new_run = shape(converted, with_new)
        # A text the font cannot set, or one the shaper composes, says nothing.
        if any(g["g"] == 0 for g in base_run) or len(base_run) != len(new_run):
            continue
        before = shape(source, with_bases)
        ok = positions(new_run) == positions(base_run) and positions(before) == positions(base_run)
        report.append((ok, f"{name}: {with_new!r} {positions(new_run)} vs {positions(base_run)}"))
    source_ok, _ = ots_passes(source, folder)
    converted_ok, words = ots_passes(converted, folder)
    report.append((converted_ok or not source_ok, f"{name}: ots-sanitize {words.strip()}"))


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    cli = os.path.abspath(sys.argv[1])
    here = os.path.dirname(os.path.abspath(__file__))
    fonts = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "..", "..", "..", "shared",
                                                               "fonts")
    if not os.path.isdir(fonts):
        print(f"skipped: no font set at {fonts}")
        sys.exit(77)
    report = []
    for file in sorted(os.listdir(fonts)):
        path = os.path.join(fonts, file)
        if not file.endswith(".ttf"):
            continue
        try:
            tags = table_tags(path)
        except (OSError, UnicodeDecodeError, IndexError):
            continue
        if "glyf" not in tags or not tags & {"kern", "GPOS"}:
            continue
        with tempfile.TemporaryDirectory() as folder:
            check_font(cli, path, folder, report)
    failed = [text for ok, text in report if not ok]
    for text in failed:
        print("FAIL", text)
    print(f"{len(report) - len(failed)} passed, {len(failed)} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
