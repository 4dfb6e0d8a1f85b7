// The bridge between the page and the program. The window injects this file
// before the page's own scripts run:
//   window.ketrilo.<method>(...args) posts {method, args} to the program and
//   returns a Promise of the method's JSON result; an error the method does
//   not catch rejects it with an Error carrying the (Turkish) message.
//   window.ketriloShell receives what the program hands to the page on its
//   own initiative (fonts dropped onto the window, how many drops are still
//   being searched), as DOM events.
(() => {
  "use strict";
  const channel = () => window.webkit.messageHandlers.ketrilo;

  const bridge = new Proxy(Object.create(null), {
    get(_target, name) {
      // Not a thenable, and no methods for symbols (console inspection).
      if (typeof name !== "string" || name === "then") {
        return undefined;
      }
      return (...args) => channel().postMessage({ method: name, args });
    },
  });

  const shell = Object.freeze({
    filesDropped(paths, report) {
      window.dispatchEvent(new CustomEvent("ketrilo:files-dropped", { detail: paths }));
      window.dispatchEvent(new CustomEvent("ketrilo:drop-report", { detail: report || {} }));
    },
    dropsSearching(count) {
      window.dispatchEvent(new CustomEvent("ketrilo:drops-searching", { detail: count }));
    },
  });

  Object.defineProperty(window, "ketrilo", { value: bridge });
  Object.defineProperty(window, "ketriloShell", { value: shell });
})();
