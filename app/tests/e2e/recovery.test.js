// The page's process ends (as when WebKit's renderer crashes): the window
// loads the page again and it shows the same fonts, options, output folder,
// results and summary; ended twice in a short while, the window says so and
// offers to load it again.
"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { after, before, test } = require("node:test");
const h = require("./harness");

h.requireEnvironment();

// What a user sees of the page's state.
const SHOWN = `(() => {
    const summary = document.getElementById("batch-summary");
    return {
      cards: [...document.querySelectorAll(".font-card")].map((card) => card.dataset.path),
      results: [...document.querySelectorAll(".font-card .result")].map((r) => r.hidden ? null : r.dataset.kind),
      outputs: [...document.querySelectorAll(".font-card .output-path")].map((o) => o.textContent),
      checks: [...document.querySelectorAll(".sidebar input[type=checkbox]")].map((b) => b.id + "=" + b.checked),
      folder: document.getElementById("output-folder").textContent,
      summary: summary.hidden ? null : summary.textContent,
    };
  })()`;

function shown(s) {
  return s.exec(`return ${SHOWN};`);
}

// WebDriver's session ends with the page's process, so each load of the page
// reports what it shows once it is ready, on the program's standard output.
const PROBE = `(() => {
  const wait = setInterval(() => {
    if (document.body && document.body.dataset.ready === "true") {
      clearInterval(wait);
      console.log("KETRILO-PROBE " + JSON.stringify({ restored: document.body.dataset.restored === "true", shown: ${SHOWN} }));
    }
  }, 100);
})();`;

function reports() {
  return app
    .log()
    .split("\n")
    .filter((line) => line.includes("KETRILO-PROBE "))
    .map((line) => JSON.parse(line.slice(line.indexOf("KETRILO-PROBE ") + 14)));
}

let sandbox;
let app;
let fontsDir;
let outDir;

before(async () => {
  sandbox = h.makeSandbox({ recorder: false });
  fontsDir = path.join(sandbox.work, "Fontlar çğş");
  outDir = path.join(sandbox.work, "Çıktı");
  fs.mkdirSync(fontsDir);
  fs.mkdirSync(outDir);
  fs.copyFileSync(h.testdata("FreeSerif-ascii-marks.ttf"), path.join(fontsDir, "Serif.ttf"));
  fs.copyFileSync(h.testdata("AtariSmall.ttf"), path.join(fontsDir, "Ağır.ttf"));
  const probe = path.join(sandbox.root, "probe.js");
  fs.writeFileSync(probe, PROBE);
  app = await h.launch({ sandbox, env: { KETRILO_E2E_PROBE: probe } });
});

after(async () => {
  // Closed as a window manager closes it: no session is left to end.
  const [window] = app ? h.windowsNamed(app.display, "Ketrilo — Türkçe Font") : [];
  if (window) {
    h.requestClose(app.display, window);
  }
  await app?.close();
  sandbox?.remove();
});

function killPage() {
  const pids = app.pageProcesses();
  assert.ok(pids.length > 0, "sayfa işlemi bulunamadı");
  for (const pid of pids) {
    process.kill(pid, "SIGKILL");
  }
  return pids;
}

async function pageBack(loads) {
  try {
    return await waitPageBack(loads);
  } catch (error) {
    error.message += `\n--- günlük ---\n${app.log().slice(-3000)}`;
    throw error;
  }
}

async function waitPageBack(loads) {
  return h.waitFor("sayfa geri geldi", () => reports().length > loads && reports()[loads], { timeout: 20000 });
}

test("a page whose process was killed comes back with the same cards, options and results", async () => {
  const s = app.session;
  await s.click("#pick-fonts");
  await h.chooseAllFontsIn(app.display, fontsDir);
  await s.waitForScript("iki kart", "return document.querySelectorAll('.font-card').length === 2;");
  await s.click("#choose-output");
  await h.chooseFolder(app.display, outDir);
  await s.waitForScript("çıktı klasörü", "return document.getElementById('output-folder').classList.contains('chosen');");
  await s.click("#rename"); // off: the copies keep their names
  await s.click("#convert");
  await s.waitForScript("özet", "return !document.getElementById('batch-summary').hidden;", { timeout: 30000 });
  const before = await shown(s);
  assert.ok(before.results.every((kind) => kind === "created" || kind === "partial"), String(before.results));
  assert.ok(before.checks.includes("rename=false"));

  const loads = reports().length;
  assert.equal(loads, 1);
  killPage();
  const back = await pageBack(loads);
  assert.deepEqual(back, { restored: true, shown: before });
  assert.match(app.log(), /Sayfa işlemi sonlandı/);
});

test("killed again at once, the window offers to load the page again, which brings it back", async () => {
  const loads = reports().length;
  const before = reports()[loads - 1].shown;
  const killed = killPage();
  await h.waitFor("sayfa kapandı iletisi", () => /Sayfa yeniden yüklenmiyor/.test(app.log()));
  // Not loaded again of itself: once the window has let the ended process
  // go, no other has come (a load starts the page's process at once) and
  // the page has not reported again.
  await h.waitFor("biten sayfa işlemi bırakıldı", () => app.pageProcesses().every((pid) => !killed.includes(pid)));
  assert.deepEqual(app.pageProcesses(), [], "sayfa kendiliğinden yeniden yüklendi");
  assert.equal(reports().length, loads, "sayfa kendiliğinden yeniden yüklendi");
  // "Yeniden yükle" has the focus; keyboard input goes where the pointer is.
  const [window] = h.windowsNamed(app.display, "Ketrilo — Türkçe Font");
  h.xdotool(app.display, "mousemove", "--window", window, "540", "360");
  h.xdotool(app.display, "key", "--clearmodifiers", "Return");
  assert.deepEqual(await pageBack(loads), { restored: true, shown: before });
});
