// The page's calls to the font engine are answered later, from the window's
// main loop. A page loaded again, or a window closed, while answers are on
// their way must not be answered nor crash the program: each reply is owned
// once and made only to the page that asked.
"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { after, before, test } = require("node:test");
const h = require("./harness");

h.requireEnvironment();

const SOURCES = ["FreeSerif-ascii-marks.ttf", "GNUTypewriter.ttf", "Domestic_Manners.ttf", "Prociono.otf"];
// A program fault shows in its output as one of these (after the native
// dialog has closed: GTK's file chooser logs criticals of its own when Return
// in its location field changes the folder).
const FAULTS = /AddressSanitizer|ThreadSanitizer|runtime error|CRITICAL|Segmentation|deallocation did fail/;

let sandbox;
let fontsDir;

before(() => {
  sandbox = h.makeSandbox({ recorder: false });
  fontsDir = path.join(sandbox.work, "Fontlar");
  fs.mkdirSync(fontsDir);
  for (const [index, source] of SOURCES.entries()) {
    fs.copyFileSync(h.testdata(source), path.join(fontsDir, `${index}-${source}`));
  }
});

after(() => sandbox?.remove());

// Many engine calls, none waited for: they queue on the engine's thread and
// their answers come one by one, for a second or more (60 rounds) or for
// several seconds (1000).
const flood = (rounds) => `
  const paths = [...document.querySelectorAll(".font-card")].map((card) => card.dataset.path);
  window.__answered = 0;
  for (let i = 0; i < ${rounds}; i += 1) {
    window.ketrilo.make_preview(paths[i % paths.length], { placement: "font", outlines: "any" })
      .then(() => (window.__answered += 1), () => {});
    window.ketrilo.analyze_fonts(paths, {}).then(() => (window.__answered += 1), () => {});
  }
  return paths.length;`;

async function pickAll(app) {
  await app.session.click("#pick-fonts");
  await h.chooseAllFontsIn(app.display, fontsDir);
  await app.session.waitForScript("kartlar", `return document.querySelectorAll('.font-card').length === ${SOURCES.length};`);
}

test("a page loaded again while its calls are pending works, and shows what it showed", async () => {
  const app = await h.launch({ sandbox });
  const s = app.session;
  try {
    await pickAll(app);
    const mark = app.log().length; // GTK's file chooser logs its own criticals
    assert.equal(await s.exec(flood(60)), SOURCES.length);
    await s.exec("location.reload();");
    await s.waitForScript(
      "sayfa yeniden yüklendi",
      "return document.body && document.body.dataset.ready === 'true' && document.body.dataset.restored === 'true';",
      { timeout: 20000 },
    );
    assert.equal(await s.exec("return document.querySelectorAll('.font-card').length;"), SOURCES.length);
    // The new page's own calls are answered; the old page's queue is not
    // worked through for it.
    const answer = await s.bridge("analyze_fonts", [path.join(fontsDir, `0-${SOURCES[0]}`)], {});
    assert.equal(answer.value.items.length, 1, JSON.stringify(answer));
    assert.doesNotMatch(app.log().slice(mark), FAULTS);
  } finally {
    await app.close();
  }
});

test("the window closed while answers are on their way ends the program cleanly", async () => {
  const app = await h.launch({ sandbox });
  try {
    const s = app.session;
    const [window] = h.windowsNamed(app.display, "Ketrilo — Türkçe Font");
    await pickAll(app);
    const mark = app.log().length;
    // Fewer in a sanitizer build, whose program takes each call that much
    // longer (and is given that much longer to end).
    const rounds = Math.round(1000 / h.TIME_FACTOR);
    await s.exec(flood(rounds));
    // Still under way when the window is asked to close, or this shows nothing.
    assert.ok((await s.exec("return window.__answered;")) < rounds, "yanıtlar kapanmadan önce bitti");
    h.requestClose(app.display, window);
    await h.waitFor("pencere kapandı", () => h.windowsNamed(app.display, "Ketrilo").length === 0, {
      timeout: 20000,
    });
    // The program itself ends soon after: the call under way is finished,
    // those the page had queued are not made for a window gone (working
    // through them took seven seconds here).
    await h.waitFor("program bitti", () => !app.processes().some((pid) => /^ketrilo$/.test(h.commandOf(pid))), {
      timeout: 3000,
    });
    assert.doesNotMatch(app.log().slice(mark), FAULTS);
  } finally {
    await app.close();
  }
});

test("a page that does not answer does not keep the window from closing", async () => {
  const app = await h.launch({ sandbox });
  const stopped = app.pageProcesses();
  try {
    const [window] = h.windowsNamed(app.display, "Ketrilo — Türkçe Font");
    // The page's process stopped, as a hung one: it cannot say whether it converts.
    assert.ok(stopped.length > 0, "sayfa işlemi bulunamadı");
    for (const pid of stopped) {
      process.kill(pid, "SIGSTOP");
    }
    h.requestClose(app.display, window);
    // No conversion call under way: the window closes once it has waited a
    // while (three seconds) for the page.
    await h.waitFor("pencere kapandı", () => h.windowsNamed(app.display, "Ketrilo").length === 0, {
      timeout: 10000,
    });
  } finally {
    for (const pid of stopped) {
      try {
        process.kill(pid, "SIGCONT");
      } catch (_error) {
        // gone with the window
      }
    }
    await app.close();
  }
});
