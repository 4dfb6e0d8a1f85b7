// Previews with many fonts: made only for the cards in view, released with
// their faces and preview files when a card is removed or the list cleared.
"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { after, before, test } = require("node:test");
const h = require("./harness");

h.requireEnvironment();

const COUNT = 24;
let sandbox;
let app;
let dir;
const previewFolder = () => path.join(sandbox.appdata, "Ketrilo", "preview");
const previewFiles = () => (fs.existsSync(previewFolder()) ? fs.readdirSync(previewFolder()) : []);
const faces = (s) =>
  s.exec("return [...document.fonts].filter((f) => f.family.startsWith('ketrilo-onizleme')).length;");
const previewed = (s) => s.exec("return document.querySelectorAll('.preview[data-changed]').length;");

before(async () => {
  sandbox = h.makeSandbox({ recorder: false });
  dir = path.join(sandbox.work, "çok font");
  fs.mkdirSync(dir);
  for (let i = 0; i < COUNT; i += 1) {
    fs.copyFileSync(h.testdata("AtariSmall.ttf"), path.join(dir, `Font ${String(i).padStart(2, "0")}.ttf`));
  }
  // A preview left by a run two days ago goes at start; a fresh one stays.
  fs.mkdirSync(previewFolder(), { recursive: true });
  const old = path.join(previewFolder(), "Eski-0123456789-TR.ttf");
  fs.writeFileSync(old, "x");
  const twoDaysAgo = new Date(Date.now() - 2 * 24 * 3600 * 1000);
  fs.utimesSync(old, twoDaysAgo, twoDaysAgo);
  fs.writeFileSync(path.join(previewFolder(), "Yeni-0123456789-TR.ttf"), "x");
  app = await h.launch({ sandbox });
});

after(async () => {
  await app?.close();
  sandbox?.remove();
});

test("previews older than a day are removed at start", () => {
  assert.deepEqual(previewFiles(), ["Yeni-0123456789-TR.ttf"]);
  fs.rmSync(path.join(previewFolder(), "Yeni-0123456789-TR.ttf"));
});

test("only the cards in view get previews, the others when scrolled to", async () => {
  const s = app.session;
  const files = fs.readdirSync(dir).sort().map((name) => path.join(dir, name));
  await h.dragFiles(app.display, files);
  await s.waitForScript(`${COUNT} kart`, `return document.querySelectorAll('.font-card').length === ${COUNT};`).catch(async (e) => {
    console.log("# kart:", await s.exec("return document.querySelectorAll('.font-card').length + ' ' + document.getElementById('alert-text').textContent + ' ' + document.getElementById('drop-status').textContent;"));
    throw e;
  });
  await s.waitForScript("ilk önizleme", "return document.querySelector('.preview[data-changed]') !== null;");
  // Until no preview is being made and every card in view, or near enough
  // to it to be previewed (200 px), has its own.
  await s.waitForScript(
    "görünür kartların önizlemeleri",
    `if (document.body.dataset.previewing === "true") return false;
     const box = document.getElementById("main").getBoundingClientRect();
     return [...document.querySelectorAll(".font-card")]
       .filter((card) => {
         const r = card.getBoundingClientRect();
         return r.bottom > box.top - 200 && r.top < box.bottom + 200;
       })
       .every((card) => card.querySelector(".preview[data-changed]") !== null);`,
  );
  const early = await previewed(s);
  assert.ok(early >= 1 && early <= 4, `görünür önizleme: ${early}`);
  assert.equal(previewFiles().length, early);
  // The last card is out of view and has no preview until scrolled to.
  const last = `document.querySelectorAll('.font-card')[${COUNT - 1}]`;
  assert.equal(await s.exec(`return ${last}.querySelector('.preview[data-changed]');`), null);
  await s.exec(`${last}.scrollIntoView();`);
  await s.waitForScript("son kartın önizlemesi", `return ${last}.querySelector('.preview[data-changed]') !== null;`);
  assert.ok((await previewed(s)) < COUNT);
});

