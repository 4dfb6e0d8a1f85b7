// Text that comes from fonts and files reaches the page as text, never as
// markup or script: glyph names in the letter table and in the results, error
// texts that name a damaged glyph, and file names. (A family name that is
// markup: errors.test.js.)
"use strict";

const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const { after, before, test } = require("node:test");
const h = require("./harness");

h.requireEnvironment();

const MARK = "<img src=x onerror=alert(1)>"; // the cedilla's glyph name
const PRESENT = "<b id=kalin>C</b>"; // the glyph name of the Ç the font has
const DAMAGED = "<script>window.__ran = 1</script>"; // a glyph that cannot be read
const FILE = "<img src=y onerror=alert(2)>.ttf";

// Two small fonts made with fontTools: one whose glyph names are markup, one
// whose Ç (named as markup) has more contours than its data holds.
const BUILD = `
import struct, sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

def rect(x0, y0, x1, y1):
    pen = TTGlyphPen(None)
    pen.moveTo((x0, y0)); pen.lineTo((x1, y0)); pen.lineTo((x1, y1)); pen.lineTo((x0, y1))
    pen.closePath()
    return pen.glyph()

def build(path, family, glyphs, cmap):
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(list(glyphs))
    fb.setupCharacterMap(cmap)
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({name: (600, 0) for name in glyphs})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": family, "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    fb.save(path)

names_path, damaged_path, mark, present, damaged = sys.argv[1:6]
letters = {"C": rect(50, 0, 450, 700), "c": rect(50, 0, 400, 500),
           "S": rect(50, 0, 450, 700), "s": rect(50, 0, 400, 500)}
glyphs = {".notdef": rect(0, 0, 500, 700), **letters, mark: rect(200, -220, 300, 0)}
pen = TTGlyphPen(glyphs)
pen.addComponent("C", (1, 0, 0, 1, 0, 0))
pen.addComponent(mark, (1, 0, 0, 1, 150, 0))
glyphs[present] = pen.glyph()
build(names_path, "Glyph Names", glyphs,
      {0x43: "C", 0x63: "c", 0x53: "S", 0x73: "s", 0xB8: mark, 0xC7: present})

glyphs = {".notdef": rect(0, 0, 500, 700), "C": letters["C"], "c": letters["c"],
          "cedilla": rect(200, -220, 300, 0), damaged: rect(50, -220, 450, 700)}
build(damaged_path, "Damaged Glyph", glyphs,
      {0x43: "C", 0x63: "c", 0xB8: "cedilla", 0xC7: damaged})
data = bytearray(open(damaged_path, "rb").read())
tables = {bytes(data[12 + 16 * i:16 + 16 * i]): struct.unpack(">II", data[20 + 16 * i:28 + 16 * i])
          for i in range(struct.unpack(">H", data[4:6])[0])}
long_loca = struct.unpack(">h", data[tables[b"head"][0] + 50:tables[b"head"][0] + 52])[0] == 1
loca = tables[b"loca"][0]
index = list(glyphs).index(damaged)
start = (struct.unpack(">I", data[loca + 4 * index:loca + 4 * index + 4])[0] if long_loca
         else 2 * struct.unpack(">H", data[loca + 2 * index:loca + 2 * index + 2])[0])
data[tables[b"glyf"][0] + start:tables[b"glyf"][0] + start + 2] = b"\\x7f\\xff"
open(damaged_path, "wb").write(data)
`;

let sandbox;
let app;
let fontsDir;
let paths;

const card = (file) => `.font-card[data-path="${path.join(fontsDir, file)}"]`;

before(async () => {
  sandbox = h.makeSandbox();
  fontsDir = path.join(sandbox.work, "fonts");
  fs.mkdirSync(fontsDir);
  execFileSync("/usr/bin/python3", [
    "-c",
    BUILD,
    path.join(fontsDir, "names.ttf"),
    path.join(fontsDir, "damaged.ttf"),
    MARK,
    PRESENT,
    DAMAGED,
  ]);
  fs.copyFileSync(h.testdata("AtariSmall.ttf"), path.join(fontsDir, FILE));
  paths = ["names.ttf", "damaged.ttf", FILE].map((file) => path.join(fontsDir, file));
  app = await h.launch({ sandbox });
  await app.session.exec("window.__alerts = 0; window.alert = () => { window.__alerts += 1; };");
});

after(async () => {
  await app?.close();
  sandbox?.remove();
});

// Nothing the fonts carried became an element or ran.
async function nothingInjected(s) {
  // Give an injected image the time to fail and fire its handler.
  await h.sleep(500);
  const found = await s.exec(
    `return [document.querySelectorAll('.font-card img, .font-card script, .font-card b, #kalin').length,
             window.__alerts, window.__ran === undefined];`,
  );
  assert.deepEqual(found, [0, 0, true]);
  assert.equal(await s.alertText(), null);
}

test("glyph names, error texts and file names are shown as the text they are", async () => {
  const s = app.session;
  await h.dragFiles(app.display, paths);
  await s.waitForScript("üç kart", "return document.querySelectorAll('.font-card').length === 3;");
  // A card's letter table is made once the card is in view.
  const row = async (file, cp, column) => {
    await s.exec("document.querySelector(arguments[0]).scrollIntoView();", card(file));
    await s.waitForScript("harf tablosu", `return document.querySelector(${JSON.stringify(card(file))} + ' tr.letter') !== null;`);
    return s.exec(
      "return document.querySelector(arguments[0] + ' tr.letter[data-cp=\"' + arguments[1] + '\"]').dataset[arguments[2]];",
      card(file),
      String(cp),
      column,
    );
  };
  assert.equal(await row("names.ttf", 0xc7, "glyph"), PRESENT);
  assert.equal(await row("names.ttf", 0x15e, "detail"), `işaret: ${MARK}`);
  const damagedMessage = await s.exec(
    "return document.querySelector(arguments[0] + ' .message').textContent;",
    card("damaged.ttf"),
  );
  assert.ok(damagedMessage.includes(DAMAGED), damagedMessage);
  assert.equal(await s.exec("return document.querySelector(arguments[0] + ' .file').textContent;", card(FILE)), FILE);
  await nothingInjected(s);
});

test("the results of converting them show the same texts as text", async () => {
  const s = app.session;
  await s.click("#convert");
  await s.waitForScript("toplu sonuç", "return !document.getElementById('batch-summary').hidden;", {
    timeout: 60000,
  });
  const changes = (file, kind) =>
    s.exec(
      "return Array.from(document.querySelectorAll(arguments[0] + ' .changes.' + arguments[1] + ' li'), (e) => e.dataset.technical);",
      card(file),
      kind,
    );
  const created = await changes("names.ttf", "created");
  assert.ok(created.some((text) => text.includes(`+${MARK} @(`)), created.join("\n"));
  const failed = await changes("damaged.ttf", "failed");
  assert.ok(failed.some((text) => text.includes(DAMAGED)), failed.join("\n"));
  const output = await s.exec("return document.querySelector(arguments[0] + ' .output-path').textContent;", card(FILE));
  assert.equal(path.basename(output), "<img src=y onerror=alert(2)>-TR.ttf");
  await nothingInjected(s);
  await s.screenshot(h.artifactPath("window-hostile.png"));
});
