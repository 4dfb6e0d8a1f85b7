// The WebView2 shim with the real bridge.js on top, under Node: a fake
// window.chrome.webview stands for the web view and answers as the program's
// answer_call does.
"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");
const { test } = require("node:test");

const root = path.join(__dirname, "..", "..", "..", "..");
const shim = fs.readFileSync(path.join(root, "app", "src", "desktop", "win32", "webview2_shim.js"), "utf8");
const bridge = fs.readFileSync(path.join(root, "page", "bridge.js"), "utf8");

// A window with a web view that keeps what the page posts and lets the test
// deliver the program's answers.
function makeWindow() {
  const posted = [];
  const listeners = [];
  const window = {
    chrome: {
      webview: {
        postMessage(message) {
          // WebView2 hands the program JSON text, so only plain data crosses.
          posted.push(JSON.parse(JSON.stringify(message)));
        },
        addEventListener(type, listener) {
          assert.equal(type, "message");
          listeners.push(listener);
        },
      },
    },
    dispatchEvent() {},
  };
  const context = vm.createContext({ window, CustomEvent: class {} });
  vm.runInContext(shim, context);
  vm.runInContext(bridge, context);
  const answer = (text) => {
    for (const listener of listeners) {
      listener({ data: JSON.parse(text) });
    }
  };
  return { window, posted, answer };
}

const settled = (promise) =>
  promise.then(
    (value) => ({ value }),
    (error) => ({ error }),
  );

test("each call is posted numbered and settles by its own number, in any order", async () => {
  const { window, posted, answer } = makeWindow();
  const first = settled(window.ketrilo.analyze_fonts(["C:\\Fontlar\\Şirket ığ.ttf"], null));
  const second = settled(window.ketrilo.select_fonts());
  assert.equal(posted.length, 2);
  assert.equal(posted[0].method, "analyze_fonts");
  assert.deepEqual(posted[0].args, [["C:\\Fontlar\\Şirket ığ.ttf"], null]);
  assert.equal(posted[1].method, "select_fonts");
  assert.deepEqual(posted[1].args, []);
  assert.notEqual(posted[0].id, posted[1].id);

  answer(`{"id":${posted[1].id},"ok":true,"result":["C:\\\\Fontlar\\\\Çıktı.ttf"]}`);
  answer(`{"id":${posted[0].id},"ok":false,"error":"Dosya bulunamadı: Şirket ığ.ttf"}`);
  const [a, b] = await Promise.all([first, second]);
  // The page's realm has its own Error.
  assert.equal(Object.prototype.toString.call(a.error), "[object Error]");
  assert.equal(a.error.message, "Dosya bulunamadı: Şirket ığ.ttf");
  assert.deepEqual(b.value, ["C:\\Fontlar\\Çıktı.ttf"]);
});

test("results of every JSON kind reach the page as they were sent", async () => {
  const { window, posted, answer } = makeWindow();
  const results = [null, true, 0, "ığ", [], { success: true, items: [{ ad: "Ç" }] }];
  const calls = results.map(() => window.ketrilo.ping());
  results.forEach((result, i) => answer(JSON.stringify({ id: posted[i].id, ok: true, result })));
  assert.deepEqual(await Promise.all(calls), results);
});

test("answers to no pending call change nothing, and a call settles only once", async () => {
  const { window, posted, answer } = makeWindow();
  const call = settled(window.ketrilo.ping());
  answer(`{"id":null,"ok":false,"error":"Geçersiz köprü çağrısı: çağrı numarası yok."}`);
  answer(`{"id":9999,"ok":true,"result":1}`);
  answer(`"yalnızca metin"`);
  answer(`{"id":${posted[0].id},"ok":true,"result":"ilk"}`);
  answer(`{"id":${posted[0].id},"ok":false,"error":"ikinci"}`);
  assert.deepEqual(await call, { value: "ilk" });
  // A failure without a text still rejects with a Turkish Error.
  const bare = settled(window.ketrilo.ping());
  answer(`{"id":${posted[1].id},"ok":false}`);
  assert.equal((await bare).error.message, "Beklenmeyen bir hata oluştu.");
});

test("a post the web view refuses rejects the call", async () => {
  const { window } = makeWindow();
  window.chrome.webview.postMessage = () => {
    throw new Error("kapalı");
  };
  const call = await settled(window.ketrilo.ping());
  assert.equal(call.error.message, "kapalı");
});
