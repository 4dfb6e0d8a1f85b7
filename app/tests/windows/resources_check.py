#!/usr/bin/python3
"""The resources of the Windows programs, read from their files with pefile:
each holds Ketrilo's icon (the icon group and every image of the .ico the
build made, byte for byte), a version record (product "Ketrilo", the
project's version, the program's Turkish description) and a manifest that
asks for per-monitor DPI awareness (PerMonitorV2, then PerMonitor), the
current common controls and names the supported systems.

Usage: resources_check.py --icon ICO --version X.Y.Z PROGRAM=DESCRIPTION...
Exit status 0 when all hold, 1 otherwise, 77 (a skip) without pefile.
"""

import argparse
import struct
import sys
import xml.etree.ElementTree as ET

try:
    import pefile
except ImportError:
    pefile = None

WINDOWS_10 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
COMMON_CONTROLS = "Microsoft.Windows.Common-Controls"


def ico_images(path):
    """The images of an .ico file: (width, height, bit count) -> bytes."""
    data = open(path, "rb").read()
    _, kind, count = struct.unpack_from("<HHH", data, 0)
    assert kind == 1, f"{path} is not an icon"
    images = {}
    for i in range(count):
        width, height, _, _, _, bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        images[(width or 256, height or 256, bits)] = data[offset:offset + size]
    return images


def resources(pe, kind):
    """The resources of one type: id -> bytes (the first language of each)."""
    found = {}
    for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries if hasattr(pe, "DIRECTORY_ENTRY_RESOURCE") else []:
        if entry.id != pefile.RESOURCE_TYPE[kind]:
            continue
        for name in entry.directory.entries:
            leaf = name.directory.entries[0]
            found[name.id if name.id is not None else str(name.name)] = pe.get_data(
                leaf.data.struct.OffsetToData, leaf.data.struct.Size)
    return found


def first_icon_group(pe):
    """The images of the program's first icon group, the one Explorer, the
    taskbar and a shortcut with index 0 show: (width, height, bit count) -> bytes."""
    groups = resources(pe, "RT_GROUP_ICON")
    if not groups:
        return {}
    group = groups[sorted(groups, key=str)[0]]
    icons = resources(pe, "RT_ICON")
    _, _, count = struct.unpack_from("<HHH", group, 0)
    images = {}
    for i in range(count):
        width, height, _, _, _, bits, _, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
        images[(width or 256, height or 256, bits)] = icons.get(icon_id)
    return images


def open_program(path):
    """The program's file with its resources read (and nothing else: the
    debug information makes reading all of it slow)."""
    pe = pefile.PE(path, fast_load=True)
    pe.parse_data_directories(
        directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
    return pe


def check_icon(path, pe, icon, fail):
    expected = ico_images(icon)
    carried = first_icon_group(pe)
    if sorted(carried) != sorted(expected):
        fail(f"{path}: icon images {sorted(carried)}, expected {sorted(expected)}")
    for key, image in expected.items():
        if key in carried and carried[key] != image:
            fail(f"{path}: the {key[0]}x{key[1]} icon image is not the build's")


def check_version_strings(path, pe, version, description, fail):
    """The version record's Turkish strings: product, version, description."""
    strings = {}
    for info in pe.FileInfo[0] if hasattr(pe, "FileInfo") else []:
        if info.Key == b"StringFileInfo":
            for table in info.StringTable:
                strings[table.LangID.decode().upper()] = {
                    k.decode(): v.decode() for k, v in table.entries.items()}
    # Turkish, in UTF-16 (04B0) or, as NSIS labels it, the Turkish ANSI code page.
    turkish = strings.get("041F04B0", strings.get("041F04E6", {}))
    want = {"ProductName": "Ketrilo", "ProductVersion": version, "FileVersion": version,
            "FileDescription": description}
    for key, value in want.items():
        if turkish.get(key) != value:
            fail(f"{path}: {key} is {turkish.get(key)!r}, expected {value!r} (tables: {strings})")


def check_version(path, pe, version, description, fail):
    if not hasattr(pe, "FileInfo"):
        fail(f"{path}: no version record")
        return
    check_version_strings(path, pe, version, description, fail)
    major, minor, patch = (int(n) for n in version.split("."))
    fixed = pe.VS_FIXEDFILEINFO[0]
    if (fixed.FileVersionMS, fixed.FileVersionLS) != (major << 16 | minor, patch << 16):
        fail(f"{path}: numeric file version {fixed.FileVersionMS:#x} {fixed.FileVersionLS:#x}")


def check_manifest(path, pe, fail):
    manifests = resources(pe, "RT_MANIFEST")
    if 1 not in manifests:
        fail(f"{path}: no application manifest (RT_MANIFEST 1); has {sorted(manifests)}")
        return
    root = ET.fromstring(manifests[1])
    texts = {el.tag.split("}")[1]: (el.text or "").strip() for el in root.iter() if "}" in el.tag}
    awareness = [word.strip() for word in texts.get("dpiAwareness", "").split(",")]
    if awareness != ["PerMonitorV2", "PerMonitor"]:
        fail(f"{path}: dpiAwareness {awareness}")
    if texts.get("dpiAware") != "true/pm":
        fail(f"{path}: dpiAware {texts.get('dpiAware')!r}")
    if "activeCodePage" in texts:
        fail(f"{path}: a code page is set: the programs make wide calls only")
    systems = {el.get("Id") for el in root.iter() if el.tag.endswith("supportedOS")}
    if WINDOWS_10 not in systems or len(systems) < 4:
        fail(f"{path}: supported systems {sorted(systems)}")
    controls = [el for el in root.iter()
                if el.tag.endswith("assemblyIdentity") and el.get("name") == COMMON_CONTROLS]
    if not controls or controls[0].get("version") != "6.0.0.0":
        fail(f"{path}: no dependency on the common controls 6")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--icon", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("programs", nargs="+", help="PROGRAM=DESCRIPTION")
    args = parser.parse_args()
    if pefile is None:
        print("SKIP: python3-pefile yok (scripts/deps.sh windows)")
        return 77
    failures = []

    def fail(what):
        failures.append(what)
        print(f"FAIL: {what}")

    for given in args.programs:
        path, description = given.split("=", 1)
        pe = open_program(path)
        check_icon(path, pe, args.icon, fail)
        check_version(path, pe, args.version, description, fail)
        check_manifest(path, pe, fail)
    if failures:
        print(f"{len(failures)} resource checks failed")
        return 1
    print(f"resources: icon, version and manifest in {len(args.programs)} programs")
    return 0


if __name__ == "__main__":
    sys.exit(main())
