// A converted font that still lacks Turkish letters is not called a plain
// success, a font that had them all says so, and the texts are words for
// people with the engine's own text kept in the tooltip.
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
let dir;
const card = (name) => `.font-card[data-path="${path.join(dir, name)}"]`;

before(async () => {
  sandbox = h.makeSandbox({ recorder: false });
  dir = path.join(sandbox.work, "fontlar");
  fs.mkdirSync(dir);
  fs.copyFileSync(h.testdata("AtariSmall.ttf"), path.join(dir, "Eksik.ttf"));
  // A font with all twelve: FreeSerif once converted.
  const cli = path.join(process.env.KETRILO_BUILD_DIR, "app", "ketrilo-cli");
  const full = path.join(sandbox.work, "Tam.ttf");
  fs.copyFileSync(h.testdata("FreeSerif-ascii-marks.ttf"), full);
  execFileSync(cli, ["convert", full, "-o", dir]);
  app = await h.launch({ sandbox });
  const s = app.session;
  await s.click("#pick-fonts");
  await h.chooseAllFontsIn(app.display, dir);
  await s.waitForScript("iki kart", "return document.querySelectorAll('.font-card').length === 2;");
});

after(async () => {
  await app?.close();
  sandbox?.remove();
});

const view = (s, name) =>
  s.exec(
    `const c = document.querySelector(arguments[0]);
     const r = c.querySelector('.result');
     return { kind: r.dataset.kind, title: r.querySelector('.result-title')?.textContent,
              message: r.querySelector('.result-message')?.textContent,
              lacking: r.querySelector('.lacking')?.textContent ?? null,
              colour: getComputedStyle(r.querySelector('.result-title')).color,
              previewLacking: c.querySelector('.preview .lacking')?.textContent ?? null,
              previewNote: c.querySelector('.preview .note')?.textContent };`,
    card(name),
  );

test("an incomplete font is amber and names the letters it still lacks, in card, preview and summary", async () => {
  const s = app.session;
  await s.waitForScript("önizlemeler", "return document.querySelectorAll('.preview[data-changed]').length === 2;", {
    timeout: 30000,
  });
  await s.click("#convert");
  await s.waitForScript("toplu sonuç", "return !document.getElementById('batch-summary').hidden;", { timeout: 60000 });
  const partial = await view(s, "Eksik.ttf");
  assert.equal(partial.kind, "partial");
  assert.equal(partial.title, "Dönüştürüldü, harfler eksik");
  assert.equal(partial.lacking, "Türkçe için hâlâ eksik: Ğ ğ");
  assert.equal(partial.colour, "rgb(180, 83, 9)"); // amber, not the success green
  assert.equal(partial.previewLacking, "Türkçe için hâlâ eksik: Ğ ğ");
  assert.match(partial.previewNote, /^Önizleme: \d+ harf eklendi \(geçici dosya\)\.$/);
  assert.equal(
    await s.text("#batch-summary"),
    "1 font dönüştürüldü, 1 font zaten tamamdı. 1 fontta Türkçe harfler hâlâ eksik.",
  );
  const failed = await s.exec(
    "return [...document.querySelectorAll(arguments[0] + ' .changes.failed li')].map((li) => [li.textContent, li.dataset.technical]);",
    card("Eksik.ttf"),
  );
  assert.deepEqual(failed[0], ["Ğ: fontta kısalık işareti yok", "breve işareti yok"]);
  await s.exec("document.querySelector(arguments[0]).scrollIntoView();", card("Eksik.ttf"));
  if (process.env.KETRILO_DOC_SHOTS) {
    await s.screenshot(path.join(process.env.KETRILO_DOC_SHOTS, "incomplete-font.png"));
  }
});

