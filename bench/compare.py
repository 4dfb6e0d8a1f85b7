#!/usr/bin/python3
"""Whole-process comparison: ketrilo-cli against a fontTools script doing the
same job, and against cp of the same file (the disk's floor).

Every command runs on the same files in one run, interleaved over several
rounds so that a slow moment of the machine hits all of them alike. Prints,
per font, the median and spread of each command, the ratios Ketrilo/peer and
Ketrilo/cp, and the peak memory (GNU time's maximum resident set size).

Usage: bench/compare.py [--cli PATH] [--peer PATH] [--rounds N] FONT...
       bench/compare.py --analyze-all FOLDER [--cli PATH] [--peer PATH] [--rounds N]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_CLI = os.path.join(HERE, "..", "build", "app", "ketrilo-cli")
DEFAULT_PEER = os.path.join(HERE, "..", "..", "shared", "bench", "fonttools_peer.py")
PYTHON = "/usr/bin/python3"  # Debian's, with python3-fonttools


def run_timed(argv):
    """Wall time in seconds and peak RSS in KiB of one run of argv."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as report:
        start = time.perf_counter()
        proc = subprocess.run(["/usr/bin/time", "-v", "-o", report.name] + argv,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        elapsed = time.perf_counter() - start
        peak = 0
        for line in report.read().splitlines():
            if "Maximum resident set size" in line:
                peak = int(line.rsplit(":", 1)[1])
    if proc.returncode not in (0, 1):  # ketrilo-cli exits 1 when a font had nothing to build
        sys.exit(f"failed ({proc.returncode}): {' '.join(argv)}\n{proc.stderr.decode()}")
    return elapsed, peak


def commands_for(font, cli, peer, out):
    stem, ext = os.path.splitext(os.path.basename(font))
    return {
        "ketrilo convert": [cli, "convert", font, "-o", os.path.join(out, "k")],
        "ketrilo convert --all": [cli, "convert", "--all", font, "-o", os.path.join(out, "ka")],
        "ketrilo analyze": [cli, "analyze", font],
        "fontTools peer": [PYTHON, peer, font, os.path.join(out, f"{stem}-peer{ext}")],
        "cp": ["cp", font, os.path.join(out, f"{stem}-copy{ext}")],
    }


def measure(commands, rounds):
    times = {name: [] for name in commands}
    peaks = {name: 0 for name in commands}
    for _ in range(rounds):
        for name, argv in commands.items():  # interleaved: one of each per round
            elapsed, peak = run_timed(argv)
            times[name].append(elapsed)
            peaks[name] = max(peaks[name], peak)
    return times, peaks


def fmt_ms(seconds):
    return f"{seconds * 1000:9.2f} ms"


def report_font(font, times, peaks):
    size = os.path.getsize(font)
    print(f"\n{os.path.basename(font)} ({size / 1e6:.2f} MB)")
    print(f"  {'command':24} {'median':>12} {'min':>12} {'max':>12} {'peak RSS':>10}")
    med = {name: statistics.median(t) for name, t in times.items()}
    for name, t in times.items():
        print(f"  {name:24} {fmt_ms(med[name]):>12} {fmt_ms(min(t)):>12} {fmt_ms(max(t)):>12}"
              f" {peaks[name] / 1024:8.1f} MB")
    conv = med["ketrilo convert"]
    print(f"  peer / ketrilo convert: {med['fontTools peer'] / conv:8.1f}x faster")
    print(f"  ketrilo convert / cp:   {conv / med['cp']:8.2f}x")
    budget = 2 * size / 2**20 + 16
    print(f"  peak memory of convert: {peaks['ketrilo convert'] / 1024:.1f} MB"
          f" (goal at most {budget:.1f} MB)")


def analyze_all(folder, cli, peer, rounds):
    fonts = sorted(os.path.join(folder, f) for f in os.listdir(folder)
                   if f.lower().endswith((".ttf", ".otf")))
    probe = max((f for f in fonts if f.lower().endswith(".ttf")), key=os.path.getsize)
    with tempfile.TemporaryDirectory() as out:
        commands = {
            f"ketrilo analyze ({len(fonts)} fonts)": [cli, "analyze"] + fonts,
            "fontTools peer (1 font)": [PYTHON, peer, probe, os.path.join(out, "peer.ttf")],
        }
        times, _ = measure(commands, rounds)
    names = list(commands)
    ours, theirs = statistics.median(times[names[0]]), statistics.median(times[names[1]])
    print(f"{names[0]}: {fmt_ms(ours)}; {names[1]} on {os.path.basename(probe)}: {fmt_ms(theirs)}")
    print(f"  ratio: {ours / theirs:.3f} (goal under 0.1)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("fonts", nargs="*")
    parser.add_argument("--cli", default=DEFAULT_CLI)
    parser.add_argument("--peer", default=DEFAULT_PEER)
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--analyze-all", metavar="FOLDER")
    args = parser.parse_args()
    for tool in (args.cli, args.peer):
        if not os.path.exists(tool):
            sys.exit(f"not found: {tool}")
    if args.analyze_all:
        analyze_all(args.analyze_all, args.cli, args.peer, args.rounds)
        return
    if not args.fonts:
        parser.error("name at least one font, or --analyze-all FOLDER")
    for font in args.fonts:
        with tempfile.TemporaryDirectory() as out:
            times, peaks = measure(commands_for(font, args.cli, args.peer, out), args.rounds)
        report_font(font, times, peaks)


if __name__ == "__main__":
    main()
