// Fresh start, then fonts picked at once: the window answers the dialog
// call after the dialog has closed, from its main loop, and the cards come.
// Repeated, since a reply made from inside a nested dialog loop crashed the
// web view only now and then.
"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { after, before, test } = require("node:test");
const h = require("./harness");

h.requireEnvironment();

const REPEATS = Number(process.env.KETRILO_E2E_REPEATS || 8);

let sandbox;
let fontsDir;

before(() => {
  sandbox = h.makeSandbox({ recorder: false });
  fontsDir = path.join(sandbox.work, "Yeni fontlar");
  fs.mkdirSync(fontsDir);
  fs.copyFileSync(h.testdata("AtariSmall.ttf"), path.join(fontsDir, "Ağır.ttf"));
  fs.copyFileSync(h.testdata("FreeSerif-ascii-marks.ttf"), path.join(fontsDir, "Serif.ttf"));
});

after(() => sandbox?.remove());

test(`fresh start → pick → cards, ${REPEATS} times, the page's first call made right after load`, async () => {
  for (let run = 1; run <= REPEATS; run += 1) {
    const app = await h.launch({ sandbox });
    const s = app.session;
    try {
      // Even runs: the dialog is asked for by the page's very first call;
      // odd ones: by the button, as a user would.
      if (run % 2 === 0) {
        await s.exec(
          `window.__picked = window.ketrilo.select_fonts().then((p) => { window.__paths = p; return p; });`,
        );
      } else {
        await s.click("#pick-fonts");
      }
      // While the dialog shows, other calls are answered.
      const answer = await s.bridge("open_url", "ftp://yok");
      assert.deepEqual(answer, { value: false }, `çalıştırma ${run}`);
      await h.chooseAllFontsIn(app.display, fontsDir);
      if (run % 2 === 0) {
        await s.waitForScript("seçim yanıtı", "return Array.isArray(window.__paths);");
        const paths = await s.exec("return window.__paths;");
        assert.deepEqual(paths.map((p) => path.basename(p)).sort(), ["Ağır.ttf", "Serif.ttf"]);
        await s.exec("window.dispatchEvent(new CustomEvent('ketrilo:files-dropped', { detail: window.__paths }));");
      }
      await s.waitForScript("iki kart", "return document.querySelectorAll('.font-card').length === 2;");
      await s.waitForScript(
        `çalıştırma ${run}: harf tablosu`,
        "return document.querySelectorAll('.font-card')[0].querySelectorAll('tr.letter').length === 12;",
      );
      assert.equal(h.windowsNamed(app.display, "Ketrilo — Türkçe Font").length, 1, `çalıştırma ${run}`);
    } finally {
      await app.close();
    }
  }
});
