#!/usr/bin/python3
"""The window program's dialogs under Wine, driven by xdotool on a private
Xvfb. The file dialogs (the system's IFileOpenDialog, Wine's here): several
fonts picked in a folder with Turkish names, the output folder picked, a
cancelled dialog. Paths go in through the clipboard: xdotool's typing loses
the case of letters such as Ç. Then Ketrilo.exe itself: without the WebView2
runtime it asks for it. Built with the WebView2 SDK (--webview2) it asks
through the SDK's loader beside it, so a runtime merely recorded in the
registry is none either, and without the loader beside it it says so;
built without, with the runtime recorded it says that this build has no
web view. It ends with status 1 each time. Last the window
host run as the program runs it (window_probe.exe, its web view a recorder):
a second start with a Turkish font on its command line hands it to the
running window and ends; the running window closes on Alt+F4.

Usage: window_check.py --wine WINE --probe dialog_probe.exe --program Ketrilo.exe
       --window window_probe.exe [--webview2]   (WINEPREFIX set)
Exit status 0 when all hold, 1 otherwise, 77 (a skip) without Xvfb,
xdotool or xclip.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import time
from pathlib import Path


def start_display():
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x800x24",
                               "-nolisten", "tcp"], pass_fds=[write], stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            break
        number += chunk
    os.close(read)
    return server, ":" + number.decode().strip()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--window", required=True)
    parser.add_argument("--webview2", action="store_true")
    args = parser.parse_args()
    missing = [tool for tool in ["Xvfb", "xdotool", "xclip"] if not shutil.which(tool)]
    if missing:
        print(f"SKIP: {', '.join(missing)} yok (scripts/deps.sh windows)")
        return 77

    prefix = Path(os.environ["WINEPREFIX"])
    server, display = start_display()
    env = dict(os.environ, DISPLAY=display, WINEDEBUG="-all",
               WINEDLLOVERRIDES="winemenubuilder.exe=d")
    folder = prefix / "drive_c" / "Fontlar Ğİ"
    shutil.rmtree(folder, ignore_errors=True)
    (folder / "Çıktı Klasörü").mkdir(parents=True)
    for name in ["Şirket ığ.ttf", "Başka.ttf", "notlar.txt"]:
        (folder / name).write_bytes(b"\0\1\0\0")
    windows_folder = "C:\\Fontlar Ğİ"
    failures = []

    def xdotool(*words):
        return subprocess.run(["xdotool", *words], env=env, capture_output=True, text=True,
                              timeout=30)

    def paste(text):
        clip = subprocess.Popen(["xclip", "-selection", "clipboard", "-loops", "0"],
                                stdin=subprocess.PIPE, env=env)
        clip.stdin.write(text.encode())
        clip.stdin.close()
        time.sleep(0.2)
        xdotool("key", "ctrl+a", "ctrl+v")
        time.sleep(0.3)
        clip.kill()
        clip.wait()

    def pick(what, title, steps, expected):
        out = folder / f"{what}.json"
        out.unlink(missing_ok=True)
        probe = subprocess.Popen([args.wine, args.probe, what, f"{windows_folder}\\{what}.json"],
                                 env=env)
        try:
            found = xdotool("search", "--sync", "--onlyvisible", "--name", title)
            window = found.stdout.split()[0] if found.stdout.split() else ""
            if not window:
                failures.append(f"{what}: no dialog named {title!r}")
                return
            xdotool("windowfocus", "--sync", window)
            for step in steps:
                if step.startswith("key:"):
                    xdotool("key", step[4:])
                    time.sleep(0.8)
                else:
                    paste(step)
            probe.wait(timeout=30)
        except subprocess.TimeoutExpired:
            failures.append(f"{what}: the dialog did not close")
            return
        finally:
            if probe.poll() is None:
                probe.kill()
        chosen = json.loads(out.read_text(encoding="utf-8")) if out.exists() else None
        if chosen != expected:
            failures.append(f"{what}: chose {chosen}, expected {expected}")

    runtime_key = ("HKCU\\Software\\Microsoft\\EdgeUpdate\\Clients\\"
                   "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}")

    def message(title, what, program=args.program):
        program = subprocess.Popen([args.wine, program], env=env)
        try:
            found = xdotool("search", "--sync", "--onlyvisible", "--name", f"^{title}$")
            if found.stdout.split():
                xdotool("windowfocus", "--sync", found.stdout.split()[0])
                xdotool("key", "Return")
            status = program.wait(timeout=30)
            if not found.stdout.split() or status != 1:
                failures.append(f"{what}: message {title!r} shown: {bool(found.stdout.split())}, "
                                f"exit status {status}")
        except subprocess.TimeoutExpired:
            program.kill()
            failures.append(f"{what}: no message {title!r}, or it did not close")

    def second_start():
        font = f"{windows_folder}\\Şirket ığ.ttf"
        first_out, second_out = folder / "ilk.json", folder / "ikinci.json"
        first = subprocess.Popen([args.wine, args.window],
                                 env=dict(env, KETRILO_PROBE_OUT=f"{windows_folder}\\ilk.json"))
        try:
            found = xdotool("search", "--sync", "--onlyvisible", "--name", "Türkçe Font")
            window = found.stdout.split()[0] if found.stdout.split() else ""
            second = subprocess.run(
                [args.wine, args.window, font], timeout=60, capture_output=True,
                env=dict(env, KETRILO_PROBE_OUT=f"{windows_folder}\\ikinci.json"))
            if second.returncode != 0:
                failures.append(f"second start: exit status {second.returncode}")
            xdotool("windowfocus", "--sync", window)
            xdotool("key", "alt+F4")
            first.wait(timeout=30)
        except subprocess.TimeoutExpired:
            failures.append("second start: a window did not open or close")
            return
        finally:
            if first.poll() is None:
                first.kill()
        scripts = json.loads(first_out.read_text(encoding="utf-8")) if first_out.exists() else None
        given = []
        for script in scripts or []:
            start = script.index("(") + 1
            paths, _ = json.JSONDecoder().raw_decode(script[start:])
            given += paths
        if given != [font]:
            failures.append(f"second start: the running window got {scripts}, expected {font}")
        if second_out.exists() and json.loads(second_out.read_text(encoding="utf-8")) != []:
            failures.append("second start: it showed the files itself")

    try:
        second_start()
        message("Ketrilo: WebView2 gerekli", "without the runtime")
        subprocess.run([args.wine, "reg", "add", runtime_key, "/v", "pv", "/d", "120.0.2210.91",
                        "/f"], env=env, capture_output=True)
        if args.webview2:
            message("Ketrilo: WebView2 gerekli", "with the runtime recorded but not there")
        else:
            message("Ketrilo", "with the runtime recorded")
        subprocess.run([args.wine, "reg", "delete", "HKCU\\Software\\Microsoft\\EdgeUpdate",
                        "/f"], env=env, capture_output=True)
        if args.webview2:
            alone = folder / "yalnız"
            alone.mkdir()
            shutil.copy(args.program, alone / "Ketrilo.exe")
            message("Ketrilo", "without WebView2Loader.dll beside it", alone / "Ketrilo.exe")
        pick("fonts", "Fontları seçin",
             [windows_folder, "key:Return", '"Şirket ığ.ttf" "Başka.ttf"', "key:Return"],
             [f"{windows_folder}\\Şirket ığ.ttf", f"{windows_folder}\\Başka.ttf"])
        pick("folder", "Çıktı klasörünü seçin",
             [f"{windows_folder}\\Çıktı Klasörü", "key:Return"],
             [f"{windows_folder}\\Çıktı Klasörü"])
        pick("fonts", "Fontları seçin", ["key:Escape"], [])
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(folder, ignore_errors=True)
    for failure in failures:
        print(f"FAIL: {failure}")
    if failures:
        return 1
    print("window: several Turkish-named fonts, a Turkish output folder and a cancel come back "
          "from the dialogs; Ketrilo.exe asks for the runtime where it is missing; a second "
          "start hands its font to the running window")
    return 0


if __name__ == "__main__":
    sys.exit(main())