test("a font that has all twelve says so instead of 'nothing could be built'", async () => {
  const s = app.session;
  const full = await view(s, "Tam-TR.ttf");
  assert.equal(full.kind, "complete");
  // Said once, in the result's own line, in a calm colour.
  assert.equal(full.title, "Zaten tamam: tüm Türkçe harfler var.");
  assert.equal(full.message ?? null, null); // undefined in the page is null here
  assert.equal(full.previewNote ?? null, null);
  await h.showCard(s, `${card("Tam-TR.ttf")} .result`);
  const said = await s.exec(
    `const c = document.querySelector(arguments[0]);
     return { text: c.innerText, warned: c.querySelectorAll('.message-warn:not([hidden]), .note-warn').length };`,
    card("Tam-TR.ttf"),
  );
  assert.equal(said.text.match(/zaten|tüm türkçe harfler/gi).length, 2, said.text); // "Zaten tamam: tüm Türkçe harfler"
  assert.equal(said.warned, 0);
  const texts = await s.exec("return document.body.innerText;");
  assert.ok(!texts.includes("Hiçbir karakter"), texts);
  assert.ok(!/karakter (eklendi|eşlenmiş)/.test(texts), texts);
});

test("the engine's technical text is a tooltip only with the details switch; the rename option reads “TR”", async () => {
  const s = app.session;
  const read = () =>
    s.exec(
      "const r = document.querySelector(arguments[0] + ' tr.letter[data-cp=\"350\"]'); return [r.cells[2].textContent, r.title];",
      card("Eksik.ttf"),
    );
  // In words by default: no glyph names in any tooltip.
  let row = await read();
  assert.equal(row[0], "S ve fonttaki çengel ile eklenecek");
  assert.equal(row[1], "");
  const titles = await s.exec("return [...document.querySelectorAll('[title]')].map((e) => e.title).join(' | ');");
  assert.doesNotMatch(titles, /Scedilla|cedilla|breve|dieresis/);
  await s.click("#show-details");
  row = await read();
  assert.match(row[1], /^Scedilla · işaret: /);
  await s.click("#show-details");
  assert.equal((await read())[1], "");
  const label = await s.exec("return document.getElementById('rename').parentElement.textContent.trim();");
  assert.equal(label, "Font adlarına “TR” ekle");
});

test("the derive box, ticked at start, decides what the cards promise and the previews show", async () => {
  const s = app.session;
  const dotRow = () =>
    s.exec(
      "const r = document.querySelector(arguments[0] + ' tr.letter[data-cp=\"304\"]'); return [r.className, r.cells[2].textContent];",
      card("Eksik.ttf"),
    );
  assert.equal(await s.exec("return document.getElementById('derive-marks').checked;"), true);
  assert.deepEqual(await dotRow(), ["letter status-will_create", "I ve i harfinin noktası ile eklenecek"]);

  await s.click("#derive-marks");
  await s.waitForScript(
    "kartlar yeniden",
    `return document.querySelector(${JSON.stringify(card("Eksik.ttf"))} + ' tr.letter[data-cp="304"]')` +
      `.className === 'letter status-missing_deps';`,
  );
  assert.deepEqual(await dotRow(), ["letter status-missing_deps", "Fontta nokta yok"]);
  await s.waitForScript("önizlemeler", "return document.querySelectorAll('.preview[data-changed]').length === 2;", {
    timeout: 30000,
  });
  assert.equal(
    await s.exec("return document.querySelector(arguments[0] + ' .preview .lacking')?.textContent;", card("Eksik.ttf")),
    "Türkçe için hâlâ eksik: Ğ ğ İ",
  );

  await s.click("#derive-marks");
  await s.waitForScript(
    "kartlar yeniden",
    `return document.querySelector(${JSON.stringify(card("Eksik.ttf"))} + ' tr.letter[data-cp="304"]')` +
      `.className === 'letter status-will_create';`,
  );
});

test("at the window's smallest size the summary is in view after a conversion", async () => {
  const s = app.session;
  await s.command("POST", "/window/rect", { width: 880, height: 580 });
  await h.waitFor("en küçük boyut", async () => (await s.exec("return innerHeight;")) <= 580);
  await s.exec("document.getElementById('main').scrollTo(0, 0);");
  await s.click("#convert");
  await s.waitForScript("soru", "return document.getElementById('replace-dialog').open;");
  await s.click("#replace-confirm");
  await s.waitForScript("toplu sonuç", "return !document.getElementById('batch-summary').hidden;", { timeout: 60000 });
  await h.sleep(300);
  const box = await s.exec(
    "const r = document.getElementById('batch-summary').getBoundingClientRect(); return [r.top, r.bottom, innerHeight, r.height];",
  );
  assert.ok(box[3] > 0 && box[0] >= 0 && box[1] <= box[2], JSON.stringify(box));
});
