// The whole job in the real window: pick fonts in the native dialog, read the
// analysis cards, choose the output folder, convert with progress, read each
// font's result, see the before/after preview and open the output folder.
"use strict";

const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const crypto = require("node:crypto");
const fs = require("node:fs");
const path = require("node:path");
const { after, before, test } = require("node:test");
const h = require("./harness");

h.requireEnvironment();

const SOURCES = {
  "FreeSerif-ascii-marks.ttf": "FreeSerif-ascii-marks.ttf", // every letter can be built
  "Humor-Sans.ttf": "Humor-Sans.ttf", // ı cannot be cut; İ takes its dot from the period
  "Prociono.otf": "Prociono.otf", // CFF: Ş and ş built into charstrings
  "Şık Ünlü.TTF": "AtariSmall.ttf", // Turkish name, upper-case extension
};

let sandbox;
let app;
let fontsDir;
let outDir;
const digests = new Map();

const sha = (file) => crypto.createHash("sha256").update(fs.readFileSync(file)).digest("hex");
const card = (name) => `.font-card[data-path="${path.join(fontsDir, name)}"]`;

before(async () => {
  sandbox = h.makeSandbox();
  fontsDir = path.join(sandbox.work, "Fontlar ğüşiöç");
  outDir = path.join(sandbox.work, "Çıktı klasörü");
  fs.mkdirSync(fontsDir);
  fs.mkdirSync(outDir);
  for (const [name, source] of Object.entries(SOURCES)) {
    fs.copyFileSync(h.testdata(source), path.join(fontsDir, name));
    digests.set(name, sha(path.join(fontsDir, name)));
  }
  fs.writeFileSync(path.join(fontsDir, "notlar.txt"), "font değil\n");
  app = await h.launch({ sandbox });
});

after(async () => {
  await app?.close();
  sandbox?.remove();
});

test("the window opens on the local page with its title and size", async () => {
  const s = app.session;
  assert.equal(await s.command("GET", "/title"), "Ketrilo — Türkçe Font");
  // Served from the program's own scheme, not from file://.
  assert.equal(await s.command("GET", "/url"), "ketrilo://app/index.html");
  const rect = await s.command("GET", "/window/rect");
  assert.deepEqual([rect.width, rect.height], [1080, 720]);
  const [window] = h.windowsNamed(app.display, "Ketrilo — Türkçe Font");
  const hints = execFileSync("xprop", ["-id", window, "WM_NORMAL_HINTS"], {
    env: { ...process.env, DISPLAY: app.display },
    encoding: "utf8",
  });
  assert.match(hints, /program specified minimum size: 880 by 580/);
});

test("a cancelled open dialog adds no font and shows no error", async () => {
  const s = app.session;
  await s.click("#pick-fonts");
  await h.cancelDialog(app.display, "Fontları seçin");
  await s.waitForScript("düğmeler yeniden etkin", "return !document.getElementById('pick-fonts').disabled;");
  assert.equal(await s.exec("return document.querySelectorAll('.font-card').length;"), 0);
  assert.equal(await s.exec("return document.getElementById('alert').hidden;"), true);
});

