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
  const withObjects = [];
  const pageListeners = {};
  const window = {
    chrome: {
      webview: {
        postMessage(message) {
          // WebView2 hands the program JSON text, so only plain data crosses.
          posted.push(JSON.parse(JSON.stringify(message)));
        },
        postMessageWithAdditionalObjects(message, objects) {
          withObjects.push({ message: JSON.parse(JSON.stringify(message)), objects });
        },
        addEventListener(type, listener) {
          assert.equal(type, "message");
          listeners.push(listener);
        },
      },
    },
    addEventListener(type, listener, capture) {
      (pageListeners[type] ||= []).push({ listener, capture });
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
  return { window, posted, answer, withObjects, pageListeners };
}

// A drag event of the page, with the files it carries.
function dragEvent(files) {
  const event = {
    dataTransfer: files === undefined ? null : { files, types: ["Files"] },
    prevented: false,
    preventDefault() {
      event.prevented = true;
    },
  };
  return event;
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

test("files dropped on the page go to the program with the files themselves, and open nothing", () => {
  const { posted, withObjects, pageListeners } = makeWindow();
  // Before the page's own listeners, so that a page still loading cannot miss one.
  assert.ok(pageListeners.drop.every(({ capture }) => capture === true));
  const files = [{ name: "Şirket ığ.ttf" }, { name: "Çizgi Ö.otf" }];
  const over = dragEvent(files);
  pageListeners.dragover.forEach(({ listener }) => listener(over));
  assert.equal(over.prevented, true);
  const drop = dragEvent(files);
  pageListeners.drop.forEach(({ listener }) => listener(drop));
  assert.equal(drop.prevented, true);
  assert.equal(withObjects.length, 1);
  assert.deepEqual(withObjects[0].message, { dropped: 2 });
  // The very File objects (in a list of the page's realm).
  assert.equal(withObjects[0].objects.length, files.length);
  files.forEach((file, i) => assert.equal(withObjects[0].objects[i], file));
  // Neither a drop of no files nor one without a transfer is posted, nor is any a call.
  for (const empty of [dragEvent([]), dragEvent(undefined)]) {
    pageListeners.drop.forEach(({ listener }) => listener(empty));
    assert.equal(empty.prevented, true);
  }
  assert.equal(withObjects.length, 1);
  assert.equal(posted.length, 0);
});
