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

  // The last component of a path, whichever separator it uses.
  function fileName(path) {
    const text = String(path);
    const cut = Math.max(text.lastIndexOf("/"), text.lastIndexOf("\\"));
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

  function batchMessage(converted, total) {
    return `${converted}/${total} font dönüştürüldü.`;
  }

  function progressText(done, total) {
    return `${done} / ${total} font`;
  }

  // How a font's conversion ended, for its card: "created" (a file was
  // written), "unchanged" (nothing could be added) or "failed".
  function resultKind(result) {
    if (result && result.success === true) {
      return "created";
    }
    if (result && Array.isArray(result.skipped) && Array.isArray(result.failed)) {
      return "unchanged";
    }
    return "failed";
  }

  const RESULT_TITLES = Object.freeze({
    created: "Dönüştürüldü",
    unchanged: "Değişiklik yapılmadı",
    failed: "Dönüştürülemedi",
  });

  function resultTitle(kind) {
    return RESULT_TITLES[kind];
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

  // The placement the program is asked for: the font's own mark positions
  // when the box is ticked, the fixed rules otherwise.
  function placementOf(fontPlacement) {
    return fontPlacement ? "font" : "rules";
  }

  // The heading of the question asked before fonts are replaced.
  function replaceTitle(count) {
    return count === 1 ? "Şu font dosyası değiştirilecek" : `Şu ${count} font dosyası değiştirilecek`;
  }

  // What the question says of files in the way that are not fonts.
  function othersKeptText(count) {
    return `Font olmayan ${count} dosyaya dokunulmaz: yeni fontlar onların yanına başka bir adla yazılır.`;
  }

  const api = Object.freeze({
    replaceTitle,
    othersKeptText,
    statusLabel,
    fileName,
    newPaths,
    batchGroups,
    batchMessage,
    progressText,
    resultKind,
    resultTitle,
    countsOf,
    placementOf,
  });
  if (typeof module === "object" && module.exports) {
    module.exports = api;
  } else {
    root.KetriloLogic = api;
  }
})(this);