test("fonts picked in the native dialog appear as cards that show the bridge's analysis", async () => {
  const s = app.session;
  await s.click("#pick-fonts");
  await h.chooseAllFontsIn(app.display, fontsDir);
  await s.waitForScript("dört kart", "return document.querySelectorAll('.font-card').length === 4;");

  // The dialog's font filter hides notlar.txt and shows the .TTF file.
  const shown = await s.exec(
    "return [...document.querySelectorAll('.font-card')].map((c) => c.dataset.path);",
  );
  assert.deepEqual(
    shown.map((p) => path.basename(p)).sort(),
    Object.keys(SOURCES).sort(),
  );

  // The page analyses with its options as it starts, both outline formats taken.
  const analysis = await s.bridge("analyze_fonts", shown, {
    placement: "font",
    derive_marks: true,
    outlines: "any",
  });
  for (const [index, item] of analysis.value.items.entries()) {
    // A card's letter table is made when it comes into view.
    await s.exec("document.querySelectorAll('.font-card')[arguments[0]].scrollIntoView();", index);
    await s.waitForScript(
      "harf tablosu",
      `return document.querySelectorAll('.font-card')[${index}].querySelectorAll('tr.letter').length === ${item.chars.length};`,
    );
    const view = await s.exec(
      `const c = document.querySelectorAll('.font-card')[arguments[0]];
       return {
         family: c.querySelector('.family').textContent,
         format: c.querySelector('.badge.format').textContent,
         counts: [...c.querySelectorAll('.pill')].map((p) => p.textContent),
         message: c.querySelector('.message')?.dataset.technical ?? '',
         rows: [...c.querySelectorAll('tr.letter')].map((r) =>
           [r.cells[0].textContent, r.className.replace('letter status-', ''),
            r.dataset.glyph, r.dataset.detail]),
       };`,
      index,
    );
    const name = path.basename(item.path);
    assert.equal(view.family, item.family, name);
    assert.equal(view.format, item.format, name);
    assert.equal(view.message, item.message, name);
    assert.deepEqual(view.counts.slice(0, 3), [
      `Var${item.present}`,
      `Eklenecek${item.will_create}`,
      `Eklenemez${item.missing_deps}`,
    ]);
    assert.deepEqual(
      view.rows,
      item.chars.map((c) => [c.char, c.status, c.glyph_name, c.detail]),
      name,
    );
  }
  const byName = new Map(analysis.value.items.map((i) => [path.basename(i.path), i]));
  assert.equal(byName.get("Prociono.otf").format, "CFF");
  assert.deepEqual(
    byName.get("Prociono.otf").chars.filter((c) => c.status !== "present").map((c) => [c.char, c.status]),
    [["Ş", "will_create"], ["ş", "will_create"]],
  );
  assert.equal(byName.get("FreeSerif-ascii-marks.ttf").will_create, 12);
});

test("the chosen output folder is shown, and a cancelled folder dialog keeps it", async () => {
  const s = app.session;
  await s.click("#choose-output");
  await h.chooseFolder(app.display, outDir);
  await s.waitForScript(
    "klasör gösterildi",
    `return document.getElementById('output-folder').textContent === ${JSON.stringify(outDir)};`,
  );
  await s.click("#choose-output");
  await h.cancelDialog(app.display, "Çıktı klasörünü seçin");
  await s.waitForScript("düğmeler etkin", "return !document.getElementById('choose-output').disabled;");
  assert.equal(await s.text("#output-folder"), outDir);
});

