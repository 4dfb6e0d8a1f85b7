#!/usr/bin/python3
"""ketrilo-cli.exe under Wine against the Linux build's ketrilo-cli.

1. Every font of the given folders, converted in the four modes, is written
   byte for byte as the Linux build writes it; the JSON results are equal once
   the paths are spelled alike, and so are the exit statuses.
2. A table of cases only Windows has: Turkish paths, APPDATA, replacing and
   read-only outputs, a folder that cannot be made, a file held open, two
   sources whose names differ only in letter case.

Exit status 0 when all hold, 1 otherwise (each failure printed).
"""

import argparse
import json
import os
import shutil
import stat
import subprocess
import sys
import tempfile
from pathlib import Path

MODES = {
    "defaults": [],
    "all": ["--all"],
    "no-rename": ["--no-rename"],
    "placement-font": ["--placement", "font"],
}
FONT_SUFFIXES = {".ttf", ".otf", ".ttc"}

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print(f"FAIL: {what}")
    return condition


class Wine:
    def __init__(self, wine, prefix):
        self.wine = wine
        self.prefix = Path(prefix)
        self.c = self.prefix / "drive_c"
        self.env = dict(os.environ, WINEPREFIX=str(prefix), WINEDEBUG="-all")
        self.env.pop("DISPLAY", None)

    def run(self, args, cwd=None, stdin=None):
        return subprocess.run([self.wine, *args], cwd=cwd, env=self.env, capture_output=True,
                              stdin=stdin)

    def popen(self, args):
        return subprocess.Popen([self.wine, *args], env=self.env, stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE)


def run_linux(cli, args, cwd):
    return subprocess.run([cli, *args], cwd=cwd, capture_output=True)


def normalised(printed, out_name):
    """The JSON text with a Windows run's paths spelled as Linux spells them."""
    result = json.loads(printed)

    def walk(value):
        if isinstance(value, dict):
            return {k: walk(v) for k, v in value.items()}
        if isinstance(value, list):
            return [walk(v) for v in value]
        if isinstance(value, str):
            return value.replace("\\", "/").replace(out_name, "out")
        return value

    return walk(result)


def compare_builds(wine, win_cli, linux_cli, folders, work):
    compared = 0
    for folder in folders:
        fonts = sorted(p for p in Path(folder).iterdir()
                       if p.is_file() and p.suffix.lower() in FONT_SUFFIXES)
        if not fonts:
            continue
        src = work / "src"
        shutil.rmtree(src, ignore_errors=True)
        src.mkdir()
        for font in fonts:
            shutil.copyfile(font, src / font.name)
        names = [f"src/{font.name}" for font in fonts]
        for mode, flags in MODES.items():
            for out in ("out-linux", "out-windows"):
                shutil.rmtree(work / out, ignore_errors=True)
            linux = run_linux(linux_cli, ["convert", "--json", *flags, "-o", "out-linux", *names],
                              work)
            windows = wine.run([win_cli, "convert", "--json", *flags, "-o", "out-windows", *names],
                               cwd=work)
            where = f"{folder} {mode}"
            check(linux.returncode == windows.returncode,
                  f"{where}: exit status {linux.returncode} on Linux, {windows.returncode} on Windows")
            try:
                same = normalised(linux.stdout, "out-linux") == normalised(windows.stdout,
                                                                            "out-windows")
            except json.JSONDecodeError as error:
                same = False
                print(windows.stderr.decode(errors="replace"))
                print(f"  JSON: {error}")
            check(same, f"{where}: the JSON results differ")
            linux_files = sorted(p.name for p in (work / "out-linux").glob("*"))
            windows_files = sorted(p.name for p in (work / "out-windows").glob("*"))
            check(linux_files == windows_files,
                  f"{where}: outputs {linux_files} on Linux, {windows_files} on Windows")
            for name in linux_files:
                a = (work / "out-linux" / name).read_bytes()
                b = (work / "out-windows" / name).read_bytes() if (
                    work / "out-windows" / name).exists() else b""
                check(a == b, f"{where}: {name} differs")
                compared += 1
    print(f"{compared} converted fonts compared byte for byte, in {len(MODES)} modes")
    return compared


