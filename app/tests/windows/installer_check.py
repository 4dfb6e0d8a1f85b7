#!/usr/bin/python3
"""The Windows installer under Wine: it shows Ketrilo's icon and version, and
its uninstaller the icon; a silent install puts the command-line tool, the
window program with its page (and the WebView2 SDK's loader beside it, where
the build has one) and a Start menu shortcut in place, the shortcut
showing the installed window program's icon (Ketrilo's), as the entry in the
system's list of programs does; the installed program converts a font, and a
silent uninstall leaves the prefix's files and the user's registry as they
were before (once the files the system removes at the next start are gone:
Wine is restarted to let it).

Usage: installer_check.py --wine WINE --helper wine_helper.exe --icon ketrilo.ico
       --version X.Y.Z [--loader WebView2Loader.dll] INSTALLER FONT   (WINEPREFIX set)
Exit status 0 when all hold, 1 otherwise.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

import pefile

from resources_check import check_version_strings, first_icon_group, ico_images, open_program


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine", required=True)
    parser.add_argument("--helper", required=True)
    parser.add_argument("--icon", required=True)
    parser.add_argument("--version", required=True)
    # The SDK's WebView2Loader.dll, where the build has it: installed beside Ketrilo.exe.
    parser.add_argument("--loader")
    parser.add_argument("installer")
    parser.add_argument("font")
    args = parser.parse_args()
    prefix = Path(os.environ["WINEPREFIX"])
    # winemenubuilder would mirror the shortcut into the build machine's own menus.
    env = dict(os.environ, WINEDEBUG="-all", WINEDLLOVERRIDES="winemenubuilder.exe=d")
    env.pop("DISPLAY", None)
    wineserver = Path(args.wine).with_name("wineserver")

    def wine(*words):
        run = subprocess.run([args.wine, *words], env=env, capture_output=True)
        # An installer or uninstaller may go on in a process of its own.
        subprocess.run([wineserver, "-w"], env=env)
        return run

    if not (prefix / "system.reg").exists():
        wine("wineboot", "-i")
    drive = prefix / "drive_c"
    work = drive / "kurulum-denemesi"
    shutil.rmtree(work, ignore_errors=True)

    def windows_path(path):
        return "C:\\" + str(path.relative_to(drive)).replace("/", "\\")

    def files():
        return {str(p.relative_to(drive)) for p in drive.rglob("*")}

    def keys():
        text = (prefix / "user.reg").read_text(encoding="utf-8", errors="replace")
        return set(re.findall(r"^(\[[^\]]*\])", text, re.M))

    failures = []

    def check(condition, what):
        if not condition:
            failures.append(what)
            print(f"FAIL: {what}")

    icon = ico_images(args.icon)

    def shows_icon(path, what):
        try:
            images = first_icon_group(open_program(str(path)))
        except (OSError, pefile.PEFormatError) as error:
            images = f"unreadable: {error}"
        check(images == icon, f"{what}: not Ketrilo's icon ({path}: "
              f"{sorted(images) if isinstance(images, dict) else images})")

    shows_icon(args.installer, "installer")
    check_version_strings(args.installer, open_program(args.installer), args.version,
                          "Ketrilo kurulumu", lambda what: check(False, f"installer: {what}"))
    files_before, keys_before = files(), keys()
    run = wine(args.installer, "/S")
    check(run.returncode == 0, f"install: exit status {run.returncode}")
    installed = drive / "users" / os.environ.get("USER", "root") / "AppData" / "Local" / \
        "Programs" / "Ketrilo"
    for name in ["ketrilo-cli.exe", "Ketrilo.exe", "index.html", "style.css", "logic.js", "page.js",
                 "keeping.js", "installing.js", "app.js", "bridge.js", "webview2_shim.js", "icon.svg",
                 "placeholder.ttf"]:
        check((installed / name).is_file(), f"install: no {name} in {installed}")
    if args.loader:
        loader = installed / "WebView2Loader.dll"
        check(loader.is_file() and loader.read_bytes() == Path(args.loader).read_bytes(),
              f"install: no WebView2Loader.dll of the SDK's beside Ketrilo.exe in {installed}")
        if loader.is_file():
            check(pefile.PE(str(loader), fast_load=True).FILE_HEADER.Machine == 0x8664,
                  "install: WebView2Loader.dll is not the x64 one")
    menu = drive / "users" / os.environ.get("USER", "root") / "AppData" / "Roaming" / \
        "Microsoft" / "Windows" / "Start Menu" / "Programs"
    check((menu / "Ketrilo.lnk").is_file(), f"install: no Ketrilo.lnk in {menu}")
    run = wine(args.helper, "shortcut-icon", windows_path(menu / "Ketrilo.lnk"))
    location = run.stdout.decode(errors="replace").strip()
    check(run.returncode == 0 and
          location.lower() == (windows_path(installed / "Ketrilo.exe") + "\t0").lower(),
          f"shortcut: its icon is {location!r} (status {run.returncode}), "
          "not the installed Ketrilo.exe's first")
    shows_icon(installed / "Ketrilo.exe", "installed Ketrilo.exe")
    shows_icon(installed / "Kaldır.exe", "uninstaller")
    check(any("Uninstall\\\\Ketrilo" in key for key in keys()), "install: no uninstall entry")
    # The icon of the entry in the system's list of programs.
    run = wine("reg", "query", r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Ketrilo",
               "/v", "DisplayIcon")
    shown = re.search(r"DisplayIcon\s+REG_SZ\s+(.*)", run.stdout.decode(errors="replace"))
    check(shown is not None and shown.group(1).strip().lower() ==
          f'"{windows_path(installed / "Ketrilo.exe")}",0'.lower(),
          f"install: the uninstall entry's icon is {shown.group(1) if shown else None!r}")

    work.mkdir()
    shutil.copyfile(args.font, work / "Şirket ığ.ttf")
    cli = windows_path(installed / "ketrilo-cli.exe")
    run = wine(cli, "convert", r"C:\kurulum-denemesi\Şirket ığ.ttf")
    check(run.returncode == 0 and (work / "Şirket ığ-TR.ttf").is_file(),
          f"installed program: exit status {run.returncode}, "
          f"{run.stdout.decode(errors='replace')}{run.stderr.decode(errors='replace')}")
    shutil.rmtree(work)

    run = wine(cli.replace("ketrilo-cli.exe", "Kaldır.exe"), "/S")
    check(run.returncode == 0, f"uninstall: exit status {run.returncode}")
    wine("wineboot", "-r")  # the uninstaller's own copy goes at the next start
    # The uninstaller runs from a copy of itself in the temporary folder, which the system
    # deletes at the next start; the empty folder that held it stays in the temporary folder.
    left = sorted(f for f in files() - files_before
                  if not (re.fullmatch(r"users/[^/]+/Temp/~nsu\d*\.tmp", f) and
                          not any((drive / f).iterdir())))
    check(not left, f"uninstall left files: {left}")
    left_keys = sorted(keys() - keys_before)
    check(not left_keys, f"uninstall left registry keys: {left_keys}")
    if failures:
        print(f"{len(failures)} installer checks failed")
        return 1
    print("installer: shows Ketrilo's icon, installs silently with the shortcut showing it, "
          "the installed program converts, uninstall leaves nothing")
    return 0


if __name__ == "__main__":
    sys.exit(main())