test("converting shows progress font by font and each font's result", async () => {
  const s = app.session;
  // Record every state of the progress line while the batch runs.
  await s.exec(`
    window.__progress = [];
    const line = document.getElementById('progress-text');
    new MutationObserver(() => window.__progress.push(line.textContent))
      .observe(line, { childList: true, characterData: true, subtree: true });`);
  await s.click("#convert");
  await s.waitForScript(
    "toplu sonuç",
    "return !document.getElementById('batch-summary').hidden;",
    { timeout: 60000 },
  );
  assert.equal(await s.text("#batch-summary"), "4 font dönüştürüldü. 2 fontta Türkçe harfler hâlâ eksik.");
  assert.equal(await s.exec("return document.getElementById('batch-summary').className;"), "batch-summary partial");

  const progress = await s.exec("return window.__progress;");
  const done = progress.map((t) => Number(t.split(" / ")[0]));
  assert.deepEqual([...new Set(done)], [0, 1, 2, 3, 4], progress.join(" | "));
  assert.ok(progress.some((t) => t.includes("dönüştürülüyor…")));
  assert.equal(progress.at(-1), "4 / 4 font");

  const result = (name) =>
    s.exec(
      `const r = document.querySelector(arguments[0] + ' .result');
       return { kind: r.dataset.kind, hidden: r.hidden,
                title: r.querySelector('.result-title').textContent,
                message: r.querySelector('.result-message').textContent,
                output: r.querySelector('.output-path')?.textContent ?? null,
                lacking: r.querySelector('.lacking')?.textContent ?? null,
                background: getComputedStyle(r).backgroundColor,
                created: [...r.querySelectorAll('.changes.created li')].map((li) => li.textContent),
                failed: [...r.querySelectorAll('.changes.failed li')]
                          .map((li) => [li.textContent, li.dataset.technical]) };`,
      card(name),
    );

  const serif = await result("FreeSerif-ascii-marks.ttf");
  assert.equal(serif.kind, "created");
  assert.equal(serif.hidden, false);
  assert.equal(serif.message, "12 harf eklendi: FreeSerif-ascii-marks-TR.ttf");
  assert.equal(serif.created[0], "Ç: C ve fonttaki çengel");
  assert.equal(serif.output, path.join(outDir, "FreeSerif-ascii-marks-TR.ttf"));
  assert.equal(serif.created.length, 12);
  assert.match(h.familyOf(serif.output), / TR$/);

  const turkish = await result("Şık Ünlü.TTF");
  // AtariSmall has no breve, and its ring is of squares: written, but not
  // called complete. İ takes the dot of its i.
  assert.equal(turkish.kind, "partial");
  assert.equal(turkish.title, "Dönüştürüldü, harfler eksik");
  assert.equal(turkish.lacking, "Türkçe için hâlâ eksik: Ğ ğ");
  assert.ok(turkish.created.includes("İ: I ve i harfinin noktası"), turkish.created.join());
  assert.equal(serif.lacking, null);
  assert.notEqual(turkish.background, serif.background);
  assert.equal(turkish.output, path.join(outDir, "Şık Ünlü-TR.TTF"));
  assert.ok(fs.existsSync(turkish.output));

  const humor = await result("Humor-Sans.ttf");
  assert.equal(humor.kind, "partial");
  // Its i has no dot: ı is that i.
  assert.deepEqual(humor.created, ["İ: I ve nokta işareti (.)", "ı: noktasız i'nin kendisi"]);
  // Every other letter was tried and failed, each with its own reason.
  assert.equal(humor.failed.length, 10 + 6);
  assert.deepEqual(humor.failed[2], ["Ğ: fontta kısalık işareti yok", "breve işareti yok"]);

  const cff = await result("Prociono.otf");
  assert.equal(cff.kind, "created");
  assert.equal(cff.message, "2 harf eklendi: Prociono-TR.otf");
  assert.equal(cff.output, path.join(outDir, "Prociono-TR.otf"));

  assert.deepEqual(fs.readdirSync(outDir).sort(), [
    "FreeSerif-ascii-marks-TR.ttf",
    "Humor-Sans-TR.ttf",
    "Prociono-TR.otf",
    "Şık Ünlü-TR.TTF",
  ]);
  for (const [name, digest] of digests) {
    assert.equal(sha(path.join(fontsDir, name)), digest, `${name} değişmemeli`);
  }
  await s.exec("document.getElementById('main').scrollTo(0, 0);");
  await s.screenshot(h.artifactPath("window-after-conversion.png"));
});

test("the preview sets the sample before and after conversion in the font itself", async () => {
  const s = app.session;
  const serif = card("FreeSerif-ascii-marks.ttf");
  await h.previewAll(s);
  // A card far from view shows nothing, so nothing of it could be measured.
  await h.showCard(s, `${serif} .preview`);
  const view = await s.exec(
    `const p = document.querySelector(arguments[0] + ' .preview');
     const samples = [...p.querySelectorAll('.sample')];
     return { changed: p.dataset.changed, note: p.querySelector('.note').textContent,
              texts: samples.map((e) => e.textContent),
              widths: samples.map((e) => e.getBoundingClientRect().width),
              faces: [...document.fonts].filter((f) => f.family.startsWith('ketrilo-onizleme'))
                       .map((f) => f.status) };`,
    serif,
  );
  assert.equal(view.changed, "true");
  assert.equal(view.note, "Önizleme: 12 harf eklendi (geçici dosya).");
  assert.deepEqual(view.texts, ["ÇĞİÖŞÜ çğıöşü", "ÇĞİÖŞÜ çğıöşü"]);
  assert.ok(view.faces.length >= 5 && view.faces.every((f) => f === "loaded"), view.faces.join());
  // Before, the twelve letters are the placeholder's equal boxes; after,
  // FreeSerif's own letters of different widths.
  assert.notEqual(Math.round(view.widths[0]), Math.round(view.widths[1]));

  const previews = fs.readdirSync(path.join(sandbox.appdata, "Ketrilo", "preview"));
  assert.ok(previews.some((f) => /^FreeSerif-ascii-marks-[0-9a-f]{10}-TR\.ttf$/.test(f)), previews.join());

  const cff = await s.exec(
    "const p = document.querySelector(arguments[0] + ' .preview'); return [p.dataset.changed, p.querySelector('.note').textContent];",
    card("Prociono.otf"),
  );
  assert.deepEqual(cff, ["true", "Önizleme: 2 harf eklendi (geçici dosya)."]);
  await s.exec("document.querySelector(arguments[0] + ' .preview').scrollIntoView({ block: 'center' });", serif);
  await h.sleep(300);
  await s.screenshot(h.artifactPath("window-preview.png"));
  await s.screenshot(h.artifactPath("preview.png"), `${serif} .preview`);
});

