// Names as they come: a backslash in a Linux file name, a file name near the
// 255-byte limit, a family of thousands of letters and a right-to-left
// override inside a name.
"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { after, before, test } = require("node:test");
const h = require("./harness");

h.requireEnvironment();

const RLO = "\u202E";
const LONG_FAMILY = "Uzun".repeat(1250);
const NAMES = {
  backslash: "back\\slash.ttf",
  long: `${"ğ".repeat(118)}a.ttf`, // 241 bytes: its preview name must be cut
  family: "Aile.ttf",
  override: `sağ${RLO}lod.ttf`,
};

let sandbox;
let app;
let dir;
const at = (key) => path.join(dir, NAMES[key]);

const card = (key) => `.font-card[data-path="${at(key).replace(/\\/g, "\\\\")}"]`;

before(async () => {
  sandbox = h.makeSandbox({ recorder: false });
  dir = path.join(sandbox.work, "adlar");
  fs.mkdirSync(dir);
  fs.copyFileSync(h.testdata("AtariSmall.ttf"), at("backslash"));
  fs.copyFileSync(h.testdata("AtariSmall.ttf"), at("long"));
  h.fontWithFamily(h.testdata("AtariSmall.ttf"), at("family"), LONG_FAMILY, { windowsOnly: true });
  h.fontWithFamily(h.testdata("AtariSmall.ttf"), at("override"), `Sağdan${RLO} sola`, {
    windowsOnly: true,
  });
  app = await h.launch({ sandbox });
  await h.dragFiles(app.display, Object.keys(NAMES).map(at));
  await app.session.waitForScript("dört kart", "return document.querySelectorAll('.font-card').length === 4;");
});

after(async () => {
  await app?.close();
  sandbox?.remove();
});

const title = (s, key) =>
  s.exec(
    `const c = document.querySelector(arguments[0]);
     const f = c.querySelector('.family'), n = c.querySelector('.file');
     return { family: f.textContent, familyTitle: f.title, familyHeight: f.getBoundingClientRect().height,
              file: n.textContent, fileTitle: n.title, fileHeight: n.getBoundingClientRect().height,
              isolated: [getComputedStyle(f).unicodeBidi, getComputedStyle(n).unicodeBidi,
                         f.firstElementChild?.tagName, n.firstElementChild?.tagName] };`,
    card(key),
  );

test("a backslash in a Linux file name is part of the name, and the path goes back unchanged", async () => {
  const s = app.session;
  const shown = await title(s, "backslash");
  assert.equal(shown.file, NAMES.backslash);
  assert.equal(shown.fileTitle, at("backslash"));
  await s.exec("document.querySelector(arguments[0]).scrollIntoView();", card("backslash"));
  await s.waitForScript("önizleme", `return document.querySelector(${JSON.stringify(card("backslash"))} + ' .preview[data-changed]') !== null;`);
  assert.equal(await s.exec("return document.querySelector(arguments[0] + ' .preview .note-warn');", card("backslash")), null);
});

test("a file name near the limit still gets its preview", async () => {
  const s = app.session;
  await s.exec("document.querySelector(arguments[0]).scrollIntoView();", card("long"));
  await s.waitForScript("uzun adın önizlemesi", `return document.querySelector(${JSON.stringify(card("long"))} + ' .preview[data-changed]') !== null;`);
  assert.equal(
    await s.exec("return document.querySelector(arguments[0] + ' .preview').dataset.changed;", card("long")),
    "true",
  );
  const previews = fs.readdirSync(path.join(sandbox.appdata, "Ketrilo", "preview"));
  const own = previews.filter((name) => name.startsWith("ğğğ"));
  assert.equal(own.length, 1, previews.join());
  assert.ok(Buffer.byteLength(own[0]) <= 255);
  assert.match(own[0], /-[0-9a-f]{10}-TR\.ttf$/);
});

test("a family of thousands of letters is cut to two lines, the whole in its tooltip", async () => {
  const s = app.session;
  const shown = await title(s, "family");
  assert.equal(shown.family, LONG_FAMILY);
  assert.equal(shown.familyTitle, LONG_FAMILY);
  assert.ok(shown.familyHeight < 50, `yükseklik ${shown.familyHeight}`);
  const cardHeight = await s.exec("return document.querySelector(arguments[0] + ' .card-head').getBoundingClientRect().height;", card("family"));
  assert.ok(cardHeight < 100, `başlık ${cardHeight}`);
});

test("every name from a font or the file system is isolated from the text around it", async () => {
  const s = app.session;
  for (const key of Object.keys(NAMES)) {
    const shown = await title(s, key);
    assert.deepEqual(shown.isolated, ["isolate", "isolate", "BDI", "BDI"], key);
  }
  const shown = await title(s, "override");
  assert.equal(shown.family, `Sağdan${RLO} sola`);
  assert.equal(shown.file, NAMES.override);
  // The override stays inside the name: the format badge beside it keeps its place.
  await h.showCard(s, card("override"));
  const order = await s.exec(
    `const c = document.querySelector(arguments[0]);
     return [c.querySelector('.card-title').getBoundingClientRect().left < c.querySelector('.badge').getBoundingClientRect().left,
             c.querySelector('.badge').getBoundingClientRect().left < c.querySelector('.remove').getBoundingClientRect().left];`,
    card("override"),
  );
  assert.deepEqual(order, [true, true]);
});

test("a name that is no UTF-8 (an old ISO-8859-9 archive) is picked up, analysed and previewed", async () => {
  const s = app.session;
  const folder = path.join(sandbox.work, "eski arşiv");
  fs.mkdirSync(folder);
  // "Çalışma.ttf" in ISO-8859-9.
  const name = Buffer.concat([Buffer.from(folder + "/"), Buffer.from([0xc7]), Buffer.from("al"),
                              Buffer.from([0xfd, 0xfe]), Buffer.from("ma.ttf")]);
  fs.copyFileSync(h.testdata("AtariSmall.ttf"), name);
  await h.dragFiles(app.display, [folder]);
  await s.waitForScript("beşinci kart", "return document.querySelectorAll('.font-card').length === 5;");
  const last = "document.querySelectorAll('.font-card')[4]";
  const shown = await s.exec(
    `const c = ${last}; return [c.dataset.path, c.querySelector('.file').textContent, c.querySelector('.badge').textContent];`,
  );
  assert.equal(shown[0], `file://${encodeURI(folder)}/%C7al%FD%FEma.ttf`);
  assert.equal(shown[1], "\uFFFDal\uFFFD\uFFFDma.ttf");
  assert.equal(shown[2], "TrueType"); // opened, not "Dosya bulunamadı"
  await s.exec(`${last}.scrollIntoView();`);
  await s.waitForScript("önizleme", `return ${last}.querySelector('.preview[data-changed="true"]') !== null;`);
});
