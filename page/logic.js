// The page's rules that need no document: texts for statuses and results,
// file names, the order of a conversion batch. Loaded as a plain script (the
// page on file:// has no modules) and by the page's tests under Node.
(function (root) {
  "use strict";

  const STATUS_LABELS = Object.freeze({
    present: "Var",
    will_create: "Eklenecek",
    missing_deps: "Eklenemez",
    unsupported: "Desteklenmiyor",
  });

  function statusLabel(status) {
    return STATUS_LABELS[status] || String(status);
  }

  // The last component of a path. A backslash separates only in a Windows
  // path (a drive letter or a share in front); elsewhere it is a letter of
  // the name.
  function fileName(path) {
    const text = String(path);
    // A name that is no UTF-8 comes as its file:// address: shown with its
    // escapes undone where they spell letters.
    if (text.startsWith("file:///")) {
      const last = text.slice(text.lastIndexOf("/") + 1);
      return last.replace(/(%[0-9A-Fa-f]{2})+/g, (run) => {
        try {
          return decodeURIComponent(run);
        } catch (_error) {
          return "\uFFFD".repeat(run.length / 3);
        }
      });
    }
    const windows = /^([A-Za-z]:[\\/]|\\\\)/.test(text);
    const cut = windows ? Math.max(text.lastIndexOf("/"), text.lastIndexOf("\\")) : text.lastIndexOf("/");
    return text.slice(cut + 1);
  }

  // Paths of `incoming` that are not in `known` yet, in order, each once.
  function newPaths(known, incoming) {
    const seen = new Set(known);
    const fresh = [];
    for (const path of incoming || []) {
      if (typeof path === "string" && path !== "" && !seen.has(path)) {
        seen.add(path);
        fresh.push(path);
      }
    }
    return fresh;
  }

  // The fonts of a batch in the calls that convert them. Fonts whose file
  // names are equal could be written to the same output file, so they go to
  // the program in one call, which keeps them apart; every other font gets a
  // call of its own, so the progress bar moves font by font.
  function batchGroups(paths) {
    const groups = [];
    const byName = new Map();
    for (const path of paths) {
      const name = fileName(path);
      const group = byName.get(name);
      if (group) {
        group.push(path);
      } else {
        const created = [path];
        byName.set(name, created);
        groups.push(created);
      }
    }
    return groups;
  }

  // The calls of a whole batch: the groups of batchGroups, consecutive ones
  // joined so that there are about `calls` of them (each call costs a round
  // trip and a redraw of the progress), never splitting a group.
  function batchCalls(paths, calls = 40) {
    const size = Math.max(1, Math.ceil(paths.length / calls));
    const joined = [];
    for (const group of batchGroups(paths)) {
      const open = joined[joined.length - 1];
      if (open && open.length + group.length <= size) {
        open.push(...group);
      } else {
        joined.push(group.slice());
      }
    }
    return joined;
  }

  function progressText(done, total) {
    return `${done} / ${total} font`;
  }

  const TURKISH_LETTERS = Object.freeze(["Ç", "ç", "Ğ", "ğ", "İ", "ı", "Ö", "ö", "Ş", "ş", "Ü", "ü"]);

  // The Turkish letters among `letters`, once each, in the alphabet's order.
  function inAlphabetOrder(letters) {
    const given = new Set(letters);
    return TURKISH_LETTERS.filter((letter) => given.has(letter));
  }

  // The Turkish letters a converted font still lacks: those its conversion
  // could not build.
  function stillLacking(result) {
    const failed = result && Array.isArray(result.failed) ? result.failed : [];
    return inAlphabetOrder(failed.map((entry) => entry.char));
  }

  // The letters an analysis says a conversion cannot add.
  function lackingAfterAnalysis(analysis) {
    const chars = analysis && Array.isArray(analysis.chars) ? analysis.chars : [];
    return inAlphabetOrder(
      chars.filter((c) => c.status === "missing_deps" || c.status === "unsupported").map((c) => c.char),
    );
  }

  function lackingText(letters) {
    return `Türkçe için hâlâ eksik: ${letters.join(" ")}`;
  }

  // How a font's conversion ended, for its card: "created" (a file with
  // every Turkish letter was written), "partial" (a file was written, but
  // letters are still missing), "complete" (nothing to add: the font has
  // all twelve; a circumflexed letter it could not get is listed apart),
  // "unchanged" (nothing could be added) or "failed".
  function resultKind(result) {
    if (result && result.success === true) {
      return stillLacking(result).length > 0 ? "partial" : "created";
    }
    if (result && Array.isArray(result.skipped) && Array.isArray(result.failed)) {
      const had = inAlphabetOrder(result.skipped.map((entry) => entry.char));
      return stillLacking(result).length === 0 && had.length === TURKISH_LETTERS.length
        ? "complete"
        : "unchanged";
    }
    return "failed";
  }

  const RESULT_TITLES = Object.freeze({
    created: "Dönüştürüldü",
    partial: "Dönüştürüldü, harfler eksik",
    complete: "Zaten tamam: tüm Türkçe harfler var.",
    unchanged: "Değişiklik yapılmadı",
    failed: "Dönüştürülemedi",
  });

  function resultTitle(kind) {
    return RESULT_TITLES[kind];
  }

  // The batch's summary from each font's outcome ({kind, reason}): counts
  // that add up to the batch (converted, already complete, not converted
  // with its reason when all share one), then how many converted fonts
  // still lack letters.
  function batchSummary(outcomes) {
    const count = (...kinds) => outcomes.filter((o) => kinds.includes(o.kind)).length;
    const converted = count("created", "partial");
    const complete = count("complete");
    const notConverted = outcomes.filter((o) => o.kind === "unchanged" || o.kind === "failed");
    const parts = [];
    if (converted > 0) {
      parts.push(`${converted} font dönüştürüldü`);
    }
    if (complete > 0) {
      parts.push(`${complete} font zaten tamamdı`);
    }
    if (notConverted.length > 0) {
      const reasons = [...new Set(notConverted.map((o) => String(o.reason || "").replace(/\.$/, "")))];
      const why = reasons.length === 1 && reasons[0] ? ` — neden: ${reasons[0]}` : " (nedenleri kartlarında)";
      parts.push(`${notConverted.length} font dönüştürülemedi${why}`);
    }
    if (parts.length === 0) {
      return "Dönüştürülecek font yoktu.";
    }
    const partial = count("partial");
    const text = `${parts.join(", ")}.`;
    return partial > 0 ? `${text} ${partial} fontta Türkçe harfler hâlâ eksik.` : text;
  }

  // The summary's colour: amber when a font could not be converted or still
  // lacks letters, grey when nothing was converted nor complete.
  function batchTone(outcomes) {
    const has = (...kinds) => outcomes.some((o) => kinds.includes(o.kind));
    if (has("partial", "unchanged", "failed")) {
      return has("created", "partial", "complete") ? "partial" : "none";
    }
    return "ok";
  }

  // ---- words for people ---------------------------------------------------
  // The engine's texts name glyphs and marks as a font maker would; the page
  // shows a sentence, and the engine's own text as the tooltip.

  const MARKS = Object.freeze({
    "\u0327": "çengel",
    "\u0306": "kısalık işareti",
    "\u0307": "nokta",
    "\u0308": "iki nokta",
    "\u0302": "şapka",
  });

  // The base letter and the mark of a Turkish letter ("Ş" → S and the
  // cedilla); ı has neither.
  function partsOf(letter) {
    const parts = String(letter).normalize("NFD");
    if (parts.length !== 2 || !MARKS[parts[1]]) {
      return null;
    }
    // î stands on ı, not on i with its dot.
    const base = parts[0] === "i" && parts[1] === "\u0302" ? "ı" : parts[0];
    return { base, mark: parts[1], word: MARKS[parts[1]] };
  }

  // Where a mark taken from the font's own letters came from, from the
  // engine's text ("breve å halkasından türetildi"): "å halkasından yapılan
  // kısalık işareti"; null for a mark the font has as a glyph.
  const DERIVED = Object.freeze([
    [/(\S+) harfinden kesilerek türetildi/, (m, word) => `${m[1]} harfinden kesilen ${word}`],
    [/(\S+) harfinden türetildi/, (m, word) => `${m[1]} harfinden alınan ${word}`],
    [/(\S+) halkasından türetildi/, (m, word) => `${m[1]} halkasından yapılan ${word}`],
    [/derece işaretinden \(°\) türetildi/, (m, word) => `° işaretinden yapılan ${word}`],
    [/i harfinin noktasından türetildi/, () => "i harfinin noktası"],
    [/iki noktasının birinden türetildi/, () => "büyük harflerin iki noktasından biri"],
    [/nokta işaretinden \(\.\) türetildi/, () => "nokta işareti (.)"],
    [/kılavuz çizgileri çıkarılarak alındı/, (m, word) => `fonttaki ${word}, kılavuz çizgileri olmadan`],
  ]);

  function derivedMark(text, word) {
    for (const [pattern, phrase] of DERIVED) {
      const match = pattern.exec(text);
      if (match) {
        return phrase(match, word);
      }
    }
    return null;
  }

  // What the engine made for a letter's spacing and small sizes rather than
  // copied, as its "how" tells it, or will make, as the analysis's "layout"
  // tells it.
  const LAYOUT_NOTES = Object.freeze([
    [" (aralık ölçüldü)", "aralıkları çiziminden ölçülerek"],
    [" (ipucu yazıldı)", "küçük boyutlar için ipucu yazılarak"],
    [" (i'nin ipucu)", "i'nin ipucuyla"],
    [" (işaret yeri ölçüldü)", "üstündeki işaretler x yüksekliğindeki harflerin hizasına konarak"],
  ]);
  const FORECAST_NOTES = Object.freeze([
    [" (aralık ölçülecek)", "aralıkları çiziminden ölçülecek"],
    [" (ipucu yazılacak)", "küçük boyutlar için ipucu yazılacak"],
    [" (i'nin ipucu)", "i'nin ipucu korunacak"],
  ]);

  function layoutNotes(how, table = LAYOUT_NOTES) {
    const notes = table.filter(([marker]) => how.includes(marker)).map(([, words]) => words);
    return notes.length ? `, ${notes.join(", ")}` : "";
  }

  // The engine's text for an ı that is the font's i, which has no dot.
  const UNDOTTED_I = "i noktasız: ı, i'nin kendisi";
  const UNSOUND = / işareti fontta var ama işaret gibi görünmüyor$/;
  // A mark that could be made from another glyph of the font, unlike its marks.
  const UNLIKE = / işareti türetilemedi: kaynağının dokusu fontun işaretlerine uymuyor$/;
  const UNLIKE_WORDS = "yapılabilecek olanın dokusu fontun işaretlerine uymuyor";

  // "Ş: S ve Ç harfindeki çengel" for a created entry ("S+cedilla @(92,0) via C").
  function createdSentence(entry) {
    return letterSentence(entry) + layoutNotes(String(entry.how || ""));
  }

  function letterSentence(entry) {
    const parts = partsOf(entry.char);
    const how = String(entry.how || "");
    if (!parts) {
      return how === UNDOTTED_I
        ? `${entry.char}: noktasız i'nin kendisi`
        : `${entry.char}: i harfinin noktası kaldırılarak`;
    }
    const derived = derivedMark(how, parts.word);
    if (derived) {
      return `${entry.char}: ${parts.base} ve ${derived}`;
    }
    const via = / via (\S+)/.exec(how);
    const donor = via && /^[A-Za-z]$/.test(via[1]) ? (via[1] + parts.mark).normalize("NFC") : null;
    const from = donor ? `${donor} harfindeki ${parts.word}` : `fonttaki ${parts.word}`;
    const anchored = how.endsWith(" (çapa)") ? ", fontun kendi konumuyla" : "";
    return `${entry.char}: ${parts.base} ve ${from}${anchored}`;
  }

  // Why a letter could not be added, in words ("Ğ: fontta kısalık işareti yok").
  function failedSentence(entry) {
    const parts = partsOf(entry.char);
    const reason = String(entry.reason || "");
    if (!parts) {
      return `${entry.char}: i harfinin noktası ayrılamadı`;
    }
    if (reason === "taban harf yok") {
      return `${entry.char}: fontta ${parts.base} harfi yok`;
    }
    if (/ işareti yok$/.test(reason)) {
      return `${entry.char}: fontta ${parts.word} yok`;
    }
    if (UNSOUND.test(reason)) {
      return `${entry.char}: fonttaki ${parts.word} işarete benzemiyor`;
    }
    if (UNLIKE.test(reason)) {
      return `${entry.char}: fontta ${parts.word} yok, ${UNLIKE_WORDS}`;
    }
    return `${entry.char}: ${reason}`;
  }

  // A letter's row in the analysis table, in words.
  function statusSentence(entry) {
    const parts = partsOf(entry.char);
    switch (entry.status) {
      case "present":
        return "Fontta var";
      case "will_create": {
        const forecast = layoutNotes(String(entry.layout || ""), FORECAST_NOTES);
        if (!parts) {
          return `i harfinden yapılacak${forecast}`;
        }
        const derived = derivedMark(String(entry.detail || ""), parts.word);
        return `${parts.base} ve ${derived || `fonttaki ${parts.word}`} ile eklenecek${forecast}`;
      }
      case "missing_deps":
        if (!parts) {
          return "Fontta i harfi yok";
        }
        if (UNSOUND.test(String(entry.detail || ""))) {
          return `Fonttaki ${parts.word} işarete benzemiyor`;
        }
        if (UNLIKE.test(String(entry.detail || ""))) {
          return `Fontta ${parts.word} yok, ${UNLIKE_WORDS}`;
        }
        return /^Taban harf yok/.test(String(entry.detail || ""))
          ? `Fontta ${parts.base} harfi yok`
          : `Fontta ${parts.word} yok`;
      case "unsupported":
        // The engine names the outline formats it was asked to take.
        return /OTF/.test(String(entry.detail || ""))
          ? "Yalnızca TrueType ve OTF (CFF) fontlara eklenebilir"
          : "Yalnızca TrueType fontlara eklenebilir";
      default:
        return String(entry.detail || "");
    }
  }

  // The program's whole-font texts, in the page's words: one word for
  // letters ("harf") throughout.
  const PEOPLE_TEXTS = Object.freeze([
    [/^Tüm Türkçe karakterler zaten mevcut\.$/, () => "Tüm Türkçe harfler zaten var."],
    [/^Hiçbir karakter oluşturulamadı\.$/, () => "Hiçbir harf eklenemedi."],
    [
      /^Eksik karakterler için gerekli işaret\/taban glifleri bulunamadı\.$/,
      () => "Eksik harfler eklenemiyor: fontta gereken işaretler ya da temel harfler yok.",
    ],
    [/^(\d+) karakter eklendi: (.*)$/s, (m) => `${m[1]} harf eklendi: ${m[2]}`],
    [/^Önizleme: (\d+) karakter eklendi \(geçici dosya\)\.$/, (m) => `Önizleme: ${m[1]} harf eklendi (geçici dosya).`],
  ]);

  function peopleText(text) {
    const value = String(text === undefined || text === null ? "" : text);
    for (const [pattern, word] of PEOPLE_TEXTS) {
      const match = pattern.exec(value);
      if (match) {
        return word(match);
      }
    }
    return value;
  }

  function countsOf(analysis) {
    const chars = Array.isArray(analysis.chars) ? analysis.chars : [];
    return {
      present: analysis.present || 0,
      will_create: analysis.will_create || 0,
      missing_deps: analysis.missing_deps || 0,
      unsupported: chars.filter((c) => c.status === "unsupported").length,
    };
  }

  // The circumflexed letters' counts, kept apart from the twelve's; null
  // when the analysis was not asked for them.
  function circumflexCountsOf(analysis) {
    if (!Array.isArray(analysis.circumflex_chars)) {
      return null;
    }
    return {
      present: analysis.circumflex_present || 0,
      will_create: analysis.circumflex_will_create || 0,
      missing_deps: analysis.circumflex_missing_deps || 0,
    };
  }

  // The placement the program is asked for: the font's own mark positions
  // when the box is ticked, the fixed rules otherwise.
  function placementOf(fontPlacement) {
    return fontPlacement ? "font" : "rules";
  }

  // What a drop held besides fonts: how many fonts each folder gave and how
  // many copies this program wrote it left out, and the files that are not
  // fonts, named in one message.
  function dropReportTexts(report, shown = 8) {
    const list = report && Array.isArray(report.folders) ? report.folders : [];
    const folders = list.map((folder) => `“${fileName(folder.path)}” klasöründen ${folder.fonts} font`);
    const copies = list.reduce((sum, folder) => sum + (Number.isInteger(folder.copies) ? folder.copies : 0), 0);
    const skipped = report && Array.isArray(report.skipped) ? report.skipped.map(fileName) : [];
    const more = skipped.length > shown ? ` ve ${skipped.length - shown} dosya daha` : "";
    const copiesText = copies > 0 ? ` Ketrilo'nun daha önce yazdığı ${copies} kopya atlandı.` : "";
    return {
      folders: folders.length ? `${folders.join(", ")} eklendi.${copiesText}` : "",
      skipped: skipped.length
        ? `Font olmadığı için eklenmedi: ${skipped.slice(0, shown).join(", ")}${more}.`
        : "",
    };
  }

  // The line under the drop zone: the job under way, and after it that
  // dropped folders are still searched while the program says any are
  // (their fonts come later, and a large folder can take seconds).
  function dropStatusText(jobStatus, searching) {
    const parts = [];
    if (jobStatus) {
      parts.push(jobStatus);
    }
    if (Number.isInteger(searching) && searching > 0) {
      parts.push("Bırakılan klasörler taranıyor…");
    }
    return parts.join(" ");
  }

  // Whether a conversion's result wrote a font that can be installed, and
  // whether it was.
  function installable(result) {
    return Boolean(result && result.success === true && typeof result.output === "string" && result.output);
  }
  function installed(result) {
    return installable(result) && typeof result.installed === "string";
  }

  // The "install all" button's label: how many written fonts are still to
  // be installed, or that all are.
  function installAllText(waiting) {
    return waiting === 0 ? "Tümü yüklendi" : waiting === 1 ? "Yükle (1 font)" : `Tümünü yükle (${waiting} font)`;
  }

  // The line that offers to undo "Listeyi temizle".
  function clearedText(count) {
    return `Liste temizlendi (${count} font).`;
  }

  // A font that already has all twelve letters.
  function isComplete(analysis) {
    return countsOf(analysis).present === TURKISH_LETTERS.length;
  }

  // What the question says of the fonts in the way, in the singular for one.
  const BESIDE_EXAMPLE = "“-TR-2”";
  function replaceText(count) {
    return count === 1
      ? `Bu adda bir font zaten var. Yerine yeni font yazılabilir ya da yeni font ${BESIDE_EXAMPLE} gibi bir adla yanına yazılabilir.`
      : `Bu adlarda fontlar zaten var. Yerlerine yeni fontlar yazılabilir ya da yeni fontlar ${BESIDE_EXAMPLE} gibi bir adla yanlarına yazılabilir.`;
  }

  // The heading of the question asked before fonts are replaced.
  function replaceTitle(count) {
    return count === 1 ? "Şu font dosyası değiştirilecek" : `Şu ${count} font dosyası değiştirilecek`;
  }

  // What the question says of files in the way that are not fonts.
  function othersKeptText(count) {
    return `Font olmayan ${count} dosyaya dokunulmaz: yeni fontlar onların yanına başka bir adla yazılır.`;
  }

  // The options analysis, preview and conversion are asked with alike, so
  // that a card promises what the conversion builds. The window converts
  // fonts of either outline format (TrueType and CFF) in any container, and
  // the new letters join the font's layout as the designer's would, with the
  // circumflexed letters Turkish also writes.
  function optionsOf(fontPlacement) {
    return {
      placement: placementOf(fontPlacement),
      outlines: "any",
      layout: "designer",
      containers: "all",
      circumflex: true,
    };
  }

  // ---- what the window keeps for the page ---------------------------------
  // After each change the page hands the window an account of what it shows;
  // a page loaded again (its process ended) asks for it and shows the same.

  const STATE_VERSION = 1;

  // The account: the fonts in their order, each with the result it was last
  // given (null before), the options' boxes by id, the preview's own text
  // (empty: the program's sample), the output folder (null:
  // beside each source) and the batch summary shown (null: none).
  function pageSnapshot({ fonts, checks, sample, outputFolder, summary }) {
    return {
      version: STATE_VERSION,
      fonts: (fonts || []).map((font) => ({ path: font.path, result: font.result || null })),
      checks: { ...(checks || {}) },
      sample: typeof sample === "string" ? sample : "",
      output_folder: outputFolder || null,
      summary: summary || null,
    };
  }

  // The account as the page can use it, or null for none (a first start, an
  // account of another version or shape): nothing in it is taken on trust
  // but the paths, which the program checks on each call.
  function restoredState(saved) {
    if (!saved || typeof saved !== "object" || saved.version !== STATE_VERSION) {
      return null;
    }
    const fonts = [];
    const seen = new Set();
    for (const font of Array.isArray(saved.fonts) ? saved.fonts : []) {
      if (font && typeof font.path === "string" && font.path !== "" && !seen.has(font.path)) {
        seen.add(font.path);
        const result = font.result && typeof font.result === "object" ? font.result : null;
        fonts.push({ path: font.path, result });
      }
    }
    const checks = {};
    for (const [id, value] of Object.entries(saved.checks && typeof saved.checks === "object" ? saved.checks : {})) {
      if (typeof value === "boolean") {
        checks[id] = value;
      }
    }
    const summary =
      saved.summary && typeof saved.summary.text === "string"
        ? { text: saved.summary.text, tone: String(saved.summary.tone || "") }
        : null;
    const outputFolder = typeof saved.output_folder === "string" && saved.output_folder !== "" ? saved.output_folder : null;
    const sample = typeof saved.sample === "string" ? saved.sample : "";
    return { fonts, checks, sample, outputFolder, summary };
  }

  const api = Object.freeze({
    pageSnapshot,
    restoredState,
    dropReportTexts,
    dropStatusText,
    replaceTitle,
    replaceText,
    BESIDE_EXAMPLE,
    isComplete,
    clearedText,
    installable,
    installed,
    installAllText,
    othersKeptText,
    statusLabel,
    fileName,
    newPaths,
    batchGroups,
    batchCalls,
    progressText,
    resultKind,
    resultTitle,
    batchSummary,
    batchTone,
    stillLacking,
    lackingAfterAnalysis,
    lackingText,
    createdSentence,
    failedSentence,
    statusSentence,
    peopleText,
    countsOf,
    circumflexCountsOf,
    placementOf,
    optionsOf,
  });
  if (typeof module === "object" && module.exports) {
    module.exports = api;
  } else {
    root.KetriloLogic = api;
  }
})(this);