test("the open-folder button hands the output folder to the desktop", async () => {
  const s = app.session;
  await s.click(`${card("FreeSerif-ascii-marks.ttf")} .open-folder`);
  await h.waitFor("klasör açıldı", () => sandbox.opened().length > 0);
  assert.deepEqual(sandbox.opened(), [outDir]);
  assert.equal(await s.exec("return document.getElementById('alert').hidden;"), true);
});

test("the placement box, ticked at start, decides where the preview and the conversion put marks", async () => {
  const s = app.session;
  const serif = card("FreeSerif-ascii-marks.ttf");
  const source = path.join(fontsDir, "FreeSerif-ascii-marks.ttf");
  const shownCreated = () =>
    s.exec(
      "return [...document.querySelectorAll(arguments[0] + ' .changes.created li')].map((e) => e.dataset.technical);",
      serif,
    );
  const bridgeCreated = async (placement) => {
    // Into the folder picked earlier: the window's bridge writes nowhere else.
    // The page's layout, under which the "how" tells what was made.
    const answer = await s.bridge("convert_font", source, outDir, true, true, { placement, layout: "designer" });
    return answer.value.created.map((e) => `${e.glyph} · ${e.how}`);
  };
  const byFont = await bridgeCreated("font");
  const byRules = await bridgeCreated("rules");
  assert.notDeepEqual(byFont, byRules);

  // The conversion above ran with the box as the page starts: ticked.
  assert.equal(await s.exec("return document.getElementById('font-placement').checked;"), true);
  assert.deepEqual(await shownCreated(), byFont);

  const faces = () =>
    s.exec("return [...document.fonts].map((f) => f.family).filter((f) => f.startsWith('ketrilo-onizleme'));");
  const facesBefore = await faces();
  await s.click("#font-placement");
  // The cards are made anew when the new analysis has come, letting go of
  // their faces; only then is there a new preview to wait for.
  await s.waitForScript(
    "kartlar yeniden",
    `const before = ${JSON.stringify(facesBefore)};` +
      "return [...document.fonts].every((f) => !before.includes(f.family));",
    { timeout: 30000 },
  );
  await h.previewAll(s, { timeout: 30000 });
  // The previews were made again, and the earlier faces let go.
  const facesAfter = await faces();
  assert.equal(facesAfter.length, facesBefore.length);
  assert.ok(facesAfter.every((f) => !facesBefore.includes(f)), facesAfter.join());
  assert.equal(
    await s.exec("return document.querySelector(arguments[0] + ' .preview .note').textContent;", serif),
    "Önizleme: 12 harf eklendi (geçici dosya).",
  );

  await s.click("#convert");
  // The fonts of the first conversion are there: the page asks before replacing them.
  await s.waitForScript("değiştirme sorusu", "return document.getElementById('replace-dialog').open;");
  await s.click("#replace-confirm");
  await s.waitForScript("toplu sonuç", "return !document.getElementById('batch-summary').hidden;", {
    timeout: 60000,
  });
  assert.deepEqual(await shownCreated(), byRules);
});