test("a preview's faces come from the program's own addresses, not inside its answer", async () => {
  const s = app.session;
  const answer = await s.bridge("make_preview", path.join(dir, "Font 00.ttf"));
  const { before_uri: before, after_uri: after, changed } = answer.value;
  assert.equal(changed, true);
  assert.match(before, /^ketrilo:\/\/app\/preview\/\d+\.font$/);
  assert.match(after, /^ketrilo:\/\/app\/preview\/\d+\.font$/);
  assert.notEqual(before, after);
  const load = (uri) =>
    s.execAsync("async (uri) => { const f = new FontFace('deneme', `url(${uri})`); await f.load(); return f.status; }", uri);
  assert.deepEqual(await load(after), { value: "loaded" });
  // Nothing at an address the program never gave.
  assert.equal((await load("ketrilo://app/preview/999999.font")).error?.name, "NetworkError");
  assert.deepEqual(await load(before), { value: "loaded" });
});

test("a sample typed above the list is shown in every card's before and after, in the card's faces", async () => {
  const s = app.session;
  await h.waitFor("önizlemeler", async () => (await previewed(s)) > 0);
  const faceOf = "return [...document.querySelectorAll('.preview .sample')].map((e) => e.style.fontFamily);";
  const before = await s.exec(faceOf);
  const field = await s.find("#sample-text");
  const typed = "Ağaç ılık İstanbul şoför güneş";
  await s.command("POST", `/element/${field}/value`, { text: typed });
  const texts = await s.exec("return [...document.querySelectorAll('.preview .sample')].map((e) => e.textContent);");
  assert.ok(texts.length >= 2);
  assert.deepEqual(new Set(texts), new Set([typed]));
  // The same faces (more previews may have come meanwhile, in between).
  const now = await s.exec(faceOf);
  assert.deepEqual(before.filter((face) => !now.includes(face)), []);
  // Emptied, the field gives the program's own sample back.
  await s.exec("const f = document.getElementById('sample-text'); f.value = ''; f.dispatchEvent(new Event('input'));");
  const back = await s.exec("return [...document.querySelectorAll('.preview .sample')].map((e) => e.textContent);");
  assert.deepEqual(new Set(back), new Set(["ÇĞİÖŞÜ çğıöşü"]));
});

test("removing a card and clearing the list let go of faces and preview files", async () => {
  const s = app.session;
  const last = `document.querySelectorAll('.font-card')[${COUNT - 1}]`;
  const removed = path.basename(await s.exec(`return ${last}.dataset.path;`), ".ttf");
  const own = () => previewFiles().filter((name) => name.startsWith(`${removed}-`));
  assert.equal(own().length, 1, previewFiles().join());
  // Let the previews of the cards now in view settle.
  // The faces its samples are set in.
  const itsFaces = await s.exec(
    `return [...${last}.querySelectorAll('.sample')].map((e) => e.style.fontFamily.split(",")[0].replace(/"/g, "").trim());`,
  );
  assert.equal(itsFaces.length, 2);
  const held = (names) =>
    s.exec("return [...document.fonts].filter((f) => arguments[0].includes(f.family)).length;", names);
  assert.equal(await held(itsFaces), 2);
  await s.exec(`${last}.querySelector('.remove').click();`);
  await h.waitFor("önizleme dosyası silindi", () => own().length === 0);
  assert.equal(await held(itsFaces), 0);
  assert.ok(previewFiles().length >= 1);
  await s.click("#clear-fonts");
  // Once the clearing can no longer be undone (ten seconds).
  await h.waitFor("önizleme dosyaları silindi", () => previewFiles().length === 0, { timeout: 25000 });
  assert.equal(await faces(s), 0);
  assert.equal(await s.exec("return document.querySelectorAll('.font-card').length;"), 0);
});
