// `cmake --install` gives a working program: the installed binary finds its
// page in share/ketrilo, and the desktop entry and icon are in place.
"use strict";

const assert = require("node:assert/strict");
const { execFileSync, spawn, spawnSync } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const { after, before, test } = require("node:test");
const h = require("./harness");

h.requireEnvironment();

let sandbox;
let prefix;

before(() => {
  sandbox = h.makeSandbox();
  prefix = path.join(sandbox.work, "kurulum");
  execFileSync(
    process.env.KETRILO_CMAKE || "cmake",
    ["--install", process.env.KETRILO_BUILD_DIR, "--prefix", prefix, "--component", "ketrilo_desktop"],
    { stdio: "pipe" },
  );
});

after(() => sandbox?.remove());

test("the installed layout holds the program, its page, a desktop entry and an icon", () => {
  for (const file of [
    "bin/ketrilo",
    "share/ketrilo/index.html",
    "share/ketrilo/bridge.js",
    "share/ketrilo/placeholder.ttf",
    "share/applications/ketrilo.desktop",
    "share/icons/hicolor/scalable/apps/ketrilo.svg",
  ]) {
    assert.ok(fs.existsSync(path.join(prefix, file)), file);
  }
  assert.equal(fs.existsSync(path.join(prefix, "bin", "index.html")), false);
  const entry = fs.readFileSync(path.join(prefix, "share/applications/ketrilo.desktop"), "utf8");
  assert.match(entry, /^Exec=ketrilo %F$/m); // files go to the open window
  assert.match(entry, /^Icon=ketrilo$/m);
  const validator = spawnSync("desktop-file-validate", [path.join(prefix, "share/applications/ketrilo.desktop")], {
    encoding: "utf8",
  });
  if (validator.error === undefined) {
    assert.equal(validator.status, 0, validator.stdout + validator.stderr);
  }
});

test("the installed program shows its page from share/ketrilo and answers bridge calls", async () => {
  const app = await h.launch({ sandbox, binary: path.join(prefix, "bin", "ketrilo") });
  try {
    const s = app.session;
    // The page files exist only in share/ketrilo here; the window serves
    // them under its own scheme.
    assert.equal(await s.command("GET", "/url"), "ketrilo://app/index.html");
    assert.equal(await s.text("h1"), "Ketrilo");
    const answer = await s.bridge("analyze_fonts", []);
    assert.deepEqual(answer.value, { success: true, items: [] });
    // A font the user did not hand over is refused, in Turkish.
    const refused = await s.bridge("analyze_font", h.testdata("AtariSmall.ttf"));
    assert.match(refused.error.message, /bu oturumda seçilmedi/);
    // The page's own style sheet loaded (the drop zone is not unstyled).
    const border = await s.exec(
      "return getComputedStyle(document.getElementById('drop-zone')).borderTopStyle;",
    );
    assert.equal(border, "dashed");
  } finally {
    await app.close();
  }
});

test("a program whose page is missing says so in Turkish and exits with failure", { timeout: 20000 }, async () => {
  const lone = path.join(sandbox.work, "yalnız", "bin");
  fs.mkdirSync(lone, { recursive: true });
  fs.copyFileSync(path.join(prefix, "bin", "ketrilo"), path.join(lone, "ketrilo"));
  fs.chmodSync(path.join(lone, "ketrilo"), 0o755);
  const x = await h.startXvfb();
  try {
    const child = spawn(path.join(lone, "ketrilo"), [], {
      env: { PATH: process.env.PATH, DISPLAY: x.display, HOME: sandbox.home, NO_AT_BRIDGE: "1" },
      stdio: ["ignore", "pipe", "pipe"],
    });
    let stderr = "";
    child.stderr.on("data", (chunk) => (stderr += chunk));
    const code = await new Promise((resolve) => child.on("exit", resolve));
    assert.equal(code, 1);
    assert.match(stderr, /Arayüz dosyası bulunamadı: .*share\/ketrilo\/index\.html/);
  } finally {
    h.stopProcess(x.process);
  }
});
