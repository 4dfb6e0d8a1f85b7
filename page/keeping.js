// What the window keeps for the page: an account of what the page shows,
// handed over after each change and shown again by a page loaded anew.
(() => {
  "use strict";
  const P = window.KetriloPage;
  const { L, $, state } = P;

  // ---- what the window keeps ---------------------------------------------
  // The window keeps an account of what the page shows, handed over after
  // each change (at most once a turn); a page loaded again after its
  // process ended shows it again.

  function snapshot() {
    const checks = {};
    for (const box of document.querySelectorAll(".sidebar input[type=checkbox]")) {
      checks[box.id] = box.checked;
    }
    const summary = $("batch-summary");
    return L.pageSnapshot({
      fonts: state.fonts.map((font) => ({ path: font.path, result: font.lastResult })),
      checks,
      sample: $("sample-text").value,
      outputFolder: state.outputFolder,
      summary: summary.hidden ? null : { text: summary.textContent, tone: summary.dataset.tone || "" },
    });
  }

  function keepState() {
    if (state.restoring || state.keepQueued) {
      return;
    }
    state.keepQueued = true;
    setTimeout(() => {
      state.keepQueued = false;
      window.ketrilo.keep_page_state(snapshot()).catch(() => {});
    }, 0);
  }

  function showSummary(text, tone) {
    const summary = $("batch-summary");
    summary.textContent = text;
    summary.className = `batch-summary ${tone}`;
    summary.dataset.tone = tone;
    summary.hidden = false;
  }

  // Shows again what the window kept, if it kept anything: the options
  // first, as the cards are made with them, then the cards, their results
  // and the summary.
  async function restore() {
    let saved = null;
    try {
      saved = L.restoredState(await window.ketrilo.page_state());
    } catch (_error) {
      saved = null;
    }
    if (!saved) {
      return;
    }
    state.restoring = true;
    try {
      for (const [id, checked] of Object.entries(saved.checks)) {
        const box = $(id);
        if (box && box.type === "checkbox") {
          box.checked = checked;
        }
      }
      state.outputFolder = saved.outputFolder;
      P.showOutputFolder();
      $("sample-text").value = saved.sample;
      await P.addFonts(saved.fonts.map((font) => font.path));
      const byPath = new Map(state.fonts.map((font) => [font.path, font]));
      for (const { path, result } of saved.fonts) {
        if (result && byPath.has(path)) {
          P.showResult(byPath.get(path), result);
        }
      }
      if (saved.summary) {
        showSummary(saved.summary.text, saved.summary.tone);
      }
      document.body.dataset.restored = "true";
    } finally {
      state.restoring = false;
    }
    keepState();
  }

  Object.assign(P, { keepState, showSummary, restore });
})();
