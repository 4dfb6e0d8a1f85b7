// Runs before bridge.js in a web view whose posted messages get no reply
// (WebView2's window.chrome.webview), and hands the program dropped files. It gives bridge.js the same
// window.webkit.messageHandlers.ketrilo.postMessage it has under WebKit: a
// call that returns a Promise. Each call goes out numbered, {id, method,
// args}; the program answers {id, ok: true, result} or {id, ok: false,
// error} and the Promise of that number settles.
(() => {
  "use strict";
  const view = window.chrome && window.chrome.webview;
  if (!view) {
    return;
  }
  const pending = new Map();
  let next = 1;

  view.addEventListener("message", (event) => {
    const answer = event.data;
    // An answer to no call of ours (or to one settled already) changes nothing.
    if (!answer || typeof answer !== "object" || !pending.has(answer.id)) {
      return;
    }
    const { resolve, reject } = pending.get(answer.id);
    pending.delete(answer.id);
    if (answer.ok === true) {
      resolve(answer.result);
    } else {
      reject(new Error(typeof answer.error === "string" ? answer.error : "Beklenmeyen bir hata oluştu."));
    }
  });

  const ketrilo = Object.freeze({
    postMessage(message) {
      const id = next++;
      return new Promise((resolve, reject) => {
        pending.set(id, { resolve, reject });
        try {
          view.postMessage({ id, method: message.method, args: message.args });
        } catch (error) {
          pending.delete(id);
          reject(error);
        }
      });
    },
  });

  // Files dropped on the page go to the program as themselves: their File
  // objects carry the paths the program reads, which the page never sees.
  // The view opens nothing that is dropped.
  window.addEventListener(
    "dragover",
    (event) => {
      event.preventDefault();
    },
    true,
  );
  window.addEventListener(
    "drop",
    (event) => {
      event.preventDefault();
      const files = event.dataTransfer ? Array.from(event.dataTransfer.files || []) : [];
      if (files.length > 0 && typeof view.postMessageWithAdditionalObjects === "function") {
        view.postMessageWithAdditionalObjects({ dropped: files.length }, files);
      }
    },
    true,
  );

  Object.defineProperty(window, "webkit", {
    value: Object.freeze({ messageHandlers: Object.freeze({ ketrilo }) }),
  });
})();
