// End-to-end harness: a private X server, WebKit's WebDriver driving the real
// ketrilo window, the native GTK dialogs filled through xdotool and the
// clipboard, and a stand-in "file manager" that records what it is asked to
// open. Node's own fetch speaks W3C WebDriver; nothing comes from npm.
"use strict";

const assert = require("node:assert/strict");
const { spawn, spawnSync, execFileSync } = require("node:child_process");
const fs = require("node:fs");
const net = require("node:net");
const os = require("node:os");
const path = require("node:path");

const ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf";
const TOOLS = ["Xvfb", "WebKitWebDriver", "xdotool", "xclip", "xprop"];

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A sanitizer build runs the program several times slower (ThreadSanitizer
// most); its build sets this factor, by which every wait for the program is
// made longer. Pauses that pace the input (sleep) stay as they are.
const TIME_FACTOR = Math.max(1, Number(process.env.KETRILO_E2E_TIME_FACTOR) || 1);
const scaled = (ms) => ms * TIME_FACTOR;
// No WebDriver command takes this long unless the window hangs.
const COMMAND_TIMEOUT = 60000;

function which(tool) {
  const found = spawnSync("sh", ["-c", `command -v "${tool}"`], { encoding: "utf8" });
  return found.status === 0 ? found.stdout.trim() : null;
}

// Exit with CTest's skip code when the machine cannot run a window.
function requireEnvironment() {
  const missing = TOOLS.filter((tool) => !which(tool));
  const binary = process.env.KETRILO_BIN;
  if (!binary || !fs.existsSync(binary)) {
    missing.push(`ketrilo (KETRILO_BIN=${binary || ""})`);
  }
  if (missing.length > 0) {
    console.log(`SKIP: uçtan uca testler için eksik: ${missing.join(", ")} (scripts/deps.sh test)`);
    process.exit(77);
  }
}

function testdata(name) {
  return path.join(process.env.KETRILO_TESTDATA_DIR, "fonts", name);
}

function artifactPath(name) {
  const dir = process.env.KETRILO_E2E_ARTIFACTS || path.join(os.tmpdir(), "ketrilo-e2e-artifacts");
  fs.mkdirSync(dir, { recursive: true });
  return path.join(dir, name);
}

async function waitFor(what, probe, { timeout = 15000, interval = 100 } = {}) {
  const deadline = Date.now() + scaled(timeout);
  let last;
  for (;;) {
    try {
      const value = await probe();
      if (value) {
        return value;
      }
    } catch (error) {
      if (error.hung) {
        throw error; // asking again would only wait as long once more
      }
      last = error;
    }
    if (Date.now() > deadline) {
      throw new Error(`Zaman aşımı: ${what}${last ? ` (${last.message})` : ""}`);
    }
    await sleep(interval);
  }
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.unref();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// ---- the sandbox: home, data folders, stand-in handler ----------------------

// A fresh HOME and APPDATA, and (with `recorder`) a default handler for
// folders and web addresses that only writes its arguments to a log.
function makeSandbox({ recorder = true } = {}) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), "ketrilo-e2e-"));
  const dirs = {};
  for (const name of ["home", "appdata", "data", "config", "work"]) {
    dirs[name] = path.join(root, name);
    fs.mkdirSync(dirs[name], { recursive: true });
  }
  const openLog = path.join(root, "opened.log");
  if (recorder) {
    const script = path.join(root, "recorder.sh");
    fs.writeFileSync(
      script,
      `#!/bin/sh\nfor arg in "$@"; do printf '%s\\n' "$arg" >> '${openLog}'; done\n`,
      { mode: 0o755 },
    );
    fs.mkdirSync(path.join(dirs.data, "applications"), { recursive: true });
    fs.writeFileSync(
      path.join(dirs.data, "applications", "ketrilo-recorder.desktop"),
      [
        "[Desktop Entry]",
        "Type=Application",
        "Name=Recorder",
        `Exec=${script} %u`,
        "MimeType=inode/directory;x-scheme-handler/http;x-scheme-handler/https;",
        "NoDisplay=true",
        "",
      ].join("\n"),
    );
    fs.writeFileSync(
      path.join(dirs.config, "mimeapps.list"),
      [
        "[Default Applications]",
        "inode/directory=ketrilo-recorder.desktop",
        "x-scheme-handler/http=ketrilo-recorder.desktop",
        "x-scheme-handler/https=ketrilo-recorder.desktop",
        "",
      ].join("\n"),
    );
  }
  return {
    root,
    ...dirs,
    opened() {
      return fs.existsSync(openLog) ? fs.readFileSync(openLog, "utf8").split("\n").filter(Boolean) : [];
    },
    // WebKit's helper processes may still be writing their caches for a
    // moment after the window closed; what they leave is only temporary.
    remove() {
      try {
        fs.rmSync(root, { recursive: true, force: true, maxRetries: 10, retryDelay: 300 });
      } catch (error) {
        console.log(`# geçici klasör silinemedi: ${error.message}`);
      }
    },
  };
}

