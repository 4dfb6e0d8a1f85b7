// One application: a second start hands the files it was given to the
// window that is open and ends, instead of opening a second window; and
// that window, asked to close during a conversion, asks first.
"use strict";

const assert = require("node:assert/strict");
const { spawn } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const { after, before, test } = require("node:test");
const h = require("./harness");

h.requireEnvironment();
if (require("node:child_process").spawnSync("sh", ["-c", "command -v dbus-daemon"]).status !== 0) {
  console.log("SKIP: tek uygulama testi için dbus-daemon gerekli (scripts/deps.sh test)");
  process.exit(77);
}

let sandbox;
let bus;
let app;
let dir;

before(async () => {
  sandbox = h.makeSandbox({ recorder: false });
  dir = path.join(sandbox.work, "ikinci");
  fs.mkdirSync(dir);
  fs.copyFileSync(h.testdata("AtariSmall.ttf"), path.join(dir, "Birinci.ttf"));
  fs.mkdirSync(path.join(dir, "klasör"));
  fs.copyFileSync(h.testdata("Humor-Sans.ttf"), path.join(dir, "klasör", "İkinci.ttf"));
  // A session bus of the test's own: the application is unique on it.
  const socket = path.join(sandbox.root, "bus");
  bus = spawn("dbus-daemon", ["--session", "--nofork", "--nopidfile", `--address=unix:path=${socket}`], {
    stdio: "ignore",
  });
  await h.waitFor("oturum veri yolu", () => fs.existsSync(socket));
  app = await h.launch({ sandbox, env: { DBUS_SESSION_BUS_ADDRESS: `unix:path=${socket}` } });
});

after(async () => {
  await app?.close();
  h.stopProcess(bus);
  sandbox?.remove();
});

function secondStart(args) {
  const env = { ...app.env };
  delete env.KETRILO_AUTOMATION;
  const child = spawn(process.env.KETRILO_BIN, args, { env, stdio: "ignore" });
  return new Promise((resolve) => {
    const timer = setTimeout(() => {
      h.stopProcess(child);
      resolve("zaman aşımı");
    }, h.scaled(15000));
    child.on("exit", (code) => {
      clearTimeout(timer);
      resolve(code);
    });
  });
}

const TITLE = "Ketrilo — Türkçe Font";
const CLOSE_QUESTION = "Ketrilo kapatılsın mı?";

test("a second start hands its files and folders to the open window and ends", async () => {
  const s = app.session;
  // A window out of sight (here taken off the screen) is brought forward.
  const [window] = h.windowsNamed(app.display, TITLE);
  h.xdotool(app.display, "windowunmap", "--sync", window);
  assert.equal(h.windowsNamed(app.display, TITLE).length, 0);
  const code = await secondStart([path.join(dir, "Birinci.ttf"), path.join(dir, "klasör")]);
  assert.equal(code, 0);
  await s.waitForScript("iki kart", "return document.querySelectorAll('.font-card').length === 2;");
  assert.deepEqual(
    await s.exec("return [...document.querySelectorAll('.font-card')].map((c) => c.dataset.path);"),
    [path.join(dir, "Birinci.ttf"), path.join(dir, "klasör", "İkinci.ttf")],
  );
  assert.equal(await s.text("#drop-report"), "“klasör” klasöründen 1 font eklendi.");
  assert.deepEqual(h.windowsNamed(app.display, TITLE), [window]);
  // Files handed over this way may be previewed and converted like picked ones.
  const analysis = await s.bridge("analyze_font", path.join(dir, "Birinci.ttf"));
  assert.equal(analysis.value.success, true);
});

test("a second start without files only brings the window forward", async () => {
  const s = app.session;
  assert.equal(await secondStart([]), 0);
  assert.equal(h.windowsNamed(app.display, TITLE).length, 1);
  assert.equal(await s.exec("return document.querySelectorAll('.font-card').length;"), 2);
});

// Hands the window a folder of `count` fonts, starts converting them and
// asks the window to close while the conversion runs.
async function closeWhileConverting(name, count) {
  const s = app.session;
  await s.click("#clear-fonts");
  const folder = path.join(dir, name);
  fs.mkdirSync(folder);
  for (let i = 0; i < count; i += 1) {
    fs.copyFileSync(h.testdata("AtariSmall.ttf"), path.join(folder, `Font ${i}.ttf`));
  }
  assert.equal(await secondStart([folder]), 0);
  await s.waitForScript(`${count} kart`, `return document.querySelectorAll('.font-card').length === ${count};`, {
    timeout: 60000,
  });
  await s.click("#convert");
  await s.waitForScript("dönüştürme sürüyor", "return document.body.dataset.converting === 'true';", {
    interval: 20,
  });
  const [window] = h.windowsNamed(app.display, TITLE);
  h.requestClose(app.display, window);
  return h.focusDialog(app.display, CLOSE_QUESTION);
}

test("closing during a conversion asks first; “Vazgeç” keeps the window and its work", async () => {
  const s = app.session;
  await closeWhileConverting("vazgeç", 300);
  h.xdotool(app.display, "key", "--clearmodifiers", "alt+v");
  await h.waitFor("soru kapandı", () => h.windowsNamed(app.display, CLOSE_QUESTION).length === 0);
  assert.equal(h.windowsNamed(app.display, TITLE).length, 1);
  await s.waitForScript("dönüştürme bitti", "return !document.getElementById('batch-summary').hidden;", {
    timeout: 60000,
  });
  assert.equal(await s.text("#batch-summary"), "300 font dönüştürüldü. 300 fontta Türkçe harfler hâlâ eksik.");
});

test("closing during a conversion asks first; “Yine de kapat” ends the program", async () => {
  // More fonts than above: this conversion must still run when the close
  // request comes, however fast the machine.
  await closeWhileConverting("kapat", 900);
  h.xdotool(app.display, "key", "--clearmodifiers", "alt+y");
  await h.waitFor("pencere kapandı", () => h.windowsNamed(app.display, "Ketrilo").length === 0);
});
