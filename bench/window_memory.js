// The memory of the window's three processes (the program, WebKit's page and
// network processes) after start, with hundreds of fonts listed and their
// previews in view, and after the list was cleared and the clearing can no
// longer be undone. A benchmark, not a test: it prints figures (resident
// set sizes in MB, from /proc) and fails on nothing.
//
//   KETRILO_BIN=build/app/src/desktop/ketrilo \
//   KETRILO_DRAG_SOURCE=build/app/src/desktop/tests/ketrilo_drag_source \
//   KETRILO_TESTDATA_DIR=testdata node bench/window_memory.js [COUNT]
"use strict";

const fs = require("node:fs");
const path = require("node:path");
const h = require("../app/tests/e2e/harness");

const COUNT = Number(process.argv[2] || 300);
const SOURCES = ["AtariSmall.ttf", "FreeSerif-ascii-marks.ttf", "DejaVuSans-latin-marks.ttf", "Karla-VF-latin1.ttf"];

function rssOf(pid) {
  const status = fs.readFileSync(`/proc/${pid}/status`, "utf8");
  return Number(/VmRSS:\s+(\d+)/.exec(status)[1]) / 1024;
}

// Resident memory by process kind, in MB.
function memory(app) {
  const kinds = { ketrilo: "program", WebKitWebProces: "page", WebKitNetworkP: "network" };
  const figures = { program: 0, page: 0, network: 0 };
  for (const pid of app.processes()) {
    const kind = Object.entries(kinds).find(([prefix]) => h.commandOf(pid).startsWith(prefix));
    if (kind) {
      figures[kind[1]] += rssOf(pid);
    }
  }
  figures.total = figures.program + figures.page + figures.network;
  return Object.fromEntries(Object.entries(figures).map(([k, v]) => [k, Math.round(v)]));
}

async function main() {
  h.requireEnvironment();
  const sandbox = h.makeSandbox({ recorder: false });
  const dir = path.join(sandbox.work, "fonts");
  fs.mkdirSync(dir);
  for (let i = 0; i < COUNT; i += 1) {
    fs.copyFileSync(h.testdata(SOURCES[i % SOURCES.length]), path.join(dir, `Font ${String(i).padStart(3, "0")}.ttf`));
  }
  const app = await h.launch({ sandbox });
  const s = app.session;
  try {
    await h.sleep(2000);
    const started = memory(app);
    await h.dragFiles(app.display, [dir]);
    await s.waitForScript("kartlar", `return document.querySelectorAll('.font-card').length === ${COUNT};`, {
      timeout: 120000,
    });
    // Previews of the cards seen while the list is scrolled through.
    for (let i = 0; i < COUNT; i += 25) {
      await s.exec("document.querySelectorAll('.font-card')[arguments[0]].scrollIntoView();", i);
      await h.sleep(150);
    }
    await h.sleep(2000);
    const listed = memory(app);
    await s.click("#clear-fonts");
    await h.sleep(12000); // past the ten seconds in which clearing can be undone
    const cleared = memory(app);
    const change = (a, b) => `${Math.round(((b - a) / a) * 100)} %`;
    console.log(JSON.stringify({ count: COUNT, started, listed, cleared, cleared_vs_start: change(started.total, cleared.total) }));
  } finally {
    await app.close();
    sandbox.remove();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