// ---- processes ----------------------------------------------------------------

function startXvfb() {
  return new Promise((resolve, reject) => {
    const child = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp"], {
      stdio: ["ignore", "ignore", "pipe", "pipe"],
    });
    let stderr = "";
    child.stderr.on("data", (chunk) => (stderr += chunk));
    child.on("error", reject);
    child.on("exit", (code) => reject(new Error(`Xvfb çıktı (${code}): ${stderr}`)));
    let number = "";
    child.stdio[3].on("data", (chunk) => {
      number += chunk;
      if (number.includes("\n")) {
        resolve({ display: `:${number.trim()}`, process: child });
      }
    });
  });
}

function stopProcess(child) {
  if (child && child.exitCode === null && child.signalCode === null) {
    child.kill("SIGTERM");
  }
}

// ---- W3C WebDriver over fetch ------------------------------------------------------

class WebDriverError extends Error {
  constructor(error, message) {
    super(`${error}: ${message}`);
    this.error = error;
  }
}

class Session {
  constructor(base, id) {
    this.base = base;
    this.id = id;
  }

  // A window that stops answering fails the command, rather than the
  // whole test at CTest's limit with nothing said.
  async command(method, route, body) {
    let response;
    try {
      response = await fetch(`${this.base}/session/${this.id}${route}`, {
        method,
        headers: { "Content-Type": "application/json; charset=utf-8" },
        body: body === undefined ? undefined : JSON.stringify(body),
        signal: AbortSignal.timeout(scaled(COMMAND_TIMEOUT)),
      });
    } catch (error) {
      if (error.name === "TimeoutError") {
        const why = this.whyHung ? this.whyHung() : "";
        const hung = new Error(`Zaman aşımı: pencere ${method} ${route} komutunu yanıtlamadı${why}`);
        hung.hung = true;
        throw hung;
      }
      throw error;
    }
    const answer = await response.json();
    if (!response.ok) {
      throw new WebDriverError(answer.value.error, answer.value.message);
    }
    return answer.value;
  }

  async find(css) {
    const found = await this.command("POST", "/element", { using: "css selector", value: css });
    return found[ELEMENT_KEY];
  }

  async findAll(css) {
    const found = await this.command("POST", "/elements", { using: "css selector", value: css });
    return found.map((element) => element[ELEMENT_KEY]);
  }

  async click(css) {
    if (await this.exec("const e = document.querySelector(arguments[0]); return Boolean(e && e.closest('.font-card'));", css)) {
      await showCard(this, css);
    }
    const element = await waitFor(`tıklanabilir ${css}`, async () => {
      const id = await this.find(css);
      const enabled = await this.command("GET", `/element/${id}/enabled`);
      return enabled ? id : null;
    });
    await this.command("POST", `/element/${element}/click`, {});
  }

  async text(css) {
    const element = await this.find(css);
    return this.command("GET", `/element/${element}/text`);
  }

  exec(script, ...args) {
    return this.command("POST", "/execute/sync", { script, args });
  }

