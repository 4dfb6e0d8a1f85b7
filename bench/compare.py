#!/usr/bin/python3
"""Whole-process comparison: ketrilo-cli against a fontTools script doing the
same job, and against cp of the same file (the disk's floor).

Every command runs on the same files in one run, interleaved over several
rounds so that a slow moment of the machine hits all of them alike; a first
round warms the page cache and is not counted. Before each timed run the
files a command writes are removed, so every run writes a new file, as a
first conversion does (--replace keeps them, to time replacing a file).

Prints, per font, the median and spread of the wall time of each command,
its median CPU time (user and system, from wait4: less disturbed by a busy
machine), the ratios Ketrilo/peer and Ketrilo/cp, and the peak memory as GNU
time reports it (`/usr/bin/time -v`, one extra run per command); then analyze
of a whole folder in one call against the peer's time for one font, and the
goals, judged on the medians of the wall times.

Usage: bench/compare.py [--cli PATH] [--peer PATH] [--rounds N] [--replace]
                        [--mid FONT] [--large FONT] [--folder DIR] [FONT...]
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
SHARED = os.path.normpath(os.path.join(HERE, "..", "..", "shared"))
DEFAULT_CLI = os.path.join(HERE, "..", "build-bench", "app", "ketrilo-cli")
DEFAULT_PEER = os.path.join(SHARED, "bench", "fonttools_peer.py")
DEFAULT_FOLDER = os.path.join(SHARED, "fonts")
DEFAULT_MID = os.path.join(DEFAULT_FOLDER, "NotoSans-Regular-latin1.ttf")
DEFAULT_LARGE = os.path.join(DEFAULT_FOLDER, "UnDotum.ttf")
PYTHON = "/usr/bin/python3"  # Debian's, with python3-fonttools
GNU_TIME = "/usr/bin/time"

# The goals, as the issue states them.
LARGE_PEER_RATIO = 300  # convert at least this many times faster than the peer
LARGE_CP_RATIO = 3.0  # and within this many times of cp
MID_PEER_RATIO = 50
ANALYZE_ALL_SHARE = 0.1  # analyze of the folder under this share of one peer run


class Command:
    """One command line to time, with the files it writes and the exit codes
    that mean it did its job."""

    def __init__(self, name, argv, outputs=(), cwd=None, ok_codes=(0,)):
        self.name, self.argv, self.outputs = name, argv, list(outputs)
        self.cwd, self.ok_codes = cwd, ok_codes
        self.times, self.cpu_times, self.peak_kib, self.peak_wait4_kib = [], [], 0, 0

    def clear_outputs(self):
        for path in self.outputs:
            if os.path.lexists(path):
                os.unlink(path)

    def check(self, code, stderr_path):
        if code not in self.ok_codes:
            with open(stderr_path, errors="replace") as err:
                sys.exit(f"failed ({code}): {' '.join(self.argv)}\n{err.read()}")
        for path in self.outputs:
            if not os.path.isfile(path):
                sys.exit(f"no output {path} from: {' '.join(self.argv)}")

    def run(self, scratch, replace):
        """One timed run: wall time from spawn to reaped, and the child's
        peak resident set from wait4 (what GNU time reads too)."""
        if not replace:
            self.clear_outputs()
        err_path = os.path.join(scratch, "stderr")
        with open(os.devnull, "wb") as null, open(err_path, "wb") as err:
            actions = [(os.POSIX_SPAWN_DUP2, null.fileno(), 1),
                       (os.POSIX_SPAWN_DUP2, err.fileno(), 2)]
            cwd = os.getcwd()
            if self.cwd:
                os.chdir(self.cwd)
            try:
                start = time.perf_counter()
                pid = os.posix_spawn(self.argv[0], self.argv, os.environ, file_actions=actions)
                _, status, usage = os.wait4(pid, 0)
                elapsed = time.perf_counter() - start
            finally:
                os.chdir(cwd)
        self.check(os.waitstatus_to_exitcode(status), err_path)
        self.peak_wait4_kib = max(self.peak_wait4_kib, usage.ru_maxrss)
        return elapsed, usage.ru_utime + usage.ru_stime

    def measure_peak(self, scratch, replace):
        """Peak memory as `/usr/bin/time -v` reports it."""
        if not replace:
            self.clear_outputs()
        report = os.path.join(scratch, "time-v")
        err_path = os.path.join(scratch, "stderr")
        with open(err_path, "wb") as err:
            proc = subprocess.run([GNU_TIME, "-v", "-o", report] + self.argv, cwd=self.cwd,
                                  stdout=subprocess.DEVNULL, stderr=err)
        self.check(proc.returncode, err_path)
        with open(report) as lines:
            for line in lines:
                if "Maximum resident set size" in line:
                    self.peak_kib = max(self.peak_kib, int(line.rsplit(":", 1)[1]))

    @property
    def median(self):
        return statistics.median(self.times)


def font_commands(font, cli, peer, out):
    stem, ext = os.path.splitext(os.path.basename(font))
    tr = f"{stem}-TR{ext}"
    peer_out = os.path.join(out, f"{stem}-peer{ext}")
    copy_out = os.path.join(out, f"{stem}-copy{ext}")
    return [
        Command("ketrilo convert", [cli, "convert", font, "-o", os.path.join(out, "k")],
                [os.path.join(out, "k", tr)]),
        Command("ketrilo convert --all",
                [cli, "convert", "--all", font, "-o", os.path.join(out, "ka")],
                [os.path.join(out, "ka", tr)]),
        Command("ketrilo analyze", [cli, "analyze", font]),
        # Run from its own folder, as it is meant to be run.
        Command("fontTools peer", [PYTHON, peer, font, peer_out], [peer_out],
                cwd=os.path.dirname(peer)),
        Command("cp", [shutil.which("cp"), font, copy_out], [copy_out]),
    ]


def folder_fonts(folder):
    return sorted(os.path.join(folder, f) for f in os.listdir(folder)
                  if f.lower().endswith((".ttf", ".otf")))


def measure(groups, rounds, scratch, replace):
    commands = [c for group in groups for c in group]
    for c in commands:  # warm-up: page cache, folders made
        c.run(scratch, replace)
    for r in range(rounds):
        for c in commands:  # interleaved: one of each per round
            elapsed, cpu = c.run(scratch, replace)
            c.times.append(elapsed)
            c.cpu_times.append(cpu)
        print(f"  round {r + 1}/{rounds} done", file=sys.stderr)
    for c in commands:
        c.measure_peak(scratch, replace)


def ms(seconds):
    return f"{seconds * 1000:.2f} ms"


def by_name(group, name):
    return next(c for c in group if c.name == name)


def report_font(font, group):
    size = os.path.getsize(font)
    print(f"\n{os.path.basename(font)} ({size / 1e6:.2f} MB)")
    print(f"  {'command':24} {'median':>11} {'min':>11} {'max':>11} {'spread':>7}"
          f" {'CPU':>11} {'peak RSS':>10}")
    for c in group:
        spread = (max(c.times) - min(c.times)) / c.median
        print(f"  {c.name:24} {ms(c.median):>11} {ms(min(c.times)):>11} {ms(max(c.times)):>11}"
              f" {spread:6.0%} {ms(statistics.median(c.cpu_times)):>11}"
              f" {c.peak_kib / 1024:7.1f} MB")
    conv, peer, cp = (by_name(group, n) for n in ("ketrilo convert", "fontTools peer", "cp"))
    print(f"  peer / ketrilo convert:  {peer.median / conv.median:8.1f}x")
    print(f"  ketrilo convert / cp:    {conv.median / cp.median:8.2f}x")
    print(f"  ketrilo convert / peer:  {conv.median / peer.median:8.4f}")


def verdict(ok):
    return "met" if ok else "NOT MET"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("fonts", nargs="*", help="more fonts to time, without goals")
    parser.add_argument("--cli", default=DEFAULT_CLI)
    parser.add_argument("--peer", default=DEFAULT_PEER)
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--mid", default=DEFAULT_MID, help="the mid-size font")
    parser.add_argument("--large", default=DEFAULT_LARGE, help="the largest font")
    parser.add_argument("--folder", default=DEFAULT_FOLDER, help="analysed in one call")
    parser.add_argument("--replace", action="store_true",
                        help="leave the outputs in place, so each run replaces a file")
    args = parser.parse_args()
    cli, peer = os.path.abspath(args.cli), os.path.abspath(args.peer)
    for path in (cli, peer, args.mid, args.large, args.folder):
        if not os.path.exists(path):
            sys.exit(f"not found: {path}")
    fonts = [os.path.abspath(f) for f in [args.mid, args.large] + args.fonts]

    with tempfile.TemporaryDirectory(prefix="ketrilo-bench-") as scratch:
        groups = []
        for i, font in enumerate(fonts):
            out = os.path.join(scratch, str(i))
            os.makedirs(out)
            groups.append(font_commands(font, cli, peer, out))
        in_folder = folder_fonts(args.folder)
        startup = Command("ketrilo-cli --version", [cli, "--version"])
        # Some files of the folder are damaged on purpose: exit 1 says so.
        analyze_all = Command(f"ketrilo analyze ({len(in_folder)} files)",
                              [cli, "analyze"] + in_folder, ok_codes=(0, 1))
        measure(groups + [[startup, analyze_all]], args.rounds, scratch, args.replace)

    print(f"{args.rounds} rounds; each run {'replaces' if args.replace else 'writes a new'}"
          f" file; cli {cli}")
    for font, group in zip(fonts, groups):
        report_font(font, group)
    print(f"\n  {startup.name:24} {ms(startup.median):>11} {ms(min(startup.times)):>11}"
          f" {ms(max(startup.times)):>11}  (process floor)")
    print(f"  {analyze_all.name:24} {ms(analyze_all.median):>11} {ms(min(analyze_all.times)):>11}"
          f" {ms(max(analyze_all.times)):>11} {analyze_all.peak_kib / 1024:13.1f} MB")

    mid, large = groups[0], groups[1]
    large_size = os.path.getsize(fonts[1])
    l_conv, l_peer, l_cp = (by_name(large, n) for n in ("ketrilo convert", "fontTools peer", "cp"))
    m_conv, m_peer = by_name(mid, "ketrilo convert"), by_name(mid, "fontTools peer")
    budget_kib = (2 * large_size + 16 * 2**20) / 1024
    print("\nGoals")
    ratio = l_peer.median / l_conv.median
    print(f"  {os.path.basename(fonts[1])}: convert {ratio:.0f}x faster than the peer"
          f" (goal >= {LARGE_PEER_RATIO}x): {verdict(ratio >= LARGE_PEER_RATIO)}")
    ratio = l_conv.median / l_cp.median
    print(f"  {os.path.basename(fonts[1])}: convert {ratio:.2f}x cp"
          f" (goal <= {LARGE_CP_RATIO}x): {verdict(ratio <= LARGE_CP_RATIO)}")
    print(f"  {os.path.basename(fonts[1])}: peak memory of convert {l_conv.peak_kib / 1024:.1f} MB"
          f" (goal <= {budget_kib / 1024:.1f} MB): {verdict(l_conv.peak_kib <= budget_kib)}")
    ratio = m_peer.median / m_conv.median
    print(f"  {os.path.basename(fonts[0])}: convert {ratio:.0f}x faster than the peer"
          f" (goal >= {MID_PEER_RATIO}x): {verdict(ratio >= MID_PEER_RATIO)}")
    for group, font in ((mid, fonts[0]), (large, fonts[1])):
        share = analyze_all.median / by_name(group, "fontTools peer").median
        print(f"  analyze of {len(in_folder)} files: {share:.3f} of the peer on"
              f" {os.path.basename(font)} (goal < {ANALYZE_ALL_SHARE}):"
              f" {verdict(share < ANALYZE_ALL_SHARE)}")


if __name__ == "__main__":
    main()
