// Fonts dropped onto the window are taken as if picked in the open dialog.
"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { after, before, test } = require("node:test");
const h = require("./harness");

h.requireEnvironment();

let sandbox;
let app;
let fonts;
let folder;

const cards = (s) =>
  s.exec("return [...document.querySelectorAll('.font-card')].map((c) => c.dataset.path);");

before(async () => {
  if (!process.env.KETRILO_DRAG_SOURCE) {
    throw new Error("KETRILO_DRAG_SOURCE is not set");
  }
  sandbox = h.makeSandbox();
  const dir = path.join(sandbox.work, "Bırakılan fontlar");
  fs.mkdirSync(path.join(dir, "bir klasör"), { recursive: true });
  fonts = ["Ağır Harf.ttf", "Humor-Sans.ttf", "Prociono.otf"].map((name) => path.join(dir, name));
  fs.copyFileSync(h.testdata("AtariSmall.ttf"), fonts[0]);
  fs.copyFileSync(h.testdata("Humor-Sans.ttf"), fonts[1]);
  fs.copyFileSync(h.testdata("Prociono.otf"), fonts[2]);
  folder = path.join(dir, "bir klasör");
  app = await h.launch({ sandbox });
});

after(async () => {
  await app?.close();
  sandbox?.remove();
});

test("dropped font files become analysis cards, folders among them are left out", async () => {
  const s = app.session;
  await h.dragFiles(app.display, [fonts[0], folder, fonts[1]]);
  await s.waitForScript("iki kart", "return document.querySelectorAll('.font-card').length === 2;");
  assert.deepEqual(await cards(s), [fonts[0], fonts[1]]);
  // The letter table of a card in view.
  await s.waitForScript(
    "harf tablosu",
    "return document.querySelectorAll('.font-card')[0].querySelectorAll('tr.letter').length === 12;",
  );
  assert.equal(await s.command("GET", "/url"), await s.exec("return location.href;"));
  assert.match(await s.command("GET", "/url"), /index\.html$/);
});

test("a later drop adds only the fonts not in the list yet", async () => {
  const s = app.session;
  await h.dragFiles(app.display, [fonts[1], fonts[2]]);
  await s.waitForScript("üç kart", "return document.querySelectorAll('.font-card').length === 3;");
  assert.deepEqual(await cards(s), fonts);
  assert.equal(await s.exec("return document.getElementById('drop-zone').classList.contains('dragging');"), false);
});

test("a dropped folder adds the fonts inside it with a count; what is not a font is named once", async () => {
  const s = app.session;
  await s.click("#clear-fonts");
  const root = path.join(sandbox.work, "Arşiv");
  fs.mkdirSync(path.join(root, "alt", "daha alt"), { recursive: true });
  fs.copyFileSync(h.testdata("AtariSmall.ttf"), path.join(root, "A.ttf"));
  fs.copyFileSync(h.testdata("AtariSmall.ttf"), path.join(root, "alt", "B.TTF"));
  fs.copyFileSync(h.testdata("Prociono.otf"), path.join(root, "alt", "daha alt", "C.otf"));
  fs.writeFileSync(path.join(root, "alt", "okubeni.txt"), "x");
  const notes = path.join(sandbox.work, "notlar.txt");
  const picture = path.join(sandbox.work, "resim.png");
  fs.writeFileSync(notes, "x");
  fs.writeFileSync(picture, "x");
  // What the page showed each time the window told it of searches under way.
  await s.exec(`window.__searching = [];
    window.addEventListener("ketrilo:drops-searching", (event) =>
      window.__searching.push([event.detail, document.getElementById("drop-status").textContent]));`);
  await h.dragFiles(app.display, [root, notes, picture]);
  await s.waitForScript("üç kart", "return document.querySelectorAll('.font-card').length === 3;");
  await s.waitForScript("arama bitti", "return window.__searching.length === 2;");
  const told = await s.exec("return window.__searching;");
  assert.deepEqual(told[0], [1, "Bırakılan klasörler taranıyor…"]);
  assert.equal(told[1][0], 0);
  assert.doesNotMatch(told[1][1], /taranıyor/);
  assert.doesNotMatch(await s.text("#drop-status"), /taranıyor/);
  assert.deepEqual(
    (await cards(s)).map((p) => path.relative(root, p)),
    ["A.ttf", path.join("alt", "B.TTF"), path.join("alt", "daha alt", "C.otf")],
  );
  assert.equal(await s.text("#drop-report"), "“Arşiv” klasöründen 3 font eklendi.");
  assert.equal(await s.text("#alert-text"), "Font olmadığı için eklenmedi: notlar.txt, resim.png.");
});

test("a font dropped during a conversion is added once the conversion is done", async () => {
  const s = app.session;
  // A font where a new one goes: the conversion first asks, and the drop
  // comes while it waits for the answer.
  const root = path.join(sandbox.work, "Arşiv");
  fs.copyFileSync(h.testdata("AtariSmall.ttf"), path.join(root, "A-TR.ttf"));
  await s.click("#convert");
  await s.waitForScript("soru", "return document.getElementById('replace-dialog').open;");
  await h.dragFiles(app.display, [fonts[0]]);
  await h.sleep(500);
  assert.equal(await s.exec("return document.querySelectorAll('.font-card').length;"), 3);
  await s.click("#replace-confirm");
  await s.waitForScript("dördüncü kart", "return document.querySelectorAll('.font-card').length === 4;", {
    timeout: 30000,
  });
  assert.ok((await cards(s)).includes(fonts[0]));
  // It came after the conversion: the three converted have results, it has none yet.
  const results = await s.exec(
    "return [...document.querySelectorAll('.font-card')].map((c) => c.querySelector('.result').hidden);",
  );
  assert.deepEqual(results, [false, false, false, true]);
});