  // Runs `body` (an async function's text taking `args`) in the page and
  // returns what it resolves to; a rejection comes back as {error}.
  execAsync(body, ...args) {
    const script = `const done = arguments[arguments.length - 1];
      const args = Array.prototype.slice.call(arguments, 0, -1);
      (${body})(...args).then((value) => done({ value }), (e) => done({ error: { name: e && e.name, message: e && e.message } }));`;
    return this.command("POST", "/execute/async", { script, args });
  }

  // A bridge call made the way the page makes it.
  async bridge(method, ...args) {
    const answer = await this.execAsync(
      "async (method, args) => window.ketrilo[method](...args)",
      method,
      args,
    );
    return answer;
  }

  waitForScript(what, script, options) {
    return waitFor(what, () => this.exec(script), options);
  }

  async screenshot(file, css) {
    const route = css ? `/element/${await this.find(css)}/screenshot` : "/screenshot";
    const data = await this.command("GET", route);
    fs.writeFileSync(file, Buffer.from(data, "base64"));
    return file;
  }

  async alertText() {
    try {
      return await this.command("GET", "/alert/text");
    } catch (error) {
      if (error.error === "no such alert") {
        return null;
      }
      throw error;
    }
  }

  async close() {
    await fetch(`${this.base}/session/${this.id}`, {
      method: "DELETE",
      signal: AbortSignal.timeout(scaled(COMMAND_TIMEOUT)),
    }).catch(() => {});
  }
}

// Starts X, the driver and the program; the program gets the sandbox's
// environment and automation is switched on through the environment only.
async function launch({ sandbox, binary = process.env.KETRILO_BIN, env = {} }) {
  const x = await startXvfb();
  const port = await freePort();
  const childEnv = {
    PATH: process.env.PATH,
    LANG: "C.UTF-8",
    DISPLAY: x.display,
    HOME: sandbox.home,
    APPDATA: sandbox.appdata,
    XDG_DATA_HOME: sandbox.data,
    XDG_CONFIG_HOME: sandbox.config,
    XDG_DATA_DIRS: "/usr/local/share:/usr/share",
    XDG_CACHE_HOME: path.join(sandbox.root, "cache"),
    XDG_RUNTIME_DIR: sandbox.root,
    GSETTINGS_BACKEND: "memory",
    NO_AT_BRIDGE: "1",
    MESA_SHADER_CACHE_DISABLE: "true",
    KETRILO_AUTOMATION: "1",
    // A sanitizer build's settings reach the program; in an AddressSanitizer
    // build the system libraries' leaks at exit are not the program's.
    LSAN_OPTIONS: `suppressions=${path.join(__dirname, "lsan.supp")}:print_suppressions=0`,
    ...Object.fromEntries(
      Object.keys(process.env)
        .filter((name) => /^(ASAN|UBSAN|TSAN|LSAN)_OPTIONS$|^JSC_/.test(name))
        .map((name) => [name, process.env[name]]),
    ),
    ...env,
  };
  fs.chmodSync(sandbox.root, 0o700);
  const driverLog = fs.openSync(path.join(sandbox.root, "driver.log"), "w");
  const driver = spawn("WebKitWebDriver", [`--port=${port}`], {
    env: childEnv,
    stdio: ["ignore", driverLog, driverLog],
  });
  const base = `http://127.0.0.1:${port}`;
  const stop = () => {
    stopProcess(driver);
    stopProcess(x.process);
  };
  try {
    await waitFor("WebDriver hazır", async () => {
      const status = await (await fetch(`${base}/status`)).json();
      return status.value && status.value.ready;
    });
    const created = await withTimeout(
      fetch(`${base}/session`, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({
          capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary, args: [] } } },
        }),
      }).then((r) => r.json()),
      30000,
      "WebDriver oturumu",
    );
    if (!created.value || !created.value.sessionId) {
      throw new Error(`Oturum açılamadı: ${JSON.stringify(created)}`);
    }
    const session = new Session(base, created.value.sessionId);
    session.whyHung = () => knownHang(descendants(driver.pid).find((pid) => commandOf(pid) === "ketrilo"));
    await session.waitForScript(
      "sayfa hazır",
      "return document.body && document.body.dataset.ready === 'true';",
    );
    const log = () => fs.readFileSync(path.join(sandbox.root, "driver.log"), "utf8");
    return {
      session,
      display: x.display,
      env: childEnv,
      // What the program and the driver wrote to their standard outputs.
      log,
      // The ids of the processes the driver started (the program and its
      // helpers), and of the program's page processes (WebKit's web processes).
      processes: () => descendants(driver.pid),
      pageProcesses: () => descendants(driver.pid).filter((pid) => commandOf(pid).startsWith("WebKitWebProces")),
      async close() {
        const opened = log().length;
        await session.close();
        // The program ends when its window closes; wait for that before
        // taking the display away.
        await waitFor("pencere kapandı", () => windowsNamed(x.display, "Ketrilo").length === 0, {
          timeout: 5000,
        }).catch(() => {});
        stop();
        // A GTK or GLib critical while the window closes is a fault of the
        // program's teardown. (GTK's own file chooser logs one when Return in
        // its location field changes the folder, so earlier ones are not
        // counted here.)
        const criticals = log()
          .slice(opened)
          .split("\n")
          .filter((line) => /(Gtk|Gdk|GLib|GLib-GObject)-CRITICAL/.test(line));
        assert.deepEqual(criticals, [], "programın uyarıları");
      },
    };
  } catch (error) {
    stop();
    const log = fs.readFileSync(path.join(sandbox.root, "driver.log"), "utf8");
    throw new Error(`${error.message}\n--- driver.log ---\n${log.slice(-4000)}`);
  }
}

