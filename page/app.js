// The page: picks fonts, shows their analysis and preview, converts them and
// shows each font's result. It talks to the program only through
// window.ketrilo (bridge.js). Every text that comes from a font or a file
// name is put into the document as text, never as markup.
(() => {
  "use strict";
  const P = window.KetriloPage;
  const { L, $, state, el, button, technicalTitle, showTechnicalTitles, errorText, showAlert, hideAlert, call } = P;
  const { keepState, showSummary, restore, showInstalled, refreshInstallAll, installFont, installAll } = P;
  const PLACEHOLDER_FAMILY = '"Ketrilo Yer Tutucu"';
  const CARDS_AT_ONCE = 20;

  function setBusy(busy, status) {
    state.busy = busy;
    state.jobStatus = status || "";
    showDropStatus();
    refreshControls();
    if (!busy) {
      setTimeout(addWaiting, 0);
    }
  }

  function showDropStatus() {
    $("drop-status").textContent = L.dropStatusText(state.jobStatus, state.dropsSearching);
  }

  function refreshControls() {
    const idle = !state.busy;
    $("pick-fonts").disabled = !idle;
    $("choose-output").disabled = !idle;
    $("reset-output").disabled = !idle;
    $("clear-fonts").disabled = !idle;
    // What the cards promise must not change under a running job.
    $("derive-marks").disabled = !idle;
    $("convert").disabled = !idle || state.fonts.length === 0;
    for (const font of state.fonts) {
      font.removeButton.disabled = !idle;
    }
    $("fonts-section").hidden = state.fonts.length === 0;
    $("drop-zone").classList.toggle("compact", state.fonts.length > 0);
    $("font-count").textContent = state.fonts.length ? `(${state.fonts.length})` : "";
    refreshInstallAll();
    keepState();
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
    const circumflexed = L.circumflexCountsOf(analysis);
    if (circumflexed) {
      const group = el("span", "counts-circumflex", null, [
        el("span", "counts-title", "Şapkalı harfler"),
        countPill("present", "Var", circumflexed.present),
        countPill("will_create", "Eklenecek", circumflexed.will_create),
        countPill("missing_deps", "Eklenemez", circumflexed.missing_deps),
      ]);
      group.title = "Â â Î î Û û, on iki harften ayrı sayılır";
      row.appendChild(group);
    }
    const mapped = el("span", "mapped", `${analysis.glyph_count} harf ve simge`);
    mapped.title = "Fontun karakter eşleminde kayıtlı kod noktası sayısı";
    row.appendChild(mapped);
    return row;
  }

  // The letters in words; the engine's glyph name and detail are the row's
  // tooltip, for those who look for them.
  function letterTable(chars, rowClass = "letter") {
    const head = el("thead", null, null, [
      el("tr", null, null, [
        el("th", "col-letter", "Harf"),
        el("th", "col-status", "Durum"),
        el("th", "col-detail", "Açıklama"),
      ]),
    ]);
    const body = el("tbody");
    for (const entry of chars) {
      const row = el("tr", `${rowClass} status-${entry.status}`, null, [
        el("td", "col-letter", entry.char),
        el("td", "col-status", null, [el("span", "status-dot"), el("span", null, L.statusLabel(entry.status))]),
        el("td", "col-detail", L.statusSentence(entry)),
      ]);
      technicalTitle(row, `${entry.glyph_name} · ${entry.detail}${entry.layout || ""}`);
      row.dataset.cp = String(entry.cp);
      row.dataset.glyph = String(entry.glyph_name);
      row.dataset.detail = String(entry.detail);
      body.appendChild(row);
    }
    return el("table", "letter-table", null, [head, body]);
  }

  // A collection's faces, a row each: its family and style and its counts.
  function faceRows(faces) {
    const list = el("ul", "faces");
    for (const face of faces) {
      const counts = L.countsOf(face);
      const name = `${face.family || ""} ${face.style || ""}`.trim();
      const row = el("li", `face${face.can_convert ? "" : " face-done"}`, null, [
        el("span", "face-index", `#${face.face}`),
        el("span", "face-name", null, [el("bdi", null, name)]),
        el(
          "span",
          "face-counts",
          `Var ${counts.present} · Eklenecek ${counts.will_create} · Eklenemez ${counts.missing_deps}`,
        ),
      ]);
      row.title = name;
      list.appendChild(row);
    }
    return list;
  }

  const CONTAINER_LABELS = { woff: "WOFF", woff2: "WOFF2", collection: "Koleksiyon" };

  function fontCard(font) {
    const a = font.analysis;
    font.removeButton = el("button", "icon-button remove", "×");
    font.removeButton.type = "button";
    font.removeButton.title = "Listeden çıkar";
    font.removeButton.setAttribute("aria-label", "Listeden çıkar");
    font.removeButton.addEventListener("click", () => removeFont(font));

    // Names come from the font and the file system: each is isolated from
    // the text around it (a right-to-left override stays inside) and cut to
    // fit, the whole of it in the tooltip.
    const family = a.family || L.fileName(font.path);
    const title = el("div", "card-title", null, [
      el("h3", "family", null, [el("bdi", null, family)]),
      el("p", "file", null, [el("bdi", null, L.fileName(font.path))]),
    ]);
    title.firstChild.title = family;
    title.lastChild.title = font.path;
    const head = el("header", "card-head", null, [
      title,
      el(
        "span",
        `badge format${a.format ? "" : " format-none"}`,
        [a.format || "Açılamadı", CONTAINER_LABELS[a.container]].filter(Boolean).join(" · "),
      ),
      font.removeButton,
    ]);

    const body = el("div", "card-body", null, [countsRow(a)]);
    if (Array.isArray(a.faces)) {
      body.appendChild(faceRows(a.faces));
    }
    if (a.message) {
      // A font that has every letter is told so calmly, not as a warning.
      const calm = a.can_convert || L.isComplete(a);
      const message = el("p", calm ? "message" : "message message-warn", L.peopleText(a.message));
      technicalTitle(message, a.message);
      body.appendChild(message);
      font.message = message;
    }
    // The font's own substitutions that break Turkish text, which a conversion mends.
    for (const fault of a.shaping || []) {
      body.appendChild(el("p", "message message-warn", fault));
    }
    font.preview = el("section", "preview", null, [
      el("h4", null, "Önizleme"),
      el("p", "note", "Önizleme hazırlanıyor…"),
    ]);
    body.appendChild(font.preview);
    // The letter table is built when the card first comes into view: with
    // hundreds of cards most of them are never looked at.
    font.body = body;

    // The result of a conversion comes first: after converting, it is what
    // the user looks for.
    font.result = el("section", "result");
    font.result.hidden = true;
    font.lastResult = null;

    const card = el("article", "font-card", null, [head, font.result, body]);
    card.dataset.path = font.path;
    return card;
  }

  function analyzingText(count) {
    return count === 1 ? "Font inceleniyor…" : `${count} font inceleniyor…`;
  }

  // The cards say what a conversion with the current options builds: when
  // the options change what can be built, each font is analysed again and
  // its card made anew, then its preview.
  async function analyzeAgain() {
    if (state.fonts.length === 0) {
      return;
    }
    const fonts = [...state.fonts];
    setBusy(true, analyzingText(fonts.length));
    try {
      for (let start = 0; start < fonts.length; start += CARDS_AT_ONCE) {
        const group = fonts.slice(start, start + CARDS_AT_ONCE);
        const answer = await call(
          "analyze_fonts",
          group.map((f) => f.path),
          engineOptions(),
        );
        answer.items.forEach((analysis, index) => {
          const font = group[index];
          if (!state.fonts.includes(font)) {
            return;
          }
          font.analysis = analysis;
          unwatch(font);
          releaseFaces(font);
          const card = fontCard(font);
          font.card.replaceWith(card);
          font.card = card;
          font.filled = false;
          watchPreview(font);
        });
      }
    } catch (_error) {
      // Shown by call().
    } finally {
      setBusy(false);
    }
    refreshPreviews();
  }

  // A card that goes lets go of its preview: the faces, the observer and
  // the preview file the program wrote for it.
  function releaseFont(font) {
    font.removed = true;
    unwatch(font);
    releaseFaces(font);
    font.card.remove();
    if (font.previewed) {
      window.ketrilo.forget_preview(font.path).catch(() => {});
    }
  }

  function removeFont(font) {
    state.fonts = state.fonts.filter((f) => f !== font);
    releaseFont(font);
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
    finishClearing(); // a new list: the cleared one is gone for good
    hideAlert();
    setBusy(true, analyzingText(fresh.length));
    try {
      // A few dozen fonts per call and their cards at once: the page answers
      // input between, and the program's window between the calls.
      const list = $("font-list");
      for (let start = 0; start < fresh.length; start += CARDS_AT_ONCE) {
        const paths = fresh.slice(start, start + CARDS_AT_ONCE);
        const answer = await call("analyze_fonts", paths, engineOptions());
        const added = answer.items.map((analysis, offset) => {
          const font = { id: state.nextId++, path: paths[offset], analysis };
          font.card = fontCard(font);
          return font;
        });
        list.append(...added.map((font) => font.card));
        state.fonts.push(...added);
        for (const font of added) {
          watchPreview(font);
        }
        refreshControls();
      }
    } catch (_error) {
      // Shown by call().
    } finally {
      setBusy(false);
    }
  }

  // Fonts dropped while the page is busy (a conversion, an analysis) wait
  // for it and are added then, not lost.
  function queueFonts(paths) {
    state.waiting.push(...(paths || []));
    addWaiting();
  }

  async function addWaiting() {
    if (state.busy || state.waiting.length === 0) {
      return;
    }
    const paths = state.waiting;
    state.waiting = [];
    await addFonts(paths);
  }

  async function pickFonts() {
    try {
      const paths = await call("select_fonts");
      await addFonts(paths);
    } catch (_error) {
      // Shown by call().
    }
  }

  // "Listeyi temizle" can be undone for a few seconds: the cards are only
  // taken out of the list meanwhile, and let go of (faces, preview files)
  // when the time is up or the list changes again.
  const UNDO_SECONDS = 10;

  function clearFonts() {
    finishClearing();
    const summary = $("batch-summary");
    state.cleared = {
      fonts: state.fonts,
      summary: summary.hidden ? null : { text: summary.textContent, tone: summary.dataset.tone || "" },
      timer: setTimeout(finishClearing, UNDO_SECONDS * 1000),
    };
    state.fonts = [];
    for (const font of state.cleared.fonts) {
      unwatch(font);
      font.card.remove();
    }
    $("undo-text").textContent = L.clearedText(state.cleared.fonts.length);
    $("undo-bar").hidden = false;
    summary.hidden = true;
    $("progress-block").hidden = true;
    refreshControls();
  }

  function undoClear() {
    const cleared = state.cleared;
    if (!cleared || state.busy) {
      return;
    }
    clearTimeout(cleared.timer);
    state.cleared = null;
    $("undo-bar").hidden = true;
    state.fonts = cleared.fonts;
    $("font-list").append(...state.fonts.map((font) => font.card));
    for (const font of state.fonts) {
      watchPreview(font);
    }
    if (cleared.summary) {
      showSummary(cleared.summary.text, cleared.summary.tone);
    }
    refreshControls();
  }

  function finishClearing() {
    const cleared = state.cleared;
    if (!cleared) {
      return;
    }
    clearTimeout(cleared.timer);
    state.cleared = null;
    $("undo-bar").hidden = true;
    for (const font of cleared.fonts) {
      releaseFont(font);
    }
  }

  // ---- preview -----------------------------------------------------------
  // Previews are made only for the cards in view, at most two at a time, and
  // wait while a conversion runs: each preview face added makes the browser
  // lay text out again, which with hundreds of cards held up every click.

  const PREVIEWS_AT_ONCE = 2;

  function observer() {
    if (!state.observer) {
      state.observer = new IntersectionObserver(
        (entries) => {
          for (const entry of entries) {
            const font = entry.target.ketriloFont;
            if (font) {
              font.inView = entry.isIntersecting;
              if (font.inView) {
                fillCard(font);
              }
            }
          }
          runPreviews();
        },
        // The list scrolls in its own box, not the document.
        { root: $("main"), rootMargin: "200px 0px" },
      );
    }
    return state.observer;
  }

  // The whole card is watched: what lies inside a card out of view is not
  // laid out (content-visibility), so its parts have no place to observe.
  function fillCard(font) {
    const chars = font.analysis.chars;
    if (!font.filled && Array.isArray(chars) && chars.length > 0) {
      font.body.appendChild(letterTable(chars));
    }
    const circumflexed = font.analysis.circumflex_chars;
    if (!font.filled && Array.isArray(circumflexed) && circumflexed.length > 0) {
      font.body.appendChild(el("h4", "letter-table-title", "Türkçe'de şapkalı harfler"));
      font.body.appendChild(letterTable(circumflexed, "circumflex-letter"));
    }
    font.filled = true;
  }

  // Every preview face added makes the browser work out the style of the
  // whole document again, at a cost that grows with its elements: a card far
  // out of view shows nothing (display: none, which the style pass skips),
  // so that cost stays that of the cards near the view.
  function nearObserver() {
    if (!state.nearObserver) {
      state.nearObserver = new IntersectionObserver(
        (entries) => {
          for (const entry of entries) {
            entry.target.classList.toggle("near", entry.isIntersecting);
          }
        },
        // Wider than the margin at which the browser stops laying a card
        // out, so a card is shortened only once it is skipped.
        { root: $("main"), rootMargin: "150% 0px" },
      );
    }
    return state.nearObserver;
  }

  function watchPreview(font) {
    font.card.ketriloFont = font;
    observer().observe(font.card);
    nearObserver().observe(font.card);
  }

  function unwatch(font) {
    state.observer?.unobserve(font.card);
    state.nearObserver?.unobserve(font.card);
  }

  function releaseFaces(font) {
    for (const face of font.faces || []) {
      document.fonts.delete(face);
    }
    font.faces = [];
  }

  function nextPreview() {
    return state.fonts.find(
      (font) => font.inView && !font.previewing && font.previewRound !== state.previewRound,
    );
  }

  // Whether previews are being made (body data-previewing), for those who
  // wait until the page is still.
  function notePreviewsRunning() {
    if (state.previewsRunning > 0) {
      document.body.dataset.previewing = "true";
    } else {
      delete document.body.dataset.previewing;
    }
  }

  function runPreviews() {
    while (!state.converting && state.previewsRunning < PREVIEWS_AT_ONCE) {
      const font = nextPreview();
      if (!font) {
        break;
      }
      font.previewing = true;
      state.previewsRunning += 1;
      const round = state.previewRound;
      showPreview(font, round).finally(() => {
        font.previewing = false;
        state.previewsRunning -= 1;
        runPreviews();
      });
    }
    notePreviewsRunning();
  }

  // The options analysis, conversion and preview share, as the bridge reads
  // them: a card promises what a conversion with them builds.
  function engineOptions() {
    return { ...L.optionsOf($("font-placement").checked), derive_marks: $("derive-marks").checked };
  }

  // The options of a conversion, as the bridge reads them.
  function conversionOptions(replaceExisting) {
    return { ...engineOptions(), replace_existing: replaceExisting };
  }

  // The preview shows what a conversion with the current options would add.
  function refreshPreviews() {
    state.previewRound += 1;
    for (const font of state.fonts) {
      font.preview.replaceChildren(
        el("h4", null, "Önizleme"),
        el("p", "note", "Önizleme hazırlanıyor…"),
      );
      delete font.preview.dataset.changed;
    }
    runPreviews();
  }

  // A face is loaded apart from the document (adding it to the document's
  // fonts is what costs a style pass), from its bytes: a data: URL given as
  // the face's source is decoded and loaded at the main thread's cost.
  async function loadFace(family, uri) {
    const data = /^data:[^,]*;base64,/.exec(uri);
    const source =
      data && typeof Uint8Array.fromBase64 === "function"
        ? Uint8Array.fromBase64(uri.slice(data[0].length))
        : `url(${uri})`;
    const face = new FontFace(family, source);
    await face.load();
    return face;
  }

  // The faces of the previews that are ready within one frame are added
  // together, so that they cost one style pass, not one each.
  const facesWaiting = [];
  function addFaces(faces) {
    return new Promise((resolve) => {
      facesWaiting.push({ faces, resolve });
      if (facesWaiting.length === 1) {
        requestAnimationFrame(() => {
          for (const { faces: ready, resolve: shown } of facesWaiting.splice(0)) {
            for (const face of ready) {
              document.fonts.add(face);
            }
            shown();
          }
        });
      }
    });
  }

  // The sample the previews show: the user's own text, or the program's.
  function sampleText(fallback) {
    const typed = $("sample-text").value;
    return typed.trim() === "" ? fallback : typed;
  }

  function showSampleEverywhere() {
    for (const span of document.querySelectorAll(".preview .sample")) {
      span.textContent = sampleText(span.dataset.sample);
    }
  }

  function sampleRow(label, sample, family) {
    const text = el("span", "sample", sampleText(sample));
    text.dataset.sample = sample; // the program's own, for an emptied field
    // A letter the font lacks shows as an empty box, not in another font.
    text.style.fontFamily = `"${family}", ${PLACEHOLDER_FAMILY}`;
    return el("div", "sample-row", null, [el("span", "sample-label", label), text]);
  }

  async function showPreview(font, round) {
    const box = font.preview;
    let result;
    try {
      result = await window.ketrilo.make_preview(font.path, engineOptions());
    } catch (error) {
      result = { success: false, error: errorText(error) };
    }
    font.previewed = true;
    if (font.removed) {
      // The card went while its preview was being made: the file the program
      // wrote for it goes too.
      window.ketrilo.forget_preview(font.path).catch(() => {});
      return;
    }
    if (round !== state.previewRound) {
      return; // the options changed meanwhile
    }
    font.previewRound = round;
    box.replaceChildren(el("h4", null, "Önizleme"));
    if (!result.success) {
      box.appendChild(el("p", "note note-warn", result.error));
      return;
    }
    const serial = ++state.previewCount;
    const before = `ketrilo-onizleme-${font.id}-${serial}-once`;
    const after = `ketrilo-onizleme-${font.id}-${serial}-sonra`;
    try {
      const loading = [loadFace(before, result.before_uri)];
      if (result.changed) {
        loading.push(loadFace(after, result.after_uri));
      }
      const faces = await Promise.all(loading);
      if (font.removed || round !== state.previewRound) {
        return;
      }
      await addFaces(faces);
      // An earlier preview of this font (other options) is not shown again.
      releaseFaces(font);
      font.faces = faces;
      if (font.removed) {
        releaseFaces(font);
        return;
      }
    } catch (_error) {
      box.appendChild(el("p", "note note-warn", "Bu dosya önizlemede gösterilemiyor."));
      box.appendChild(el("p", "note", result.note));
      return;
    }
    box.appendChild(sampleRow("Önce", result.sample, before));
    box.appendChild(sampleRow("Sonra", result.sample, result.changed ? after : before));
    // A complete font's card says so once, above; one that still gained
    // letters (the circumflexed ones) says what was added.
    if (result.changed || !L.isComplete(font.analysis)) {
      const note = el("p", result.changed ? "note" : "note note-muted", L.peopleText(result.note));
      technicalTitle(note, result.note);
      box.appendChild(note);
    }
    const lacking = L.lackingAfterAnalysis(font.analysis);
    if (result.changed && lacking.length > 0) {
      box.appendChild(el("p", "note lacking", L.lackingText(lacking)));
    }
    box.dataset.changed = String(result.changed);
  }

  // ---- output folder and options -----------------------------------------

  function showOutputFolder() {
    const folder = state.outputFolder;
    $("output-folder").textContent = folder || "Her font kendi klasörüne yazılır.";
    $("output-folder").classList.toggle("chosen", Boolean(folder));
    $("reset-output").hidden = !folder;
    keepState();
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

  // A list of letters in words, each with the engine's own text as tooltip.
  function letterList(className, title, entries, describe, technical) {
    if (!entries || entries.length === 0) {
      return null;
    }
    const list = el("ul", "change-list");
    for (const entry of entries) {
      const item = el("li", null, null, [el("span", "change-text", describe(entry))]);
      technicalTitle(item, technical(entry));
      list.appendChild(item);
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

  function resultMessage(kind, result) {
    switch (kind) {
      case "created":
      case "partial":
        return L.peopleText(result.message);
      case "complete":
        return "";
      case "unchanged":
        return L.peopleText(result.error);
      default:
        return result.error;
    }
  }

  function showResult(font, result) {
    font.lastResult = result;
    font.installButton = null;
    const kind = L.resultKind(result);
    const written = kind === "created" || kind === "partial"; // a new file is there
    const box = font.result;
    box.className = `result result-${kind}`;
    box.dataset.kind = kind;
    box.replaceChildren(el("h4", "result-title", L.resultTitle(kind)));
    const text = resultMessage(kind, result);
    if (text) {
      const message = el("p", "result-message", null, [el("bdi", null, text)]);
      technicalTitle(message, String((written ? result.message : result.error) || ""));
      box.appendChild(message);
    }
    // The result's line says it for a complete font; the analysis' does not
    // say it again.
    if (font.message) {
      font.message.hidden = kind === "complete";
    }
    const lacking = L.stillLacking(result);
    if (kind === "partial") {
      box.appendChild(el("p", "lacking", L.lackingText(lacking)));
    }
    if (written) {
      box.appendChild(
        el("div", "output", null, [
          el("span", "output-label", "Yeni dosya"),
          el("code", "output-path", null, [el("bdi", null, result.output)]),
          button("Klasörü aç", "small open-folder", () => openFolderOf(result.output)),
          (font.installButton = button("Yükle", "small install", () => installFont(font))),
        ]),
      );
      showInstalled(font);
      if (result.note) {
        box.appendChild(el("p", "result-note", null, [el("bdi", null, result.note)]));
      }
    }
    const created = letterList("created", "Eklenen harfler", result.created, L.createdSentence, (e) => `${e.glyph} · ${e.how}`);
    const failed = letterList("failed", "Eklenemeyen harfler", result.failed, L.failedSentence, (e) => e.reason);
    for (const part of [created, failed]) {
      if (part) {
        box.appendChild(part);
      }
    }
    if (kind !== "complete" && Array.isArray(result.skipped) && result.skipped.length > 0) {
      const letters = result.skipped.map((e) => e.char).join(" ");
      box.appendChild(el("p", "skipped", `Fontta zaten vardı: ${letters}`));
    }
    box.hidden = false;
    return kind;
  }

  // Asks before fonts that lie where the new ones go are replaced. Resolves
  // to "replace", "beside" (write the new fonts under another name) or null
  // (do not convert).
  function askReplace(fonts, others) {
    const dialog = $("replace-dialog");
    $("replace-title").textContent = L.replaceTitle(fonts.length);
    // The example name is kept on one line.
    const [head, tail] = L.replaceText(fonts.length).split(L.BESIDE_EXAMPLE);
    $("replace-text").replaceChildren(head, el("span", "nowrap", L.BESIDE_EXAMPLE), tail);
    $("replace-list").replaceChildren(
      ...fonts.map((item) => {
        const entry = el("li", null, null, [el("bdi", "replace-name", L.fileName(item.output))]);
        entry.title = item.output;
        return entry;
      }),
    );
    $("replace-others").hidden = others.length === 0;
    $("replace-others").textContent = others.length ? L.othersKeptText(others.length) : "";
    return new Promise((resolve) => {
      const answers = { "replace-confirm": "replace", "replace-beside": "beside", "replace-cancel": null };
      const finish = (answer) => {
        for (const id of Object.keys(answers)) {
          $(id).onclick = null;
        }
        dialog.oncancel = null;
        dialog.close();
        resolve(answer);
      };
      for (const [id, answer] of Object.entries(answers)) {
        $(id).onclick = () => finish(answer);
      }
      dialog.oncancel = (event) => {
        event.preventDefault();
        finish(null);
      };
      dialog.showModal();
      $("replace-cancel").focus();
    });
  }

  // Whether existing fonts may be replaced: true when none is in the way or
  // the user agrees, false to write beside them, null to convert nothing.
  async function replaceDecision(paths) {
    let items = [];
    try {
      const answer = await window.ketrilo.existing_outputs(paths, state.outputFolder);
      items = answer && answer.success ? answer.items : [];
    } catch (_error) {
      items = []; // the conversion itself still never replaces a non-font
    }
    const fonts = items.filter((item) => item.font);
    if (fonts.length === 0) {
      return true;
    }
    const answer = await askReplace(
      fonts,
      items.filter((item) => !item.font),
    );
    return answer === null ? null : answer === "replace";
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
    state.busy = true; // no second conversion while the question is open
    const replaceExisting = await replaceDecision(fonts.map((f) => f.path));
    state.busy = false;
    if (replaceExisting === null) {
      // Nothing runs: no progress of an earlier batch is left showing.
      $("progress-block").hidden = true;
      showProgress(0, 0);
      return;
    }
    const onlyMissing = $("only-missing").checked;
    const rename = $("rename").checked;
    const options = conversionOptions(replaceExisting);
    const byPath = new Map(fonts.map((f) => [f.path, f]));
    for (const font of fonts) {
      font.result.hidden = true;
      font.lastResult = null;
    }
    setBusy(true);
    state.converting = true; // previews wait: the conversion goes first
    document.body.dataset.converting = "true"; // the window asks before closing
    $("batch-summary").hidden = true;
    $("progress-block").hidden = false;

    let done = 0;
    const outcomes = [];
    for (const group of L.batchCalls(fonts.map((f) => f.path))) {
      showProgress(done, fonts.length, L.fileName(group[0]));
      let results;
      try {
        const batch = await window.ketrilo.convert_fonts(
          group,
          state.outputFolder,
          onlyMissing,
          rename,
          options,
        );
        results = batch.results;
      } catch (error) {
        results = group.map((path) => ({ path, success: false, error: errorText(error) }));
      }
      group.forEach((path, index) => {
        const result = results[index] || { success: false, error: "Sonuç alınamadı." };
        const kind = showResult(byPath.get(path), result);
        outcomes.push({ kind, reason: resultMessage(kind, result) });
      });
      done += group.length;
      showProgress(done, fonts.length);
    }
    showSummary(L.batchSummary(outcomes), L.batchTone(outcomes));
    $("batch-summary").scrollIntoView({ block: "nearest" });
    state.converting = false;
    delete document.body.dataset.converting;
    setBusy(false);
    runPreviews();
  }

  // ---- drag and drop -----------------------------------------------------

  // The program hands dropped files over as paths ("ketrilo:files-dropped")
  // and says how many drops it still searches ("ketrilo:drops-searching");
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
      queueFonts(event.detail);
    });
    window.addEventListener("ketrilo:drops-searching", (event) => {
      state.dropsSearching = event.detail;
      showDropStatus();
    });
    window.addEventListener("ketrilo:drop-report", (event) => {
      const texts = L.dropReportTexts(event.detail);
      $("drop-report").textContent = texts.folders;
      $("drop-report").hidden = texts.folders === "";
      if (texts.skipped) {
        showAlert(texts.skipped);
      }
    });
  }

  async function start() {
    if (!window.ketrilo) {
      showAlert("Bu sayfa yalnızca Ketrilo penceresinde çalışır.");
      return;
    }
    $("pick-fonts").addEventListener("click", pickFonts);
    $("clear-fonts").addEventListener("click", clearFonts);
    $("undo-clear").addEventListener("click", undoClear);
    $("choose-output").addEventListener("click", chooseOutputFolder);
    $("reset-output").addEventListener("click", resetOutputFolder);
    $("convert").addEventListener("click", convertAll);
    $("install-all").addEventListener("click", installAll);
    $("show-details").addEventListener("change", showTechnicalTitles);
    $("sample-text").addEventListener("input", () => {
      showSampleEverywhere();
      keepState();
    });
    $("alert-close").addEventListener("click", hideAlert);
    // The cards name the marks a conversion with the placement uses.
    $("font-placement").addEventListener("change", analyzeAgain);
    $("derive-marks").addEventListener("change", analyzeAgain);
    setupDropTarget();
    // Loaded now, so that the first preview's missing letters show as boxes
    // at once and are not invisible while it loads.
    document.fonts.load(`1em ${PLACEHOLDER_FAMILY}`).catch(() => {});
    // Every option a user changes is kept with the window.
    document.querySelector(".sidebar").addEventListener("change", keepState);
    showOutputFolder();
    refreshControls();
    await restore();
    document.body.dataset.ready = "true";
  }

  // What the other concerns' scripts call back.
  Object.assign(P, { addFonts, showResult, showOutputFolder });

  start();
})();
