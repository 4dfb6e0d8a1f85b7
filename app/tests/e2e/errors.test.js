// What goes wrong is shown to the user: fonts that cannot be read, a font
// that vanished before conversion, a folder that cannot be opened, a bridge
// call that fails; and a font whose name is markup is shown as text.
"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { after, before, test } = require("node:test");
const h = require("./harness");

h.requireEnvironment();

const HOSTILE = "<img src=x onerror=alert(1)>";

let sandbox;
let app;
let fontsDir;

const card = (name) => `.font-card[data-path="${path.join(fontsDir, name)}"]`;
const alertState = (s) =>
  s.exec(
    "return document.getElementById('alert').hidden ? null : document.getElementById('alert-text').textContent;",
  );

before(async () => {
  // No stand-in handler: the desktop has nothing that opens folders.
  sandbox = h.makeSandbox({ recorder: false });
  fontsDir = path.join(sandbox.work, "fonts");
  fs.mkdirSync(fontsDir);
  h.fontWithFamily(h.testdata("AtariSmall.ttf"), path.join(fontsDir, "hostile.ttf"), HOSTILE);
  fs.writeFileSync(path.join(fontsDir, "bozuk.ttf"), "bu bir font değil\n");
  fs.copyFileSync(h.testdata("FreeSerif-ascii-marks.ttf"), path.join(fontsDir, "silinecek.ttf"));
  app = await h.launch({ sandbox });
  await app.session.exec("window.__alerts = 0; window.alert = () => { window.__alerts += 1; };");
});

after(async () => {
  await app?.close();
  sandbox?.remove();
});

test("a font whose family is markup is shown as that text and runs nothing", async () => {
  const s = app.session;
  await s.click("#pick-fonts");
  await h.chooseAllFontsIn(app.display, fontsDir);
  await s.waitForScript("üç kart", "return document.querySelectorAll('.font-card').length === 3;");
  assert.equal(await s.exec("return document.querySelector(arguments[0] + ' .family').textContent;", card("hostile.ttf")), HOSTILE);
  assert.equal(await s.exec("return document.querySelectorAll('img[src=\"x\"]').length;"), 0);
  // Give an injected image the time to fail and fire its handler.
  await h.sleep(500);
  assert.equal(await s.exec("return window.__alerts;"), 0);
  assert.equal(await s.alertText(), null);
});

test("a file that is not a font gets a card saying it could not be opened", async () => {
  const s = app.session;
  const view = await s.exec(
    `const c = document.querySelector(arguments[0]);
     return [c.querySelector('.badge').textContent, c.querySelector('.message').textContent,
             c.querySelectorAll('tr.letter').length];`,
    card("bozuk.ttf"),
  );
  assert.equal(view[0], "Açılamadı");
  assert.match(view[1], /^Font açılamadı: ./);
  assert.equal(view[2], 0);
});

test("a font removed from disk before conversion fails with the reason, the others convert", async () => {
  const s = app.session;
  fs.rmSync(path.join(fontsDir, "silinecek.ttf"));
  await s.click("#convert");
  await s.waitForScript("toplu sonuç", "return !document.getElementById('batch-summary').hidden;", {
    timeout: 60000,
  });
  // The converted one (AtariSmall) still lacks letters and the summary says
  // so; the two that could not be converted, for reasons of their own, are
  // counted too.
  assert.equal(
    await s.text("#batch-summary"),
    "1 font dönüştürüldü, 2 font dönüştürülemedi (nedenleri kartlarında). 1 fontta Türkçe harfler hâlâ eksik.",
  );
  const gone = await s.exec(
    "const r = document.querySelector(arguments[0] + ' .result'); return [r.dataset.kind, r.querySelector('.result-message').textContent];",
    card("silinecek.ttf"),
  );
  assert.equal(gone[0], "failed");
  assert.ok(gone[1].length > 0, "the reason is shown");
  const broken = await s.exec(
    "return document.querySelector(arguments[0] + ' .result').dataset.kind;",
    card("bozuk.ttf"),
  );
  assert.equal(broken, "failed");
  // Without an output folder the converted font lies beside its source.
  assert.ok(fs.existsSync(path.join(fontsDir, "hostile-TR.ttf")));
  assert.equal(await s.exec("return window.__alerts;"), 0);
});

test("a folder the desktop cannot open is reported in the window", async () => {
  const s = app.session;
  await s.click(`${card("hostile.ttf")} .open-folder`);
  const shown = await h.waitFor("uyarı", () => alertState(s));
  assert.match(shown, /^İşlem tamamlanamadı: ./);
  await s.click("#alert-close");
  assert.equal(await alertState(s), null);
});

test("an output file that no longer exists is reported instead of opened", async () => {
  const s = app.session;
  const output = path.join(fontsDir, "hostile-TR.ttf");
  fs.rmSync(output);
  await s.click(`${card("hostile.ttf")} .open-folder`);
  const shown = await h.waitFor("uyarı", () => alertState(s));
  assert.equal(shown, `Dosya ya da klasör bulunamadı: ${output}`);
});

test("a bridge call that fails rejects the page's promise with the Turkish message", async () => {
  const s = app.session;
  const unknown = await s.bridge("yok_boyle_bir_yontem", 1);
  assert.equal(unknown.error.name, "Error");
  assert.match(unknown.error.message, /yok_boyle_bir_yontem/);
  // A failure the method catches is an ordinary result, not a rejection.
  // (The font picked earlier and removed from disk since.)
  const missing = await s.bridge("analyze_font", path.join(fontsDir, "silinecek.ttf"));
  assert.equal(missing.value.success, true);
  assert.match(missing.value.analysis.message, /^Font açılamadı: /);
  await s.screenshot(h.artifactPath("window-errors.png"));
});

test("the window's bridge refuses files and folders the user did not hand over", async () => {
  const s = app.session;
  const picked = path.join(fontsDir, "hostile.ttf");
  const secret = path.join(sandbox.home, "gizli.txt");
  fs.writeFileSync(secret, "parola\n");
  const refused = /^Bu dosya ya da klasör bu oturumda seçilmedi ya da bırakılmadı: /;
  const calls = [
    ["make_preview", secret],
    ["analyze_fonts", [picked, secret]],
    ["convert_font", picked, path.join(sandbox.home, ".config", "autostart")],
    ["convert_fonts", [picked], sandbox.home],
    ["open_path", "/etc"],
    ["forget_preview", secret],
  ];
  for (const [method, ...args] of calls) {
    const answer = await s.bridge(method, ...args);
    assert.match(answer.error?.message ?? "", refused, `${method} ${JSON.stringify(args)}`);
  }
  assert.deepEqual(fs.readdirSync(sandbox.home).sort(), ["gizli.txt"]);
  // What was picked still works, and a preview of a file that is no font hands over no bytes.
  const preview = await s.bridge("make_preview", path.join(fontsDir, "bozuk.ttf"));
  assert.equal(preview.value.success, false);
  assert.equal(JSON.stringify(preview.value).includes("base64"), false);
  assert.equal((await s.bridge("make_preview", picked)).value.success, true);
});
