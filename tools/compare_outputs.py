#!/usr/bin/python3
"""Converts a set of fonts with two builds of ketrilo-cli in several modes and
compares what they write, byte for byte, and what they report. For a change
inside the font library that must not change its output.

The fonts: ../shared/fonts and testdata/fonts, the PostScript-flavoured fonts
of Debian's font packages that are installed, and any given with --font.

With --checksum-mended, outputs that differ only in head.checkSumAdjustment,
wrong in the before build's and right in the after build's, are counted
apart (the before builds up to 6fe6d6b left it stale when head changed).

With --arg, an argument is passed to both builds in every mode (e.g.
--arg=--no-circumflex to compare the twelve letters alone).

Usage: tools/compare_outputs.py BEFORE_CLI AFTER_CLI [--font PATH]... [--keep DIR]
                                [--checksum-mended] [--arg ARG]...
"""
import argparse
import filecmp
import glob
import json
import os
import struct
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


def tables(data):
    count = struct.unpack(">H", data[4:6])[0]
    out = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
        out[tag] = data[offset:offset + length]
    return out


def whole_sum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def only_file_checksum_differs(before, after):
    """Whether two fonts differ in nothing but head.checkSumAdjustment (and
    so head's record), the later one's adding up and the earlier one's not."""
    a, b = tables(before), tables(after)
    if a.keys() != b.keys():
        return False
    for tag in a:
        x, y = a[tag], b[tag]
        if x != y and not (tag == b"head" and x[:8] == y[:8] and x[12:] == y[12:]):
            return False
    return whole_sum(after) == 0xB1B0AFBA and whole_sum(before) != 0xB1B0AFBA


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
    parser.add_argument("--arg", action="append", default=[],
                        help="an argument for both builds in every mode")
    parser.add_argument("--checksum-mended", action="store_true",
                        help="count apart the outputs whose only difference is a file "
                        "checksum the before build got wrong")
    args = parser.parse_args()
    fonts = sorted({os.path.realpath(f) for g in FONT_GLOBS for f in glob.glob(g)})
    fonts += [os.path.realpath(f) for f in args.font]
    scratch = args.keep or tempfile.mkdtemp()
    differences = 0
    written = 0
    checksum_mended = 0
    for mode, mode_args in MODES.items():
        results = {}
        for which, cli in (("before", args.before), ("after", args.after)):
            folder = os.path.join(scratch, mode, which)
            results[which] = (folder, *convert(cli, fonts, mode_args + args.arg, folder))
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
                with open(a, "rb") as fa, open(b, "rb") as fb:
                    if args.checksum_mended and only_file_checksum_differs(fa.read(), fb.read()):
                        checksum_mended += 1
                        continue
                print(f"{mode}: {name} differs")
                differences += 1
            else:
                written += 1
        print(f"{mode}: {len(names)} files compared")
    print(f"{len(fonts)} fonts, {len(MODES)} modes, {written} identical outputs, "
          f"{checksum_mended} with only the file checksum mended, {differences} differences")
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
