// Installing converted fonts: "Yükle" on a card, "Tümünü yükle" after a
// batch; the program copies the font into the user's fonts folder.
(() => {
  "use strict";
  const P = window.KetriloPage;
  const { L, $, state, call, showAlert } = P;

  // ---- installing ----------------------------------------------------------
  // A converted font is installed for the user (the program copies it into
  // the user's fonts folder); the card then says "Yüklendi".

  function showInstalled(font) {
    const button = font.installButton;
    if (!button) {
      return;
    }
    const done = L.installed(font.lastResult);
    button.textContent = done ? "Yüklendi" : "Yükle";
    button.disabled = done || state.installing;
    button.classList.toggle("installed", done);
    button.title = done ? font.lastResult.installed : "Fontu bu kullanıcı için yükler";
  }

  function refreshInstallAll() {
    const written = state.fonts.filter((font) => L.installable(font.lastResult));
    const waiting = written.filter((font) => !L.installed(font.lastResult));
    const all = $("install-all");
    all.hidden = written.length === 0;
    all.textContent = L.installAllText(waiting.length);
    all.disabled = waiting.length === 0 || state.installing || state.busy;
  }

  async function installFont(font) {
    const result = font.lastResult;
    if (!L.installable(result) || L.installed(result)) {
      return;
    }
    font.installButton.disabled = true;
    font.installButton.textContent = "Yükleniyor…";
    let answer = null;
    try {
      answer = await call("install_font", result.output);
    } catch (_error) {
      answer = null; // shown by call()
    }
    if (answer && answer.success) {
      result.installed = answer.installed;
    } else if (answer) {
      showAlert(`Font yüklenemedi: ${answer.error}`);
    }
    showInstalled(font);
    refreshInstallAll();
    P.keepState();
  }

  async function installAll() {
    state.installing = true;
    refreshInstallAll();
    try {
      for (const font of state.fonts.filter((f) => L.installable(f.lastResult) && !L.installed(f.lastResult))) {
        await installFont(font);
      }
    } finally {
      state.installing = false;
      for (const font of state.fonts) {
        showInstalled(font);
      }
      refreshInstallAll();
    }
  }

  Object.assign(P, { showInstalled, refreshInstallAll, installFont, installAll });
})();
