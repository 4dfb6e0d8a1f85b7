// Fonts that lie where the new ones go: a file of the user's that is not a
// font is never replaced, and existing fonts are replaced only after the
// page has listed them and the user agreed (or written beside them).
"use strict";

const assert = require("node:assert/strict");
const crypto = require("node:crypto");
const fs = require("node:fs");
const path = require("node:path");
const { after, before, test } = require("node:test");
const h = require("./harness");

h.requireEnvironment();

let sandbox;
let app;
let dir;
const sha = (file) => crypto.createHash("sha256").update(fs.readFileSync(file)).digest("hex");
const at = (name) => path.join(dir, name);
const dialogOpen = (s) => s.exec("return document.getElementById('replace-dialog').open;");

before(async () => {
  sandbox = h.makeSandbox({ recorder: false });
  dir = path.join(sandbox.work, "Fontlarım");
  fs.mkdirSync(dir);
  fs.copyFileSync(h.testdata("FreeSerif-ascii-marks.ttf"), at("Serif.ttf"));
  fs.copyFileSync(h.testdata("AtariSmall.ttf"), at("Atari.ttf"));
  // The user's own notes under the name a conversion would write.
  fs.writeFileSync(at("Serif-TR.ttf"), "kendi notlarım\n");
  // A font from an earlier conversion.
  fs.copyFileSync(h.testdata("AtariSmall.ttf"), at("Atari-TR.ttf"));
  app = await h.launch({ sandbox });
  const s = app.session;
  await s.click("#pick-fonts");
  await h.chooseAllFontsIn(app.display, dir);
  await s.waitForScript("dört kart", "return document.querySelectorAll('.font-card').length === 4;");
  // Only the two sources are converted here.
  for (const name of ["Serif-TR.ttf", "Atari-TR.ttf"]) {
    await s.exec(
      "document.querySelector(`.font-card[data-path=\"${arguments[0]}\"] .remove`).click();",
      at(name),
    );
  }
  await s.waitForScript("iki kart", "return document.querySelectorAll('.font-card').length === 2;");
});

after(async () => {
  await app?.close();
  sandbox?.remove();
});

async function convertAndAnswer(s, button) {
  await s.click("#convert");
  await s.waitForScript("soru açıldı", "return document.getElementById('replace-dialog').open;");
  const shown = await s.exec(
    `return {
       title: document.getElementById('replace-title').textContent,
       text: document.getElementById('replace-text').textContent,
       names: [...document.querySelectorAll('#replace-list li')].map((li) => li.textContent),
       others: document.getElementById('replace-others').hidden ? '' : document.getElementById('replace-others').textContent,
     };`,
  );
  if (button) {
    await s.click(button);
  }
  return shown;
}

const waitDone = (s) =>
  s.waitForScript("dönüştürme bitti", "return !document.getElementById('batch-summary').hidden && !document.getElementById('convert').disabled;");

test("the page lists the fonts to be replaced; writing beside them keeps them and the user's file", async () => {
  const s = app.session;
  const notes = sha(at("Serif-TR.ttf"));
  const oldFont = sha(at("Atari-TR.ttf"));
  const shown = await convertAndAnswer(s, null);
  assert.equal(shown.title, "Şu font dosyası değiştirilecek");
  // One font: the question speaks of one, as its title does.
  assert.match(shown.text, /^Bu adda bir font zaten var\. Yerine yeni font yazılabilir/);
  assert.deepEqual(shown.names, ["Atari-TR.ttf"]);
  assert.match(shown.others, /^Font olmayan 1 dosyaya dokunulmaz/);
  if (process.env.KETRILO_DOC_SHOTS) {
    await s.screenshot(path.join(process.env.KETRILO_DOC_SHOTS, "replace-question.png"));
  }
  await s.click("#replace-beside");
  await waitDone(s);
  assert.equal(sha(at("Serif-TR.ttf")), notes);
  assert.equal(sha(at("Atari-TR.ttf")), oldFont);
  assert.ok(fs.existsSync(at("Serif-TR-2.ttf")));
  assert.ok(fs.existsSync(at("Atari-TR-2.ttf")));
  const notesShown = await s.exec(
    "return [...document.querySelectorAll('.result-note')].map((n) => n.textContent);",
  );
  assert.deepEqual(notesShown.sort(), [
    "“Atari-TR.ttf” korundu; yeni font yanına “Atari-TR-2.ttf” adıyla yazıldı.",
    "“Serif-TR.ttf” bir font değil, değiştirilmedi; yeni font “Serif-TR-2.ttf” adıyla yazıldı.",
  ]);
});

test("cancelling the question converts nothing; agreeing replaces the font, never the user's file", async () => {
  const s = app.session;
  const before = fs.readdirSync(dir).sort();
  const oldFont = sha(at("Atari-TR.ttf"));
  // The earlier batch's progress shows until the question is cancelled.
  assert.equal(await s.exec("return document.getElementById('progress-block').hidden;"), false);
  await convertAndAnswer(s, "#replace-cancel");
  assert.equal(await dialogOpen(s), false);
  assert.equal(await s.exec("return document.getElementById('progress-block').hidden;"), true);
  assert.deepEqual(fs.readdirSync(dir).sort(), before);
  assert.equal(sha(at("Atari-TR.ttf")), oldFont);

  const notes = sha(at("Serif-TR.ttf"));
  await convertAndAnswer(s, "#replace-confirm");
  await waitDone(s);
  assert.notEqual(sha(at("Atari-TR.ttf")), oldFont);
  assert.equal(h.familyOf(at("Atari-TR.ttf")).endsWith(" TR"), true);
  assert.equal(sha(at("Serif-TR.ttf")), notes);
  assert.ok(fs.existsSync(at("Serif-TR-3.ttf")), "a third Serif beside the notes and the second");
});