// ThreadSanitizer's runtime (GCC 12's, as others before 2025) leaves every
// signal blocked on a thread that takes a signal while it handles another
// (google/sanitizers#1855). JavaScriptCore stops the window's main thread
// with SIGUSR1 for its garbage collector, which then waits for it for good:
// the window hangs inside WebKit. Said when a command times out that way.
function knownHang(pid) {
  try {
    const status = fs.readFileSync(`/proc/${pid}/status`, "utf8");
    const mask = (name) => BigInt(`0x${status.match(new RegExp(`^${name}:\\s*([0-9a-f]+)`, "m"))[1]}`);
    const usr1 = 1n << 9n;
    if ((mask("SigBlk") & usr1) !== 0n && (mask("SigPnd") & usr1) !== 0n) {
      return (
        " (ana iş parçacığında her sinyal engelli, JavaScriptCore'un SIGUSR1'i bekliyor: " +
        "ThreadSanitizer'ın iç içe sinyal hatası, google/sanitizers#1855)"
      );
    }
  } catch (_error) {
    // no such process, or no status to read
  }
  return "";
}

function commandOf(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/comm`, "utf8").trim();
  } catch (_error) {
    return "";
  }
}

// Every process below `root`, from the parent ids in /proc.
function descendants(root) {
  const children = new Map();
  for (const name of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) {
      continue;
    }
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, "utf8");
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      children.set(parent, [...(children.get(parent) || []), Number(name)]);
    } catch (_error) {
      // gone meanwhile
    }
  }
  const found = [];
  const walk = [root];
  while (walk.length) {
    for (const child of children.get(walk.pop()) || []) {
      found.push(child);
      walk.push(child);
    }
  }
  return found;
}

function withTimeout(promise, ms, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`Zaman aşımı: ${what}`)), scaled(ms));
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

// ---- native dialogs ------------------------------------------------------------------

function xdotool(display, ...args) {
  return execFileSync("xdotool", args, { env: { ...process.env, DISPLAY: display }, encoding: "utf8" });
}

function windowsNamed(display, name) {
  const found = spawnSync("xdotool", ["search", "--onlyvisible", "--name", name], {
    env: { ...process.env, DISPLAY: display },
    encoding: "utf8",
  });
  return found.status === 0 ? found.stdout.split("\n").filter(Boolean) : [];
}

// Asks the window to close as a window manager does (WM_DELETE_WINDOW).
function requestClose(display, window) {
  execFileSync(process.env.KETRILO_CLOSE_REQUEST, [String(window)], {
    env: { ...process.env, DISPLAY: display },
  });
}

// Puts `text` on the clipboard for exactly one paste.
function offerClipboard(display, text) {
  const child = spawn("xclip", ["-selection", "clipboard", "-loops", "1", "-quiet"], {
    env: { ...process.env, DISPLAY: display },
    stdio: ["pipe", "ignore", "ignore"],
  });
  child.stdin.end(text);
  return child;
}

// Types a path into the open dialog's location field from the clipboard:
// xdotool's own typing is corrupted by GTK's completion and drops letters
// such as ı and ş.
async function pastePath(display, text) {
  const clip = offerClipboard(display, text);
  await sleep(150);
  xdotool(display, "key", "--clearmodifiers", "ctrl+l");
  await sleep(250);
  xdotool(display, "key", "--clearmodifiers", "ctrl+a");
  xdotool(display, "key", "--clearmodifiers", "ctrl+v");
  await sleep(250);
  stopProcess(clip);
}

async function focusDialog(display, title) {
  const [dialog] = await waitFor(`"${title}" penceresi`, () => {
    const found = windowsNamed(display, title);
    return found.length ? found : null;
  });
  // Without a window manager the dialog opens at 0,0 over the main window,
  // and keyboard input goes where the pointer is.
  xdotool(display, "windowmove", dialog, "60", "40");
  await sleep(300);
  xdotool(display, "mousemove", "--window", dialog, "300", "200");
  xdotool(display, "windowfocus", "--sync", dialog);
  await sleep(200);
  return dialog;
}

async function dialogClosed(display, title, timeout) {
  try {
    await waitFor(`"${title}" kapandı`, () => windowsNamed(display, title).length === 0, { timeout });
    return true;
  } catch (_error) {
    return false;
  }
}

// In the open-fonts dialog: go to `folder` and choose every file that the
// active filter shows there. Retried, as a keystroke sent while the dialog
// is still settling can be lost.
async function chooseAllFontsIn(display, folder, title = "Fontları seçin") {
  for (let attempt = 1; attempt <= 3; attempt += 1) {
    await focusDialog(display, title);
    await pastePath(display, folder.endsWith("/") ? folder : `${folder}/`);
    xdotool(display, "key", "--clearmodifiers", "Return");
    await sleep(800);
    xdotool(display, "key", "--clearmodifiers", "ctrl+a");
    await sleep(300);
    xdotool(display, "key", "--clearmodifiers", "alt+s");
    if (await dialogClosed(display, title, 4000)) {
      return;
    }
  }
  throw new Error(`"${title}" ile fontlar seçilemedi`);
}

// In the choose-folder dialog: choose `folder`.
async function chooseFolder(display, folder, title = "Çıktı klasörünü seçin") {
  for (let attempt = 1; attempt <= 3; attempt += 1) {
    await focusDialog(display, title);
    await pastePath(display, folder);
    xdotool(display, "key", "--clearmodifiers", "Return");
    if (await dialogClosed(display, title, 4000)) {
      return;
    }
  }
  throw new Error(`"${title}" ile klasör seçilemedi`);
}

async function cancelDialog(display, title) {
  await focusDialog(display, title);
  xdotool(display, "key", "--clearmodifiers", "Escape");
  assert.ok(await dialogClosed(display, title, 4000), `"${title}" Escape ile kapanmadı`);
}

// ---- drag and drop ---------------------------------------------------------------

// Drags `files` from a helper window (as a file manager would offer them)
// and drops them at (x, y) of the screen, over the main window.
async function dragFiles(display, files, { x = 360, y = 200 } = {}) {
  const helper = process.env.KETRILO_DRAG_SOURCE;
  const source = spawn(helper, ["1100", "100", ...files], {
    env: { ...process.env, DISPLAY: display, NO_AT_BRIDGE: "1", GSETTINGS_BACKEND: "memory" },
    stdio: "ignore",
  });
  try {
    const [win] = await waitFor("sürükleme penceresi", () => {
      const found = windowsNamed(display, "ketrilo-drag-source");
      return found.length ? found : null;
    });
    xdotool(display, "windowmove", win, "1100", "100");
    await sleep(300);
    xdotool(display, "mousemove", "1180", "160");
    await sleep(150);
    xdotool(display, "mousedown", "1");
    // Past GTK's drag threshold, then across to the target in small steps so
    // that both sides see the XDND positions.
    for (let step = 1; step <= 12; step += 1) {
      const px = Math.round(1180 + ((x - 1180) * step) / 12);
      const py = Math.round(160 + ((y - 160) * step) / 12);
      xdotool(display, "mousemove", String(px), String(py));
      await sleep(60);
    }
    await sleep(400);
    xdotool(display, "mouseup", "1");
    await waitFor("sürükleme bitti", () => source.exitCode !== null, { timeout: 5000 });
  } finally {
    stopProcess(source);
  }
}

// ---- previews -------------------------------------------------------------------------

// Previews are made only for cards in view: brings each card into view in
// turn and waits until its preview is there.
async function previewAll(session, { timeout = 15000 } = {}) {
  const count = await session.exec("return document.querySelectorAll('.font-card').length;");
  for (let index = 0; index < count; index += 1) {
    await session.exec("document.querySelectorAll('.font-card')[arguments[0]].scrollIntoView();", index);
    await session.waitForScript(
      `önizleme ${index + 1}/${count}`,
      `return document.querySelectorAll('.font-card')[${index}].querySelector('.preview[data-changed]') !== null;`,
      { timeout },
    );
  }
  await session.exec("document.getElementById('main').scrollTo(0, 0);");
}

// A card far out of view shows nothing: brings the card that `css` names
// (or that holds what it names) into view and waits until it is shown.
async function showCard(session, css) {
  await session.exec(
    "document.querySelector(arguments[0]).closest('.font-card').scrollIntoView({ block: 'center' });",
    css,
  );
  await session.waitForScript(
    `${css} görünür`,
    `const e = document.querySelector(${JSON.stringify(css)});
     return [e, e.closest('.font-card').firstElementChild].every((n) => n.getClientRects().length > 0);`,
  );
  // A card can be taller than the list's box: the element itself in view.
  await session.exec("document.querySelector(arguments[0]).scrollIntoView({ block: 'nearest' });", css);
}

// ---- fonts made for a test ----------------------------------------------------------

// A copy of `source` whose family (name IDs 1, 4, 16) is `family`. With
// `windowsOnly`, the family is in the Windows name records only, the others
// dropped: the Mac ones cannot hold letters outside their old character set.
function fontWithFamily(source, target, family, { windowsOnly = false } = {}) {
  const script = `
import sys
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1])
name = font["name"]
if sys.argv[4] == "windows":
    name.names = [r for r in name.names if r.platformID == 3]
    for nid in (1, 4, 16):
        name.setName(sys.argv[3], nid, 3, 1, 0x409)
else:
    for record in name.names:
        if record.nameID in (1, 4, 16):
            record.string = sys.argv[3]
font.save(sys.argv[2])
`;
  const records = windowsOnly ? "windows" : "all";
  execFileSync("/usr/bin/python3", ["-c", script, source, target, family, records]);
  return target;
}

function familyOf(fontPath) {
  const script = `
import sys
from fontTools.ttLib import TTFont
print(TTFont(sys.argv[1])["name"].getDebugName(1))
`;
  return execFileSync("/usr/bin/python3", ["-c", script, fontPath], { encoding: "utf8" }).trim();
}

module.exports = {
  requireEnvironment,
  commandOf,
  makeSandbox,
  launch,
  startXvfb,
  stopProcess,
  testdata,
  artifactPath,
  waitFor,
  scaled,
  TIME_FACTOR,
  sleep,
  chooseAllFontsIn,
  dragFiles,
  chooseFolder,
  cancelDialog,
  fontWithFamily,
  familyOf,
  previewAll,
  showCard,
  requestClose,
  focusDialog,
  xdotool,
  windowsNamed,
};
