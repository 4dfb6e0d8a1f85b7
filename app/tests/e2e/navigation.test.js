// The window shows only its own page: web links go to the browser, every
// other navigation is refused, and the page's policy loads nothing remote
// and runs no inline script.
"use strict";

const assert = require("node:assert/strict");
const { after, before, test } = require("node:test");
const fs = require("node:fs");
const path = require("node:path");
const h = require("./harness");

h.requireEnvironment();

let sandbox;
let app;
let pageUrl;

before(async () => {
  sandbox = h.makeSandbox();
  app = await h.launch({ sandbox });
  pageUrl = await app.session.command("GET", "/url");
});

after(async () => {
  await app?.close();
  sandbox?.remove();
});

async function stillOnPage(s) {
  // A refused navigation leaves the page (and its state) as it was.
  await h.sleep(700);
  assert.equal(await s.command("GET", "/url"), pageUrl);
  assert.equal(await s.exec("return window.__marker;"), "sayfa");
}

test("an http(s) link opens in the browser and the window stays on its page", async () => {
  const s = app.session;
  await s.exec(`
    window.__marker = 'sayfa';
    const a = document.createElement('a');
    a.id = 'web-link';
    a.href = 'https://example.org/yardım?konu=ğ';
    a.textContent = 'bağlantı';
    document.querySelector('.tagline').appendChild(a);`);
  await s.click("#web-link");
  await h.waitFor("tarayıcıya verildi", () => sandbox.opened().length > 0);
  assert.deepEqual(sandbox.opened(), ["https://example.org/yard%C4%B1m?konu=%C4%9F"]);
  await stillOnPage(s);
});

test("a link that would open a new window goes to the browser and opens no window", async () => {
  const s = app.session;
  await s.exec(`
    const a = document.createElement('a');
    a.id = 'new-window-link';
    a.href = 'http://example.org/yeni';
    a.target = '_blank';
    a.textContent = 'yeni pencere';
    document.querySelector('.tagline').appendChild(a);`);
  await s.click("#new-window-link");
  await h.waitFor("tarayıcıya verildi", () => sandbox.opened().length > 1);
  assert.equal(sandbox.opened()[1], "http://example.org/yeni");
  assert.equal((await s.command("GET", "/window/handles")).length, 1);
  await stillOnPage(s);
});

test("navigations to local files and other schemes are refused", async () => {
  const s = app.session;
  const before = sandbox.opened().length;
  for (const target of ["file:///etc/hostname", "data:text/html,<p>x</p>", "about:blank", "ftp://example.org/"]) {
    await s.exec("window.location.href = arguments[0];", target);
    await stillOnPage(s);
  }
  assert.equal(sandbox.opened().length, before, "nothing was handed to the desktop");
});

test("the page's policy blocks remote content and inline handlers", async () => {
  const s = app.session;
  const outcome = await s.execAsync(`async () => {
    const blocked = [];
    document.addEventListener('securitypolicyviolation', (e) => blocked.push(e.effectiveDirective));
    window.__inline = false;
    const probe = document.createElement('div');
    probe.innerHTML = '<img src="nonexistent.png" onerror="window.__inline = true">';
    document.body.appendChild(probe);
    const image = new Image();
    image.src = 'http://example.org/x.png';
    document.body.appendChild(image);
    let fetched = 'yes';
    try { await fetch('https://example.org/'); } catch (e) { fetched = 'no'; }
    await new Promise((r) => setTimeout(r, 500));
    return { inline: window.__inline, fetched, blocked };
  }`);
  assert.equal(outcome.value.inline, false);
  assert.equal(outcome.value.fetched, "no");
  // WebKit may name the inline handler's directive either way.
  const blocked = outcome.value.blocked;
  assert.ok(blocked.includes("script-src-attr") || blocked.includes("script-src"), blocked.join());
  assert.ok(blocked.includes("img-src"), blocked.join());
  assert.ok(blocked.includes("connect-src"), blocked.join());
});

test("the page's 'self' is its own files only: a script from a local file does not run", async () => {
  const s = app.session;
  const script = path.join(sandbox.work, "kotu.js");
  fs.writeFileSync(script, "window.__ran = true;\n");
  const outcome = await s.execAsync(
    `async (src) => new Promise((resolve) => {
       const tag = document.createElement("script");
       tag.src = src;
       tag.onload = () => resolve("yüklendi");
       tag.onerror = () => resolve("engellendi");
       document.head.appendChild(tag);
       setTimeout(() => resolve("yanıt yok"), 2000);
     })`,
    `file://${script}`,
  );
  assert.notEqual(outcome.value, "yüklendi");
  assert.equal(await s.exec("return window.__ran === true;"), false);
  // The page's own files still load: its script ran and its sheet applies.
  assert.equal(await s.exec("return document.body.dataset.ready;"), "true");
  const served = await s.execAsync(
    `async () => new Promise((resolve) => {
       const tag = document.createElement("script");
       tag.src = "ketrilo://app/../../etc/passwd";
       tag.onload = () => resolve("yüklendi");
       tag.onerror = () => resolve("engellendi");
       document.head.appendChild(tag);
       setTimeout(() => resolve("yanıt yok"), 2000);
     })`,
  );
  assert.notEqual(served.value, "yüklendi");
});
