// Start, pick, convert and close the window again and again, under Xvfb: how
// many rounds end cleanly, and what the program logged that shows a fault (a
// crash, a sanitizer report, a GTK or GLib critical) while converting and
// while closing. A benchmark, not a test: it prints figures and fails on
// nothing. The criticals GTK's own file chooser logs when Return in its
// location field changes the folder are counted apart.
//
//   KETRILO_BIN=build/app/src/desktop/ketrilo \
//   KETRILO_CLOSE_REQUEST=build/app/src/desktop/tests/ketrilo_close_request \
//   KETRILO_TESTDATA_DIR=testdata node bench/window_rounds.js [ROUNDS]
"use strict";

const fs = require("node:fs");
const path = require("node:path");
const h = require("../app/tests/e2e/harness");

const ROUNDS = Number(process.argv[2] || 50);
const FAULT = /AddressSanitizer|ThreadSanitizer|runtime error|Segmentation|deallocation did fail|SIGTRAP|Aborted/;
const CRITICAL = /(Gtk|Gdk|GLib|GLib-GObject)-CRITICAL/;

const step = (what) => process.env.KETRILO_BENCH_TRACE && console.log(`#   ${what}`);

async function round(sandbox, fontsDir) {
  const app = await h.launch({ sandbox });
  step("açıldı");
  const s = app.session;
  const [window] = h.windowsNamed(app.display, "Ketrilo — Türkçe Font");
  await s.click("#pick-fonts");
  await h.chooseAllFontsIn(app.display, fontsDir);
  step("seçildi");
  const picked = app.log().length; // after the file chooser's own criticals
  await s.waitForScript("kartlar", "return document.querySelectorAll('.font-card').length === 4;");
  await s.click("#convert");
  await s.waitForScript(
    "özet ya da soru",
    "return !document.getElementById('batch-summary').hidden || document.getElementById('replace-dialog').open;",
    { timeout: 30000 },
  );
  if (await s.exec("return document.getElementById('replace-dialog').open;")) {
    await s.click("#replace-confirm");
    await s.waitForScript("özet", "return !document.getElementById('batch-summary').hidden;", { timeout: 30000 });
  }
  step("dönüştürüldü");
  const converted = app.log().length;
  h.requestClose(app.display, window);
  await h.waitFor("pencere kapandı", () => h.windowsNamed(app.display, "Ketrilo").length === 0, { timeout: 15000 });
  const ended = await h
    .waitFor("program bitti", () => !app.processes().some((pid) => h.commandOf(pid) === "ketrilo"), { timeout: 15000 })
    .then(() => true, () => false);
  const log = app.log();
  app.close().catch(() => {});
  const count = (text, pattern) => text.split("\n").filter((line) => pattern.test(line)).length;
  return {
    ended,
    faults: count(log, FAULT),
    chooserCriticals: count(log.slice(0, picked), CRITICAL),
    criticals: count(log.slice(picked, converted), CRITICAL),
    closingCriticals: count(log.slice(converted), CRITICAL),
  };
}

(async () => {
  h.requireEnvironment();
  const sandbox = h.makeSandbox({ recorder: false });
  // Each round picks four fresh fonts, as a new user would: a folder of its
  // own, without the copies the rounds before wrote.
  const fontsFor = (n) => {
    const dir = path.join(sandbox.work, `Fontlar ${n}`);
    fs.mkdirSync(dir);
    for (const name of ["AtariSmall.ttf", "FreeSerif-ascii-marks.ttf", "Humor-Sans.ttf", "Prociono.otf"]) {
      fs.copyFileSync(h.testdata(name), path.join(dir, name));
    }
    return dir;
  };
  const totals = { rounds: 0, clean: 0, notEnded: 0, faults: 0, criticals: 0, closingCriticals: 0, chooserCriticals: 0, failed: 0 };
  const started = Date.now();
  for (let n = 1; n <= ROUNDS; n += 1) {
    totals.rounds += 1;
    try {
      // A round that hangs (the page no longer answering the driver) counts
      // as failed after a minute.
      const r = await Promise.race([
        round(sandbox, fontsFor(n)),
        h.sleep(60000).then(() => {
          throw new Error("bir dakikada bitmedi");
        }),
      ]);
      totals.notEnded += r.ended ? 0 : 1;
      totals.faults += r.faults;
      totals.criticals += r.criticals;
      totals.closingCriticals += r.closingCriticals;
      totals.chooserCriticals += r.chooserCriticals;
      if (r.ended && r.faults + r.criticals + r.closingCriticals === 0) {
        totals.clean += 1;
      }
      console.log(`# tur ${n}: ${JSON.stringify(r)}`);
    } catch (error) {
      totals.failed += 1;
      console.log(`# tur ${n}: hata: ${error.message.split("\n")[0]}`);
    }
  }
  totals.seconds = Math.round((Date.now() - started) / 1000);
  console.log(JSON.stringify(totals));
  sandbox.remove();
})();
