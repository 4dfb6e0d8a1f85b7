// A large folder dragged over the window and dropped, under Xvfb: how late
// the program's main loop answers while the drag moves and at the drop, how
// late the page's own timer comes, how soon the folder's fonts are cards, and
// how long the page said the folder was being searched.
// A benchmark, not a test: it prints figures and fails on nothing.
//
//   KETRILO_BIN=build/app/src/desktop/ketrilo \
//   KETRILO_DRAG_SOURCE=build/app/src/desktop/tests/ketrilo_drag_source \
//   KETRILO_TESTDATA_DIR=testdata node bench/drop_walk.js [FOLDERS [FILES]]
"use strict";

const fs = require("node:fs");
const path = require("node:path");
const h = require("../app/tests/e2e/harness");

const FOLDERS = Number(process.argv[2] || 400);
const FILES = Number(process.argv[3] || 250);
const FONTS = 3; // one font in each of the first folders

// In the page: the largest delay of a 10 ms timer since the watch began.
const WATCH = `
  window.__lag = { max: 0, at: performance.now() };
  const tick = () => {
    const now = performance.now();
    window.__lag.max = Math.max(window.__lag.max, now - window.__lag.at - 10);
    window.__lag.at = now;
    setTimeout(tick, 10);
  };
  setTimeout(tick, 10);
  window.__searching = [];
  window.addEventListener("ketrilo:drops-searching", (event) =>
    window.__searching.push({ count: event.detail, at: performance.now() }));
  new MutationObserver(() => {
    if (window.__cardsAt === undefined && document.querySelectorAll(".font-card").length > 0) {
      window.__cardsAt = performance.now();
    }
  }).observe(document.getElementById("font-list"), { childList: true });`;

// A tree of FOLDERS folders of FILES files each, two levels deep.
function makeTree(root) {
  for (let i = 0; i < FOLDERS; i += 1) {
    const folder = path.join(root, `grup ${Math.floor(i / 20)}`, `klasör ${i}`);
    fs.mkdirSync(folder, { recursive: true });
    for (let j = 0; j < FILES; j += 1) {
      fs.writeFileSync(path.join(folder, `not ${j}.txt`), "");
    }
    if (i < FONTS) {
      fs.copyFileSync(h.testdata("AtariSmall.ttf"), path.join(folder, `Font ${i}.ttf`));
    }
  }
}

async function main() {
  h.requireEnvironment();
  const sandbox = h.makeSandbox({ recorder: false });
  const root = path.join(sandbox.work, "Büyük arşiv");
  makeTree(root);
  const app = await h.launch({ sandbox });
  const s = app.session;
  try {
    await s.exec(WATCH);
    // WebDriver's calls are answered from the program's main loop: their
    // round trips, taken one after another while the drag runs, show how
    // long it is held up.
    const trips = [];
    let dragging = true;
    const probe = (async () => {
      while (dragging) {
        const start = Date.now();
        await s.exec("return 1;");
        trips.push(Date.now() - start);
        await h.sleep(20);
      }
    })();
    const dragStart = Date.now();
    await h.dragFiles(app.display, [root]);
    const dropped = Date.now();
    await s.waitForScript(
      "kartlar",
      `return document.querySelectorAll('.font-card').length === ${FONTS};`,
      { timeout: 120000 },
    );
    const cards = Date.now();
    dragging = false;
    await probe;
    const lag = await s.exec("return window.__lag.max;");
    const told = await s.exec("return window.__searching;");
    const cardsAt = await s.exec("return window.__cardsAt;");
    const shown = told.find((t) => t.count > 0);
    const cleared = told.find((t) => t.count === 0);
    const sorted = [...trips].sort((a, b) => a - b);
    const figures = {
      files: FOLDERS * FILES + FONTS,
      folders: FOLDERS + Math.ceil(FOLDERS / 20),
      drag_ms: dropped - dragStart,
      drop_to_cards_ms: cards - dropped,
      main_loop_round_trips: trips.length,
      main_loop_round_trip_median_ms: sorted[Math.floor(sorted.length / 2)],
      main_loop_round_trip_max_ms: sorted[sorted.length - 1],
      // Round trips over 50 ms: the main loop held up.
      main_loop_round_trips_over_50_ms: trips.filter((t) => t > 50).length,
      main_loop_held_ms: trips.filter((t) => t > 50).reduce((sum, t) => sum + t, 0),
      page_timer_largest_delay_ms: Math.round(lag),
      // From the page's "Bırakılan klasörler taranıyor…" to its clearing and
      // to the first card, on the page's clock.
      search_status_shown_ms: shown && cleared ? Math.round(cleared.at - shown.at) : null,
      search_status_to_first_card_ms: shown && cardsAt ? Math.round(cardsAt - shown.at) : null,
    };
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
