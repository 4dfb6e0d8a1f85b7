// The page: picks fonts, shows their analysis and preview, converts them and
// shows each font's result. It talks to the program only through
// window.ketrilo (bridge.js). Every text that comes from a font or a file
// name is put into the document as text, never as markup.
(() => {
  "use strict";
  const L = window.KetriloLogic;
  const $ = (id) => document.getElementById(id);
  const PLACEHOLDER_FAMILY = '"Ketrilo Yer Tutucu"';

  const state = {
    fonts: [], // {id, path, analysis, card, preview, result}
    outputFolder: null,
    busy: false,
    nextId: 1,
    previewQueue: [],
    previewRunning: false,
    previewCount: 0, // each preview's faces get names of their own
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

  function setBusy(busy, status) {
    state.busy = busy;
    $("drop-status").textContent = status || "";
    refreshControls();
  }

  function refreshControls() {
    const idle = !state.busy;
    $("pick-fonts").disabled = !idle;
    $("choose-output").disabled = !idle;
    $("reset-output").disabled = !idle;
    $("clear-fonts").disabled = !idle;
    $("convert").disabled = !idle || state.fonts.length === 0;
    for (const font of state.fonts) {
      font.removeButton.disabled = !idle;
    }
    $("fonts-section").hidden = state.fonts.length === 0;
    $("drop-zone").classList.toggle("compact", state.fonts.length > 0);
    $("font-count").textContent = state.fonts.length ? `(${state.fonts.length})` : "";
  }

  // ---- font cards --------------------------------------------------------

  function countPill(kind, label, value) {
    return el("span", `pill pill-${kind}`, null, [
      el("span", "pill-label", label),
      el("span", "pill-value", value),
    ]);
  }

  function countsRow(analysis) {
    const counts = L.countsOf(analysis);
    const row = el("div", "counts", null, [
      countPill("present", "Var", counts.present),
      countPill("will_create", "Eklenecek", counts.will_create),
      countPill("missing_deps", "Eklenemez", counts.missing_deps),
    ]);
    if (counts.unsupported > 0) {
      row.appendChild(countPill("unsupported", "Desteklenmiyor", counts.unsupported));
    }
    row.appendChild(el("span", "mapped", `${analysis.glyph_count} karakter eşlenmiş`));
    return row;
  }

  function letterTable(chars) {
    const head = el("thead", null, null, [
      el("tr", null, null, [
        el("th", "col-letter", "Harf"),
        el("th", "col-status", "Durum"),
        el("th", "col-glyph", "Glif"),
        el("th", "col-detail", "Açıklama"),
      ]),
    ]);
    const body = el("tbody");
    for (const entry of chars) {
      const row = el("tr", `letter status-${entry.status}`, null, [
        el("td", "col-letter", entry.char),
        el("td", "col-status", null, [el("span", "status-dot"), el("span", null, L.statusLabel(entry.status))]),
        el("td", "col-glyph", entry.glyph_name),
        el("td", "col-detail", entry.detail),
      ]);
      row.dataset.cp = String(entry.cp);
      body.appendChild(row);
    }
    return el("table", "letter-table", null, [head, body]);
  }

  function fontCard(font) {
    const a = font.analysis;
    font.removeButton = el("button", "icon-button remove", "×");
    font.removeButton.type = "button";
    font.removeButton.title = "Listeden çıkar";
    font.removeButton.setAttribute("aria-label", "Listeden çıkar");
    font.removeButton.addEventListener("click", () => removeFont(font));

    const title = el("div", "card-title", null, [
      el("h3", "family", a.family || L.fileName(font.path)),
      el("p", "file", L.fileName(font.path)),
    ]);
    title.lastChild.title = font.path;
    const head = el("header", "card-head", null, [
      title,
      el("span", `badge format${a.format ? "" : " format-none"}`, a.format || "Açılamadı"),
      font.removeButton,
    ]);

    const body = el("div", "card-body", null, [countsRow(a)]);
    if (a.message) {
      body.appendChild(el("p", a.can_convert ? "message" : "message message-warn", a.message));
    }
    font.preview = el("section", "preview", null, [
      el("h4", null, "Önizleme"),
      el("p", "note", "Önizleme hazırlanıyor…"),
    ]);
    body.appendChild(font.preview);
    if (Array.isArray(a.chars) && a.chars.length > 0) {
      body.appendChild(letterTable(a.chars));
    }

    // The result of a conversion comes first: after converting, it is what
    // the user looks for.
    font.result = el("section", "result");
    font.result.hidden = true;

    const card = el("article", "font-card", null, [head, font.result, body]);
    card.dataset.path = font.path;
    return card;
  }

  function removeFont(font) {
    state.fonts = state.fonts.filter((f) => f !== font);
    font.card.remove();
    refreshControls();
  }

  async function addFonts(paths) {
    const fresh = L.newPaths(
      state.fonts.map((f) => f.path),
      paths,
    );
    if (fresh.length === 0 || state.busy) {
      return;
    }
    hideAlert();
    setBusy(true, fresh.length === 1 ? "Font inceleniyor…" : `${fresh.length} font inceleniyor…`);
    try {
      const answer = await call("analyze_fonts", fresh, placement());
      const added = [];
      answer.items.forEach((analysis, index) => {
        const font = { id: state.nextId++, path: fresh[index], analysis };
        font.card = fontCard(font);
        $("font-list").appendChild(font.card);
        state.fonts.push(font);
        added.push(font);
      });
      queuePreviews(added);
    } catch (_error) {
      // Shown by call().
    } finally {
      setBusy(false);
    }
  }

  async function pickFonts() {
    try {
      const paths = await call("select_fonts");
      await addFonts(paths);
    } catch (_error) {
      // Shown by call().
    }
  }

  function clearFonts() {
    for (const font of state.fonts) {
      font.card.remove();
    }
    state.fonts = [];
    state.previewQueue = [];
    $("batch-summary").hidden = true;
    $("progress-block").hidden = true;
    refreshControls();
  }

  // ---- preview -----------------------------------------------------------

  function queuePreviews(fonts) {
    for (const font of fonts) {
      if (!state.previewQueue.includes(font)) {
        state.previewQueue.push(font);
      }
    }
    if (!state.previewRunning) {
      runPreviews();
    }
  }

  function placement() {
    return L.placementOf($("font-placement").checked);
  }

  // The cards tell what a conversion with the current placement builds, and
  // with which marks: each font is analysed again when it changes. A card's
  // earlier conversion result stays.
  async function placementChanged() {
    const fonts = state.fonts.slice();
    for (const font of fonts) {
      delete font.preview.dataset.changed; // made again below
    }
    if (fonts.length > 0) {
      try {
        const answer = await call(
          "analyze_fonts",
          fonts.map((f) => f.path),
          placement(),
        );
        answer.items.forEach((analysis, index) => {
          const font = fonts[index];
          if (!state.fonts.includes(font)) {
            return;
          }
          const result = font.result;
          font.analysis = analysis;
          const card = fontCard(font);
          font.result.replaceWith(result);
          font.result = result;
          font.card.replaceWith(card);
          font.card = card;
        });
        refreshControls();
      } catch (_error) {
        // Shown by call().
      }
    }
    refreshPreviews();
  }

  // The preview shows what a conversion with the current options would add.
  function refreshPreviews() {
    for (const font of state.fonts) {
      font.preview.replaceChildren(
        el("h4", null, "Önizleme"),
        el("p", "note", "Önizleme hazırlanıyor…"),
      );
      delete font.preview.dataset.changed;
    }
    queuePreviews(state.fonts);
  }

  async function runPreviews() {
    state.previewRunning = true;
    while (state.previewQueue.length > 0) {
      const font = state.previewQueue.shift();
      if (state.fonts.includes(font)) {
        await showPreview(font);
      }
    }
    state.previewRunning = false;
  }

  async function loadFace(family, uri) {
    const face = new FontFace(family, `url(${uri})`);
    await face.load();
    document.fonts.add(face);
    return face;
  }

  function sampleRow(label, sample, family) {
    const text = el("span", "sample", sample);
    // A letter the font lacks shows as an empty box, not in another font.
    text.style.fontFamily = `"${family}", ${PLACEHOLDER_FAMILY}`;
    return el("div", "sample-row", null, [el("span", "sample-label", label), text]);
  }

  async function showPreview(font) {
    const box = font.preview;
    let result;
    try {
      result = await window.ketrilo.make_preview(font.path, placement());
    } catch (error) {
      result = { success: false, error: errorText(error) };
    }
    box.replaceChildren(el("h4", null, "Önizleme"));
    if (!result.success) {
      box.appendChild(el("p", "note note-warn", result.error));
      return;
    }
    const serial = ++state.previewCount;
    const before = `ketrilo-onizleme-${font.id}-${serial}-once`;
    const after = `ketrilo-onizleme-${font.id}-${serial}-sonra`;
    try {
      const faces = [await loadFace(before, result.before_uri)];
      if (result.changed) {
        faces.push(await loadFace(after, result.after_uri));
      }
      // An earlier preview of this font (other options) is not shown again.
      for (const face of font.faces || []) {
        document.fonts.delete(face);
      }
      font.faces = faces;
    } catch (_error) {
      box.appendChild(el("p", "note note-warn", "Bu dosya önizlemede gösterilemiyor."));
      box.appendChild(el("p", "note", result.note));
      return;
    }
    box.appendChild(sampleRow("Önce", result.sample, before));
    box.appendChild(sampleRow("Sonra", result.sample, result.changed ? after : before));
    box.appendChild(el("p", result.changed ? "note" : "note note-muted", result.note));
    box.dataset.changed = String(result.changed);
  }

  // ---- output folder and options -----------------------------------------

  function showOutputFolder() {
    const folder = state.outputFolder;
    $("output-folder").textContent = folder || "Her font kendi klasörüne yazılır.";
    $("output-folder").classList.toggle("chosen", Boolean(folder));
    $("reset-output").hidden = !folder;
  }

  async function chooseOutputFolder() {
    try {
      const folder = await call("select_output_folder");
      if (folder) {
        state.outputFolder = folder;
        showOutputFolder();
      }
    } catch (_error) {
      // Shown by call().
    }
  }

  function resetOutputFolder() {
    state.outputFolder = null;
    showOutputFolder();
  }

  // ---- conversion --------------------------------------------------------

  function letterList(className, title, entries, describe) {
    if (!entries || entries.length === 0) {
      return null;
    }
    const list = el("ul", "change-list");
    for (const entry of entries) {
      list.appendChild(el("li", null, null, [el("span", "change-char", entry.char), el("span", "change-text", describe(entry))]));
    }
    return el("div", `changes ${className}`, null, [el("h5", null, title), list]);
  }

  async function openFolderOf(path) {
    try {
      const opened = await call("open_path", path);
      if (!opened) {
        showAlert(`Dosya ya da klasör bulunamadı: ${path}`);
      }
    } catch (_error) {
      // Shown by call().
    }
  }

  function showResult(font, result) {
    const kind = L.resultKind(result);
    const box = font.result;
    box.className = `result result-${kind}`;
    box.dataset.kind = kind;
    box.replaceChildren(el("h4", "result-title", L.resultTitle(kind)));
    box.appendChild(el("p", "result-message", kind === "created" ? result.message : result.error));
    if (kind === "created") {
      box.appendChild(
        el("div", "output", null, [
          el("span", "output-label", "Yeni dosya"),
          el("code", "output-path", result.output),
          button("Klasörü aç", "small open-folder", () => openFolderOf(result.output)),
        ]),
      );
    }
    const created = letterList("created", "Eklenen harfler", result.created, (e) => `${e.glyph} · ${e.how}`);
    const failed = letterList("failed", "Eklenemeyen harfler", result.failed, (e) => e.reason);
    for (const part of [created, failed]) {
      if (part) {
        box.appendChild(part);
      }
    }
    if (Array.isArray(result.skipped) && result.skipped.length > 0) {
      const letters = result.skipped.map((e) => e.char).join(" ");
      box.appendChild(el("p", "skipped", `Zaten var, atlandı: ${letters}`));
    }
    box.hidden = false;
  }

  function showProgress(done, total, current) {
    const progress = $("progress");
    progress.max = Math.max(total, 1);
    progress.value = done;
    const suffix = current ? ` · ${current} dönüştürülüyor…` : "";
    $("progress-text").textContent = L.progressText(done, total) + suffix;
  }

  async function convertAll() {
    const fonts = state.fonts.slice();
    if (fonts.length === 0 || state.busy) {
      return;
    }
    hideAlert();
    const onlyMissing = $("only-missing").checked;
    const rename = $("rename").checked;
    const chosenPlacement = placement();
    const byPath = new Map(fonts.map((f) => [f.path, f]));
    for (const font of fonts) {
      font.result.hidden = true;
    }
    setBusy(true);
    $("batch-summary").hidden = true;
    $("progress-block").hidden = false;

    let done = 0;
    let converted = 0;
    for (const group of L.batchGroups(fonts.map((f) => f.path))) {
      showProgress(done, fonts.length, L.fileName(group[0]));
      let results;
      try {
        const batch = await window.ketrilo.convert_fonts(
          group,
          state.outputFolder,
          onlyMissing,
          rename,
          chosenPlacement,
        );
        results = batch.results;
      } catch (error) {
        results = group.map((path) => ({ path, success: false, error: errorText(error) }));
      }
      group.forEach((path, index) => {
        const result = results[index] || { success: false, error: "Sonuç alınamadı." };
        if (result.success === true) {
          converted += 1;
        }
        showResult(byPath.get(path), result);
      });
      done += group.length;
      showProgress(done, fonts.length);
    }
    const summary = $("batch-summary");
    summary.textContent = L.batchMessage(converted, fonts.length);
    summary.className = converted > 0 ? "batch-summary ok" : "batch-summary none";
    summary.hidden = false;
    setBusy(false);
  }

  // ---- drag and drop -----------------------------------------------------

  // The program hands dropped files over as paths ("ketrilo:files-dropped");
  // the page only shows where to drop and keeps the browser from opening
  // what was dropped.
  function setupDropTarget() {
    let depth = 0;
    const zone = $("drop-zone");
    window.addEventListener("dragenter", (event) => {
      event.preventDefault();
      depth += 1;
      zone.classList.add("dragging");
    });
    window.addEventListener("dragover", (event) => {
      event.preventDefault();
    });
    window.addEventListener("dragleave", () => {
      depth = Math.max(0, depth - 1);
      if (depth === 0) {
        zone.classList.remove("dragging");
      }
    });
    window.addEventListener("drop", (event) => {
      event.preventDefault();
      depth = 0;
      zone.classList.remove("dragging");
    });
    window.addEventListener("ketrilo:files-dropped", (event) => {
      depth = 0;
      zone.classList.remove("dragging");
      addFonts(event.detail);
    });
  }

  function start() {
    if (!window.ketrilo) {
      showAlert("Bu sayfa yalnızca Ketrilo penceresinde çalışır.");
      return;
    }
    $("pick-fonts").addEventListener("click", pickFonts);
    $("clear-fonts").addEventListener("click", clearFonts);
    $("choose-output").addEventListener("click", chooseOutputFolder);
    $("reset-output").addEventListener("click", resetOutputFolder);
    $("convert").addEventListener("click", convertAll);
    $("alert-close").addEventListener("click", hideAlert);
    $("font-placement").addEventListener("change", placementChanged);
    setupDropTarget();
    showOutputFolder();
    refreshControls();
    document.body.dataset.ready = "true";
  }

  start();
})();
