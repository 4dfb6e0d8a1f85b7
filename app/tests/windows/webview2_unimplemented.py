#!/usr/bin/python3
"""Writes, from the WebView2 SDK's own WebView2.h, a C++ header with one class
Unimplemented<I> per interface I named: it derives from I and answers every
method of I and of its bases but IUnknown with E_NOTIMPL. The tests' stand-in
environment, controller and web view derive from these and override only
what the view calls, so they implement the SDK's real interfaces as the
installed header declares them.

Usage: webview2_unimplemented.py WebView2.h OUT.h INTERFACE...
"""

import re
import sys

BLOCK = re.compile(r"^    (\w+) : public (\w+)\n    \{\n    public:\n(.*?)^    \};", re.S | re.M)
METHOD = re.compile(r"virtual\s+(?:/\*.*?\*/\s*)?(\w+)\s+STDMETHODCALLTYPE\s+(\w+)\(\s*(.*?)\)\s*=\s*0;",
                    re.S)
COMMENT = re.compile(r"/\*.*?\*/", re.S)


def main():
    header, out, *wanted = sys.argv[1:]
    text = open(header, encoding="utf-8").read()
    interfaces = {}
    for name, base, body in BLOCK.findall(text):
        methods = []
        for result, method, params in METHOD.findall(body):
            params = " ".join(COMMENT.sub("", params).split())
            methods.append((result, method, "" if params == "void" else params))
        interfaces[name] = (base, methods)
    lines = [
        "// Made by webview2_unimplemented.py from the SDK's WebView2.h; not to be edited.",
        "#pragma once",
        '#include "webview2_sdk.h"',
        "#pragma GCC diagnostic push",
        '#pragma GCC diagnostic ignored "-Wunused-parameter"',
        "namespace app::desktop::test_support {",
        "template <class Interface> class Unimplemented;",
    ]
    for name in wanted:
        if name not in interfaces:
            sys.exit(f"{header}: no interface {name}")
        lines.append(f"template <> class Unimplemented<{name}> : public {name} {{")
        lines.append("public:")
        current = name
        while current in interfaces:
            base, methods = interfaces[current]
            for result, method, params in methods:
                lines.append(f"  {result} STDMETHODCALLTYPE {method}({params}) override "
                             "{ return E_NOTIMPL; }")
            current = base
        if current != "IUnknown":
            sys.exit(f"{header}: {name} does not come from IUnknown")
        lines.append("};")
    lines += ["} // namespace app::desktop::test_support", "#pragma GCC diagnostic pop", ""]
    with open(out, "w", encoding="utf-8") as file:
        file.write("\n".join(lines))


if __name__ == "__main__":
    main()
