#!/usr/bin/python3
"""Checks that a converted collection's faces are usable by desktop programs:
fontconfig lists each one and LibreOffice Writer sets and embeds each one.

    tools/libreoffice_collection.py KETRILO_CLI [--keep DIR] [FONT...]

Makes a collection of the fonts (by default four faces of testdata/fonts:
DejaVu Sans and its Oblique, one family with two styles, Century Catalogue and
JetBrains Mono) with fontTools, converts it with `KETRILO_CLI convert`, and
puts the converted .ttc alone in a private fontconfig (its own font folder and
cache; HOME is a temporary folder, so LibreOffice's profile is private too).
Then, per face: fc-list lists its " TR" family and style; a flat ODF text
document with a paragraph of the Turkish letters per face, set in that face's
family and style, is turned into a PDF by `soffice --headless`, and pdffonts
shows that face's own font embedded (its PostScript name, not a substitute).
--keep DIR keeps the collection, the document, the PDF and the first page as
a PNG there. Needs libreoffice-writer-nogui, poppler-utils and fontconfig.
Prints one line per face and "N passed, M failed"; exits 1 when any fails.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
from xml.sax.saxutils import escape, quoteattr

from fontTools.ttLib import TTCollection, TTFont

LETTERS = "Ç ç Ğ ğ İ ı Ö ö Ş ş Ü ü"
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_FONTS = [os.path.join(ROOT, "testdata", "fonts", name) for name in (
    "DejaVuSans-latin-marks.ttf", "DejaVuSans-Oblique-latin-marks.ttf",
    "Century-Catalogue.ttf", "JetBrainsMono-Regular-latin1.ttf")]

FONTS_CONF = """<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>{fonts}</dir>
  <cachedir>{cache}</cachedir>
</fontconfig>
"""

FODT = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:font-face-decls>
{decls}
 </office:font-face-decls>
 <office:automatic-styles>
{styles}
 </office:automatic-styles>
 <office:body>
  <office:text>
{paragraphs}
  </office:text>
 </office:body>
</office:document>
"""


def make_collection(out, fonts):
    # Tables byte for byte the same are written once, as containers.py does.
    ttc = TTCollection()
    ttc.fonts = [TTFont(path) for path in fonts]
    ttc.save(out, shareTables=True)


def name_of(font, *ids):
    for name_id in ids:
        record = font["name"].getName(name_id, 3, 1, 0x409) or font["name"].getName(name_id, 1, 0, 0)
        if record is not None:
            return record.toUnicode()
    return None


def faces_of(path):
    """Each face's family, style, PostScript name, weight and slant, as the
    converted file names them."""
    faces = []
    for index, font in enumerate(TTCollection(path).fonts):
        os2 = font["OS/2"] if "OS/2" in font else None
        faces.append({
            "index": index,
            "family": name_of(font, 16, 1),
            "style": name_of(font, 17, 2),
            "postscript": name_of(font, 6),
            "weight": os2.usWeightClass if os2 else 400,
            "italic": bool(font["head"].macStyle & 2) or bool(os2 and os2.fsSelection & 1),
            "missing": [c for c in LETTERS if c != " " and ord(c) not in font.getBestCmap()],
        })
    return faces


def run(command, env, timeout=300):
    return subprocess.run(command, env=env, capture_output=True, text=True, timeout=timeout)


def convert(cli, source, out_dir):
    result = subprocess.run([cli, "convert", source, "-o", out_dir], capture_output=True,
                            text=True, timeout=120)
    made = [os.path.join(out_dir, name) for name in os.listdir(out_dir) if name.endswith(".ttc")]
    if result.returncode != 0 or len(made) != 1:
        sys.exit(f"ketrilo-cli convert failed ({result.returncode}):\n{result.stdout}{result.stderr}")
    return made[0], result.stdout