def family_of(linux_cli, font):
    run = run_linux(linux_cli, ["call", "analyze_font", json.dumps(str(font))], font.parent)
    return json.loads(run.stdout)["analysis"]["family"]


def windows_json(run):
    try:
        return json.loads(run.stdout)
    except json.JSONDecodeError:
        return {"unreadable": run.stdout.decode(errors="replace"),
                "stderr": run.stderr.decode(errors="replace")}


def cases(wine, win_cli, helper, linux_cli, font, other_font, work):
    root = wine.c / "Fontlar"
    shutil.rmtree(root, ignore_errors=True)
    root.mkdir(parents=True)
    source = root / "Şirket ığ.ttf"
    shutil.copyfile(font, source)

    # A Turkish path and a Turkish output folder, made by the conversion.
    run = wine.run([win_cli, "convert", "--json", r"C:\Fontlar\Şirket ığ.ttf", "-o",
                    r"C:\Fontlar\Çıktı Klasörü"])
    result = windows_json(run)
    written = root / "Çıktı Klasörü" / "Şirket ığ-TR.ttf"
    check(run.returncode == 0, f"Turkish path: exit status {run.returncode}: {result}")
    check(result.get("results", [{}])[0].get("output") == r"C:\Fontlar\Çıktı Klasörü\Şirket ığ-TR.ttf",
          f"Turkish path: output named {result}")
    check(written.is_file(), "Turkish path: no output file")
    linux_out = work / "linux-turkish"
    shutil.rmtree(linux_out, ignore_errors=True)
    run_linux(linux_cli, ["convert", str(source), "-o", str(linux_out)], work)
    check(written.is_file() and written.read_bytes() == (linux_out / "Şirket ığ-TR.ttf").read_bytes(),
          "Turkish path: output differs from the Linux build's")

    # Replacing an output, then a read-only one: replaced, and still read-only.
    before = written.stat().st_mtime_ns
    run = wine.run([win_cli, "convert", r"C:\Fontlar\Şirket ığ.ttf", "-o", r"C:\Fontlar\Çıktı Klasörü"])
    check(run.returncode == 0, f"replacing an output: exit status {run.returncode}")
    check(written.stat().st_mtime_ns >= before, "replacing an output: not written again")
    # An earlier font there (a file that is no font would be kept, and the font written beside).
    shutil.copyfile(other_font, written)
    written.chmod(0o444)
    run = wine.run([win_cli, "convert", r"C:\Fontlar\Şirket ığ.ttf", "-o", r"C:\Fontlar\Çıktı Klasörü"])
    check(run.returncode == 0, f"read-only output: exit status {run.returncode} {run.stdout!r}")
    check(written.read_bytes() == (linux_out / "Şirket ığ-TR.ttf").read_bytes(),
          "read-only output: not replaced")
    check(not (written.stat().st_mode & stat.S_IWUSR), "read-only output: no longer read-only")
    written.chmod(0o644)

    # A folder that cannot be made: a file lies where a folder would be.
    (root / "dosya.txt").write_bytes(b"x")
    run = wine.run([win_cli, "call", "convert_font", json.dumps(r"C:\Fontlar\Şirket ığ.ttf"),
                    json.dumps(r"C:\Fontlar\dosya.txt\alt")])
    result = windows_json(run)
    error = result.get("error", "")
    check(result.get("success") is False and "oluşturulamadı" in error,
          f"folder that cannot be made: {result}")

    # Files held open by another program: a source cannot be read, and says why; a destination
    # cannot be checked to be a font, so it is kept and the font written beside it.
    held_bytes = written.read_bytes()
    for held_path, what in ((r"C:\Fontlar\Şirket ığ.ttf", "source"),
                            (r"C:\Fontlar\Çıktı Klasörü\Şirket ığ-TR.ttf", "destination")):
        holder = wine.popen([helper, "hold", held_path])
        held = holder.stdout.readline().strip() == b"held"
        check(held, f"{what} held open: the helper could not hold it")
        if held:
            run = wine.run([win_cli, "call", "convert_font", json.dumps(r"C:\Fontlar\Şirket ığ.ttf"),
                            json.dumps(r"C:\Fontlar\Çıktı Klasörü")])
            result = windows_json(run)
            if what == "source":
                check(result.get("success") is False and
                      "dosya başka bir programda açık" in result.get("error", ""),
                      f"source held open: {result}")
            else:
                check(result.get("output") == r"C:\Fontlar\Çıktı Klasörü\Şirket ığ-TR-2.ttf" and
                      "okunamadı, değiştirilmedi" in result.get("note", ""),
                      f"destination held open: {result}")
        holder.stdin.close()
        holder.wait()
    check(written.read_bytes() == held_bytes, "destination held open: changed")

    # APPDATA with Turkish letters, and unset: the preview goes to the folder it names, or to
    # the user's roaming folder.
    appdata = wine.c / "Kullanıcı Verisi Ş"
    shutil.rmtree(appdata, ignore_errors=True)
    for setting, folder in ((r"APPDATA=C:\Kullanıcı Verisi Ş", appdata),
                            ("APPDATA", wine.c / "users" / os.environ.get("USER", "root") /
                             "AppData" / "Roaming")):
        preview = folder / "Ketrilo" / "preview"
        shutil.rmtree(preview, ignore_errors=True)
        run = wine.run([helper, "env", setting, win_cli, "call", "make_preview",
                        json.dumps(r"C:\Fontlar\Şirket ığ.ttf")])
        result = windows_json(run)
        check(result.get("changed") is True, f"{setting}: preview {result}")
        made = [p.name for p in preview.glob("*")] if preview.is_dir() else []
        check(len(made) == 1 and made[0].startswith("Şirket ığ-"),
              f"{setting}: preview files {made} in {preview}")

    # Two sources whose names differ only in letter case: both outputs kept.
    both = root / "harf"
    both.mkdir()
    shutil.copyfile(font, both / "Font.ttf")
    shutil.copyfile(other_font, both / "font.ttf")
    run = wine.run([win_cli, "convert", "--json", r"C:\Fontlar\harf\Font.ttf",
                    r"C:\Fontlar\harf\font.ttf"])
    result = windows_json(run)
    outputs = [r.get("output") for r in result.get("results", [])]
    check(outputs == [r"C:\Fontlar\harf\Font-TR.ttf", r"C:\Fontlar\harf\font-TR-2.ttf"],
          f"letter case: outputs {outputs}")
    kept = sorted(p.name for p in both.glob("*-TR*"))
    check(kept == ["Font-TR.ttf", "font-TR-2.ttf"], f"letter case: files {kept}")
    if kept == ["Font-TR.ttf", "font-TR-2.ttf"]:
        check(family_of(linux_cli, both / "Font-TR.ttf") != family_of(linux_cli, both / "font-TR-2.ttf"),
              "letter case: both outputs hold the same font")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine", required=True)
    parser.add_argument("--prefix", default=os.environ.get("WINEPREFIX"), required=
                        "WINEPREFIX" not in os.environ)
    parser.add_argument("--windows-cli", required=True)
    parser.add_argument("--linux-cli", required=True)
    parser.add_argument("--helper", required=True)
    parser.add_argument("--font", required=True, help="a convertible font for the cases")
    parser.add_argument("--other-font", required=True, help="another one, of another family")
    parser.add_argument("folders", nargs="+")
    args = parser.parse_args()

    wine = Wine(args.wine, args.prefix)
    if not (wine.prefix / "system.reg").exists():
        wine.run(["wineboot", "-i"])
    folders = [f for f in args.folders if Path(f).is_dir()]
    for missing in set(args.folders) - set(folders):
        print(f"not there, not compared: {missing}")
    with tempfile.TemporaryDirectory(prefix="ketrilo-wine-") as temp:
        work = Path(temp)
        compare_builds(wine, args.windows_cli, args.linux_cli, folders, work)
        cases(wine, args.windows_cli, args.helper, args.linux_cli, Path(args.font),
              Path(args.other_font), work)
    if failures:
        print(f"{len(failures)} checks failed")
        return 1
    print("all checks hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())
