// Installing what was converted: "Yükle" on a card and "Tümünü yükle" after
// the batch put the copies in the user's fonts folder, where fontconfig
// finds them; only fonts written in this run can be installed, and a fonts
// folder that cannot be written is told in Turkish.
"use strict";

const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const { after, before, test } = require("node:test");
const h = require("./harness");

h.requireEnvironment();

let sandbox;
let app;
let fontsDir;

const card = (name) => `.font-card[data-path="${path.join(fontsDir, name)}"]`;
const installed = () => path.join(sandbox.data, "fonts");

// The families fontconfig lists for the program's user.
function families() {
  return execFileSync("fc-list", [":", "family"], { env: app.env, encoding: "utf8" })
    .split("\n")
    .flatMap((line) => line.split(","))
    .map((name) => name.trim())
    .filter(Boolean);
}

before(async () => {
  sandbox = h.makeSandbox({ recorder: false });
  fontsDir = path.join(sandbox.work, "Fontlar");
  fs.mkdirSync(fontsDir);
  h.fontWithFamily(h.testdata("FreeSerif-ascii-marks.ttf"), path.join(fontsDir, "Serif.ttf"), "Ketrilo Deneme Serif");
  h.fontWithFamily(h.testdata("Humor-Sans.ttf"), path.join(fontsDir, "Mizah.ttf"), "Ketrilo Deneme Mizah");
  app = await h.launch({ sandbox });
  await app.session.click("#pick-fonts");
  await h.chooseAllFontsIn(app.display, fontsDir);
  await app.session.waitForScript("iki kart", "return document.querySelectorAll('.font-card').length === 2;");
  await app.session.click("#convert");
  await app.session.waitForScript("özet", "return !document.getElementById('batch-summary').hidden;", { timeout: 30000 });
});

after(async () => {
  await app?.close();
  sandbox?.remove();
});

test("a card's Yükle installs its copy for the user, and fontconfig lists the TR family", async () => {
  const s = app.session;
  assert.ok(!families().includes("Ketrilo Deneme Serif TR"));
  await s.click(`${card("Serif.ttf")} .install`);
  await s.waitForScript("Yüklendi", `return document.querySelector(${JSON.stringify(`${card("Serif.ttf")} .install`)}).textContent === "Yüklendi";`);
  assert.ok(fs.existsSync(path.join(installed(), "Serif-TR.ttf")));
  assert.ok(families().includes("Ketrilo Deneme Serif TR"), families().join(" | "));
  assert.equal(await s.text("#install-all"), "Yükle (1 font)");
});

test("Tümünü yükle installs the rest, then says all are installed", async () => {
  const s = app.session;
  await s.click("#install-all");
  await s.waitForScript("tümü", "return document.getElementById('install-all').textContent === 'Tümü yüklendi';");
  assert.deepEqual(fs.readdirSync(installed()).filter((n) => n.endsWith(".ttf")).sort(), ["Mizah-TR.ttf", "Serif-TR.ttf"]);
  assert.ok(families().includes("Ketrilo Deneme Mizah TR"));
  assert.equal(await s.exec("return document.getElementById('install-all').disabled;"), true);
});

test("only a font this run wrote can be installed: a picked source is refused", async () => {
  const answer = await app.session.bridge("install_font", path.join(fontsDir, "Serif.ttf"));
  assert.equal(answer.error?.message, `Yalnızca bu oturumda dönüştürülen fontlar yüklenebilir: ${path.join(fontsDir, "Serif.ttf")}`);
});

test("a fonts folder that cannot be written is a Turkish error on the page", async () => {
  const s = app.session;
  fs.rmSync(installed(), { recursive: true, force: true });
  fs.writeFileSync(installed(), "klasör değil");
  await s.click("#convert");
  await s.waitForScript("soru", "return document.getElementById('replace-dialog').open;");
  await s.click("#replace-confirm");
  await s.waitForScript("yeni sonuç", `return document.querySelector(${JSON.stringify(`${card("Serif.ttf")} .install`)})?.textContent === "Yükle";`, { timeout: 30000 });
  await s.click(`${card("Serif.ttf")} .install`);
  await s.waitForScript("hata", "return !document.getElementById('alert').hidden;");
  assert.match(await s.text("#alert-text"), /^Font yüklenemedi: Font klasörü oluşturulamadı: .*fonts — .* \(hata kodu \d+\)$/);
  assert.equal(await s.text(`${card("Serif.ttf")} .install`), "Yükle");
});

test("Listeyi temizle can be undone: the cards, their results and the summary come back", async () => {
  const s = app.session;
  const shown = () =>
    s.exec(`return {
      cards: [...document.querySelectorAll(".font-card")].map((c) => c.dataset.path),
      kinds: [...document.querySelectorAll(".font-card .result")].map((r) => r.dataset.kind),
      summary: document.getElementById("batch-summary").hidden ? null : document.getElementById("batch-summary").textContent,
    };`);
  const before = await shown();
  assert.equal(before.cards.length, 2);
  await s.click("#clear-fonts");
  assert.deepEqual(await shown(), { cards: [], kinds: [], summary: null });
  assert.equal(await s.text("#undo-text"), "Liste temizlendi (2 font).");
  await s.click("#undo-clear");
  assert.deepEqual(await shown(), before);
  assert.equal(await s.exec("return document.getElementById('undo-bar').hidden;"), true);
});
