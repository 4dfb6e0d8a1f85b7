// The window with hundreds of fonts, under Xvfb: how soon the cards and the
// previews in view are there, how late the page answers input meanwhile,
// and how long a conversion of all of them takes while previews are being
// made. A benchmark, not a test: it prints figures and fails on nothing.
//
//   KETRILO_BIN=build/app/src/desktop/ketrilo \
//   KETRILO_DRAG_SOURCE=build/app/src/desktop/tests/ketrilo_drag_source \
//   KETRILO_TESTDATA_DIR=testdata node bench/window_load.js [COUNT [FONT...]]
"use strict";

const fs = require("node:fs");
const path = require("node:path");
const h = require("../app/tests/e2e/harness");

const COUNT = Number(process.argv[2] || 300);
// The fonts copied, in turn: the ones named after the count, or four of the
// project's test fonts.
const SOURCES =
  process.argv.length > 3
    ? process.argv.slice(3).map((file) => path.resolve(file))
    : ["AtariSmall.ttf", "FreeSerif-ascii-marks.ttf", "DejaVuSans-latin-marks.ttf", "Karla-VF-latin1.ttf"].map(
        (name) => h.testdata(name),
      );

// In the page: the largest delay of a 10 ms timer (the page's main thread
// held up) since the watch began, and a click answered from input to handler.
const WATCH = `
  window.__lag = { max: 0, at: performance.now(), long: [] };
  const tick = () => {
    const now = performance.now();
    const late = now - window.__lag.at - 10;
    if (late > 50) {
      // What the page was doing: cards, previews shown, results shown.
      window.__lag.long.push([Math.round(now), Math.round(late),
        document.querySelectorAll('.font-card').length,
        document.querySelectorAll('.preview[data-changed]').length,
        document.querySelectorAll('.result:not([hidden])').length]);
    }
    window.__lag.max = Math.max(window.__lag.max, late);
    window.__lag.at = now;
    setTimeout(tick, 10);
  };
  setTimeout(tick, 10);
  // The longest answer of each bridge method, from call to reply.
  window.__bridge = {};
  const handler = window.webkit.messageHandlers.ketrilo;
  const post = handler.postMessage.bind(handler);
  Object.defineProperty(handler, 'postMessage', { value: (message) => {
    const start = performance.now();
    return post(message).finally(() => {
      const took = Math.round(performance.now() - start);
      window.__bridge[message.method] = Math.max(window.__bridge[message.method] || 0, took);
    });
  } });
  window.__clicks = [];
  document.getElementById('only-missing').addEventListener('click', (e) => {
    window.__clicks.push(performance.now() - e.timeStamp);
  });`;

async function main() {
  h.requireEnvironment();
  const sandbox = h.makeSandbox({ recorder: false });
  const dir = path.join(sandbox.work, "fonts");
  fs.mkdirSync(dir);
  const files = [];
  for (let i = 0; i < COUNT; i += 1) {
    const file = path.join(dir, `Font ${String(i).padStart(3, "0")}.ttf`);
    fs.copyFileSync(SOURCES[i % SOURCES.length], file);
    files.push(file);
  }
  const app = await h.launch({ sandbox });
  const s = app.session;
  const figures = {};
  const clickRoundTrips = [];
  // A WebDriver click on the checkbox, twice so it ends as it began.
  const click = async () => {
    for (let i = 0; i < 2; i += 1) {
      const start = Date.now();
      await s.click("#only-missing");
      clickRoundTrips.push(Date.now() - start);
    }
  };
  try {
    await s.exec(WATCH);
    await h.dragFiles(app.display, files);
    const dropped = Date.now();
    await s.exec("window.__marks = { dropped: Math.round(performance.now()) };");
    await s.waitForScript("kartlar", `return document.querySelectorAll('.font-card').length === ${COUNT};`, {
      timeout: 120000,
      interval: 20,
    });
    figures.cards_ms = Date.now() - dropped;
    // The cards in view: those whose box meets the window.
    await s.waitForScript(
      "görünür önizlemeler",
      `const visible = [...document.querySelectorAll('.font-card')].filter((c) => {
         const r = c.getBoundingClientRect(); return r.bottom > 0 && r.top < innerHeight; });
       return visible.length > 0 && visible.every((c) => c.querySelector('.preview[data-changed]'));`,
      { timeout: 120000, interval: 20 },
    );
    figures.visible_previews_ms = Date.now() - dropped;
    await click();

    // Scroll through the list while previews are made, clicking meanwhile.
    for (let step = 1; step <= 5; step += 1) {
      await s.exec("document.getElementById('main').scrollBy(0, innerHeight * 3);");
      await h.sleep(150);
      await click();
    }
    await s.exec("document.querySelectorAll('.font-card')[arguments[0]].scrollIntoView();", Math.floor(COUNT / 2));
    const started = Date.now();
    await s.exec("window.__marks.convert = Math.round(performance.now());");
    await s.click("#convert");
    await s.waitForScript("dönüştürme", "return !document.getElementById('batch-summary').hidden;", {
      timeout: 600000,
      interval: 20,
    });
    figures.convert_all_ms = Date.now() - started;
    figures.summary = await s.text("#batch-summary");
    await click();
    figures.page_main_thread_max_lag_ms = Math.round(await s.exec("return window.__lag.max;"));
    const handled = await s.exec("return window.__clicks;");
    figures.click_input_to_handler_max_ms = Math.round(Math.max(...handled));
    figures.webdriver_click_round_trip_ms = {
      median: clickRoundTrips.sort((a, b) => a - b)[Math.floor(clickRoundTrips.length / 2)],
      max: Math.max(...clickRoundTrips),
    };
    figures.preview_faces_held = await s.exec(
      "return [...document.fonts].filter((f) => f.family.startsWith('ketrilo-onizleme')).length;",
    );
    figures.bridge_longest_answer_ms = await s.exec("return window.__bridge;");
    figures.fonts = COUNT;
    figures.long_delays = await s.exec("return window.__lag.long;");
    figures.marks = await s.exec("return window.__marks || null;");
    console.log(JSON.stringify(figures, null, 2));
  } finally {
    await app.close();
    sandbox.remove();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