def private_environment(home):
    fonts, cache = os.path.join(home, "fonts"), os.path.join(home, "fontconfig-cache")
    os.makedirs(fonts)
    os.makedirs(cache)
    conf = os.path.join(home, "fonts.conf")
    with open(conf, "w", encoding="utf-8") as f:
        f.write(FONTS_CONF.format(fonts=escape(fonts), cache=escape(cache)))
    env = {key: value for key, value in os.environ.items() if not key.startswith(("XDG_", "FONTCONFIG"))}
    env.update(HOME=home, FONTCONFIG_FILE=conf, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"), LANG="C.UTF-8")
    return env, fonts


def listed_faces(env):
    """fc-list's (family names, style names) per face index of each file."""
    # A record per face behind a marker: a font's own names may hold a newline
    # (Century Catalogue's style is "Roman\n").
    result = run(["fc-list", "--format", "\x1e%{file}\t%{index}\t%{family}\t%{style}"], env)
    listed = {}
    for record in result.stdout.split("\x1e")[1:]:
        path, index, families, styles = record.split("\t")
        listed[(os.path.basename(path), int(index))] = (families.split(","), styles.split(","))
    return listed


def fodt(faces, labelled):
    decls, styles, paragraphs = [], [], []
    for face in faces:
        family, style = face["family"], f"P{face['index']}"
        decl = f'  <style:font-face style:name={quoteattr(family)} svg:font-family={quoteattr(family)}/>'
        if decl not in decls:
            decls.append(decl)
        slant = "italic" if face["italic"] else "normal"
        weight = "bold" if face["weight"] >= 700 else "normal"
        styles.append(
            f'  <style:style style:name="{style}" style:family="paragraph"><style:text-properties'
            f' style:font-name={quoteattr(family)} fo:font-size="20pt" fo:font-style="{slant}"'
            f' fo:font-weight="{weight}"/></style:style>')
        # A label for the eye in the document of all faces; the faces' own
        # documents hold the letters alone, as a label's punctuation may be
        # missing from a face and come from another.
        label = f"{face['family']} {face['style'].strip()}  " if labelled else ""
        text = label + LETTERS
        paragraphs.append(f'   <text:p text:style-name="{style}">{escape(text)}</text:p>')
    return FODT.format(decls="\n".join(decls), styles="\n".join(styles),
                       paragraphs="\n".join(paragraphs))


def pdf_fonts(pdf, env):
    """pdffonts' rows: (PostScript name without a subset prefix, embedded)."""
    result = run(["pdffonts", pdf], env)
    rows = []
    for line in result.stdout.splitlines()[2:]:
        fields = line.split()
        # name type [type...] encoding emb sub uni object ID
        if len(fields) < 7:
            continue
        name = re.sub(r"^[A-Z]{6}\+", "", fields[0])
        rows.append((name, fields[-5] == "yes"))
    return rows, result.stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("cli")
    parser.add_argument("fonts", nargs="*", default=DEFAULT_FONTS)
    parser.add_argument("--keep", help="folder to keep the collection, document, PDF and PNG in")
    args = parser.parse_args()
    if not 2 <= len(args.fonts) <= 4:
        sys.exit("give 2 to 4 fonts")
    for tool in ("soffice", "fc-list", "pdffonts"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} not found (libreoffice-writer-nogui, fontconfig, poppler-utils)")

    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "Collection.ttc")
        make_collection(source, args.fonts)
        out_dir = os.path.join(work, "out")
        os.makedirs(out_dir)
        converted, report = convert(os.path.abspath(args.cli), source, out_dir)
        print(report.rstrip())
        faces = faces_of(converted)
        home = os.path.join(work, "home")
        env, font_dir = private_environment(home)
        shutil.copy(converted, font_dir)
        run(["fc-cache", "-f"], env)
        listed = listed_faces(env)

        # The document of all faces, and one per face: LibreOffice takes a
        # letter a face lacks from another face of the same collection, which
        # only a document of that face alone shows.
        documents = {"Collection": faces}
        documents.update({f"Face{face['index']}": [face] for face in faces})
        for stem, content in documents.items():
            with open(os.path.join(work, stem + ".fodt"), "w", encoding="utf-8") as f:
                f.write(fodt(content, labelled=stem == "Collection"))
        result = run(["soffice", "--headless", "--norestore", "--convert-to", "pdf", "--outdir",
                      work] + [os.path.join(work, stem + ".fodt") for stem in documents], env)
        pdfs = {stem: os.path.join(work, stem + ".pdf") for stem in documents}
        for path in pdfs.values():
            if not os.path.exists(path):
                sys.exit(f"soffice made no {os.path.basename(path)} ({result.returncode}):\n"
                         f"{result.stdout}{result.stderr}")
        document, pdf = os.path.join(work, "Collection.fodt"), pdfs["Collection"]
        embedded, table = pdf_fonts(pdf, env)
        print(table.rstrip())

        passed = failed = 0
        name = os.path.basename(converted)
        for face in faces:
            problems = []
            families, styles = listed.get((name, face["index"]), ([], []))
            if not face["family"].endswith(" TR"):
                problems.append(f"family {face['family']!r} lacks \" TR\"")
            if face["family"] not in families:
                problems.append(f"fc-list family {families or 'none'}")
            if face["style"] not in styles:
                problems.append(f"fc-list style {styles or 'none'}")
            if face["missing"]:
                problems.append("not in its cmap: " + " ".join(face["missing"]))
            rows = [row for row in embedded if row[0] == face["postscript"]]
            if not rows:
                problems.append(f"{face['postscript']} not in the PDF")
            elif not all(embedded_flag for _, embedded_flag in rows):
                problems.append(f"{face['postscript']} not embedded")
            alone, _ = pdf_fonts(pdfs[f"Face{face['index']}"], env)
            others = sorted({other for other, _ in alone if other != face["postscript"]})
            if face["postscript"] not in {own for own, _ in alone}:
                problems.append(f"{face['postscript']} not in its own PDF")
            if others:
                problems.append("alone, letters taken from " + ", ".join(others))
            verdict = "ok" if not problems else "FAIL: " + "; ".join(problems)
            style = face["style"].encode("unicode_escape").decode()
            print(f"#{face['index']} {face['family']} / {style} ({face['postscript']}): {verdict}")
            passed, failed = passed + (not problems), failed + bool(problems)
        # A letter LibreOffice took from another font shows as one more font
        # in the PDF; the private fontconfig has none, but LibreOffice may
        # bring its own.
        known = {face["postscript"] for face in faces}
        strangers = sorted({other for other, _ in embedded if other not in known})
        if strangers:
            print("FAIL: fonts in the PDF not from the collection (substitutes): " + ", ".join(strangers))
            failed += 1

        if args.keep:
            os.makedirs(args.keep, exist_ok=True)
            for path in (source, converted, document, pdf):
                shutil.copy(path, args.keep)
            run(["pdftoppm", "-png", "-r", "80", "-f", "1", "-l", "1", pdf,
                 os.path.join(args.keep, "Collection")], env)
        print(f"{passed} passed, {failed} failed")
        return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
