#!/usr/bin/python3
"""Converts a set of fonts with two builds of ketrilo-cli in several modes and
compares what they write, byte for byte, and what they report. For a change
inside the font library that must not change its output.

The fonts: ../shared/fonts and testdata/fonts, the PostScript-flavoured fonts
of Debian's font packages that are installed, and any given with --font.

Usage: tools/compare_outputs.py BEFORE_CLI AFTER_CLI [--font PATH]... [--keep DIR]
"""
import argparse
import filecmp
import glob
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
FONT_GLOBS = [
    os.path.join(ROOT, "..", "shared", "fonts", "*.[ot]tf"),
    os.path.join(ROOT, "testdata", "fonts", "*.[ot]tf"),
    "/usr/share/fonts/opentype/cantarell/*.otf",
    "/usr/share/fonts/opentype/linux-libertine/*.otf",
    "/usr/share/fonts/opentype/urw-base35/*.otf",
]
MODES = {
    "default": [],
    "all": ["--all"],
    "all-rules-noderive": ["--all", "--placement", "rules", "--no-derive", "--no-rename"],
    "truetype-only": ["--all", "--truetype-only"],
}


def report_without_paths(text, folder):
    """The JSON report with the output folder taken out of its paths."""
    try:
        data = json.loads(text)
    except json.JSONDecodeError:
        return text
    return json.loads(json.dumps(data).replace(folder, "OUT"))


def convert(cli, fonts, mode_args, folder):
    os.makedirs(folder)
    run = subprocess.run([cli, "convert", *fonts, "-o", folder, "--json", *mode_args],
                         capture_output=True, text=True)
    return run.returncode, report_without_paths(run.stdout, folder)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("--font", action="append", default=[])
    parser.add_argument("--keep", help="folder for the outputs, kept")
    args = parser.parse_args()
    fonts = sorted({os.path.realpath(f) for g in FONT_GLOBS for f in glob.glob(g)})
    fonts += [os.path.realpath(f) for f in args.font]
    scratch = args.keep or tempfile.mkdtemp()
    differences = 0
    written = 0
    for mode, mode_args in MODES.items():
        results = {}
        for which, cli in (("before", args.before), ("after", args.after)):
            folder = os.path.join(scratch, mode, which)
            results[which] = (folder, *convert(cli, fonts, mode_args, folder))
        (before_dir, before_rc, before_report), (after_dir, after_rc, after_report) = (
            results["before"], results["after"])
        if before_rc != after_rc or before_report != after_report:
            print(f"{mode}: the reports differ (exit {before_rc} / {after_rc})")
            differences += 1
        names = sorted(set(os.listdir(before_dir)) | set(os.listdir(after_dir)))
        for name in names:
            a, b = os.path.join(before_dir, name), os.path.join(after_dir, name)
            if not (os.path.exists(a) and os.path.exists(b)):
                print(f"{mode}: {name} written by one build only")
                differences += 1
            elif not filecmp.cmp(a, b, shallow=False):
                print(f"{mode}: {name} differs")
                differences += 1
            else:
                written += 1
        print(f"{mode}: {len(names)} files compared")
    print(f"{len(fonts)} fonts, {len(MODES)} modes, {written} identical outputs, "
          f"{differences} differences")
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
