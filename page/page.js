// The page's common ground, loaded before its other scripts: the state of
// the page, the small DOM helpers and the bridge call that shows errors.
// Each concern's script (keeping.js, installing.js, app.js) adds its
// functions to window.KetriloPage, where the others find them when called.
(() => {
  "use strict";
  const L = window.KetriloLogic;
  const $ = (id) => document.getElementById(id);

  const state = {
    fonts: [], // {id, path, analysis, card, preview, result}
    outputFolder: null,
    busy: false,
    jobStatus: "", // what the running job says under the drop zone
    dropsSearching: 0, // drops whose folders the program still searches
    nextId: 1,
    previewCount: 0, // each preview's faces get names of their own
    previewRound: 1, // raised when the options change: older previews are stale
    previewsRunning: 0,
    converting: false,
    waiting: [], // dropped paths that came while the page was busy
    observer: null,
    nearObserver: null,
    cleared: null, // the list "Listeyi temizle" took away, while it can be undone
    restoring: false, // what the window kept is being shown again
    installing: false, // "install all" runs
    keepQueued: false,
  };

  // ---- small DOM helpers -------------------------------------------------

  // An element with a class, a text (as text) and children.
  function el(tag, className, text, children) {
    const node = document.createElement(tag);
    if (className) {
      node.className = className;
    }
    if (text !== undefined && text !== null) {
      node.textContent = String(text);
    }
    for (const child of children || []) {
      if (child) {
        node.appendChild(child);
      }
    }
    return node;
  }

  function button(label, className, onClick) {
    const node = el("button", `button ${className || ""}`.trim(), label);
    node.type = "button";
    node.addEventListener("click", onClick);
    return node;
  }

  // The engine's own texts (glyph names, its wording) are tooltips only
  // while "Teknik ayrıntıları göster" is ticked; the page's words are shown
  // either way.
  function technicalTitle(node, text) {
    node.dataset.technical = text;
    node.title = $("show-details").checked ? text : "";
  }

  function showTechnicalTitles() {
    const shown = $("show-details").checked;
    for (const node of document.querySelectorAll("[data-technical]")) {
      node.title = shown ? node.dataset.technical : "";
    }
  }

  function errorText(error) {
    if (error && typeof error.message === "string" && error.message !== "") {
      return error.message;
    }
    return String(error);
  }

  // ---- messages to the user ----------------------------------------------

  function showAlert(message) {
    $("alert-text").textContent = message;
    $("alert").hidden = false;
  }

  function hideAlert() {
    $("alert").hidden = true;
    $("alert-text").textContent = "";
  }

  // A bridge call; an error the program did not turn into a result is shown
  // to the user and passed on.
  async function call(method, ...args) {
    try {
      return await window.ketrilo[method](...args);
    } catch (error) {
      showAlert(`İşlem tamamlanamadı: ${errorText(error)}`);
      throw error;
    }
  }

  window.KetriloPage = {
    L,
    $,
    state,
    el,
    button,
    technicalTitle,
    showTechnicalTitles,
    errorText,
    showAlert,
    hideAlert,
    call,
  };
})();
