#!/usr/bin/python3
"""Loads fonts in headless Chromium through @font-face (FontFace) and checks
that each loads (Chromium sanitizes web fonts with OTS) and sets the twelve
Turkish letters from itself: a letter set in the font has one width whether
the fallback behind it is a serif or a monospaced face.

Usage: tools/chromium_fonts.py FONT...   (WOFF, WOFF2, TTF, OTF; needs the
Debian package chromium). Prints one line per font; exits 1 when any fails.
"""
import base64
import json
import os
import subprocess
import sys
import tempfile

LETTERS = "ÇçĞğİıÖöŞşÜü"
MIME = {".woff": "font/woff", ".woff2": "font/woff2", ".otf": "font/otf", ".ttf": "font/ttf"}

PAGE = """<!doctype html><meta charset="utf-8"><body><pre id="out">pending</pre><script>
const FONTS = %s, LETTERS = %s;
(async () => {
  const ctx = document.createElement("canvas").getContext("2d");
  const results = [];
  for (const [i, font] of FONTS.entries()) {
    const family = "probe" + i;
    const result = {font: font.name, loaded: false, missing: []};
    try {
      const face = new FontFace(family, "url(" + font.uri + ")");
      await face.load();
      document.fonts.add(face);
      result.loaded = face.status === "loaded";
      for (const letter of LETTERS) {
        ctx.font = `40px "${family}", serif`;
        const serif = ctx.measureText(letter).width;
        ctx.font = `40px "${family}", monospace`;
        const mono = ctx.measureText(letter).width;
        if (Math.abs(serif - mono) > 0.01) result.missing.push(letter);
      }
    } catch (error) {
      result.error = String(error);
    }
    results.push(result);
  }
  document.getElementById("out").textContent = JSON.stringify(results);
})();
</script>"""


def main(paths):
    fonts = []
    for path in paths:
        with open(path, "rb") as f:
            data = base64.b64encode(f.read()).decode()
        mime = MIME.get(os.path.splitext(path)[1].lower(), "font/ttf")
        fonts.append({"name": path, "uri": f"data:{mime};base64,{data}"})
    with tempfile.TemporaryDirectory() as folder:
        page = os.path.join(folder, "fonts.html")
        with open(page, "w", encoding="utf-8") as f:
            f.write(PAGE % (json.dumps(fonts), json.dumps(LETTERS)))
        run = subprocess.run(["chromium", "--headless", "--no-sandbox", "--disable-gpu",
                              "--virtual-time-budget=20000", "--dump-dom", "file://" + page],
                             capture_output=True, text=True, timeout=300)
    dom = run.stdout
    start, end = dom.find('<pre id="out">') + len('<pre id="out">'), dom.find("</pre>")
    results = json.loads(dom[start:end].replace("&quot;", '"').replace("&amp;", "&"))
    failed = 0
    for r in results:
        ok = r["loaded"] and not r["missing"]
        failed += 0 if ok else 1
        print(("ok  " if ok else "FAIL"), r["font"],
              "" if ok else (r.get("error") or "lacks " + " ".join(r["missing"])))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
