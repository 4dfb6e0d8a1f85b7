// The page's rules that need no browser (page/logic.js), under Node.
"use strict";

const assert = require("node:assert/strict");
const path = require("node:path");
const { test } = require("node:test");

const L = require(path.join(__dirname, "..", "..", "..", "page", "logic.js"));

test("fonts with the same file name go to the program in one call, in list order", () => {
  const groups = L.batchGroups([
    "/a/Sans.ttf",
    "/a/Serif.ttf",
    "/b/Sans.ttf",
    "C:\\fonts\\Mono.ttf",
    "/c/Sans.ttf",
    "/d/Mono.ttf",
  ]);
  assert.deepEqual(groups, [
    ["/a/Sans.ttf", "/b/Sans.ttf", "/c/Sans.ttf"],
    ["/a/Serif.ttf"],
    ["C:\\fonts\\Mono.ttf", "/d/Mono.ttf"],
  ]);
  assert.deepEqual(L.batchGroups([]), []);
});

test("a large batch goes in about forty calls, each font once, same names never split", () => {
  const paths = Array.from({ length: 300 }, (_, i) => `/f/${i % 7 === 0 ? "Same" : `F${i}`}.ttf`.replace("/f/Same", `/f${i}/Same`));
  const calls = L.batchCalls(paths);
  assert.ok(calls.length <= 40 && calls.length >= 30, `${calls.length} çağrı`);
  assert.deepEqual(calls.flat().sort(), paths.slice().sort());
  assert.equal(calls.filter((call) => call.some((p) => p.endsWith("/Same.ttf"))).length, 1);
  // A few fonts: one call each, so the progress moves font by font.
  assert.deepEqual(L.batchCalls(["/a.ttf", "/b.ttf", "/c.ttf"]), [["/a.ttf"], ["/b.ttf"], ["/c.ttf"]]);
});

test("only fonts not in the list yet are added, each once", () => {
  assert.deepEqual(
    L.newPaths(["/a.ttf"], ["/a.ttf", "/b.ttf", "/b.ttf", "", null, 7, "/c.otf"]),
    ["/b.ttf", "/c.otf"],
  );
  assert.deepEqual(L.newPaths([], null), []);
});

const TWELVE = ["Ç", "ç", "Ğ", "ğ", "İ", "ı", "Ö", "ö", "Ş", "ş", "Ü", "ü"].map((char) => ({ char }));

test("a conversion result is read as created, partial, complete, unchanged or failed", () => {
  const cases = [
    [{ path: "/a.ttf", success: true, output: "/o/a-TR.ttf", created: [{}], skipped: [], failed: [], message: "" }, "created"],
    [{ success: true, created: [{ char: "Ç" }], skipped: [], failed: [{ char: "ğ" }, { char: "Ğ" }] }, "partial"],
    [{ success: false, error: "Hiçbir karakter oluşturulamadı.", failed: [], skipped: TWELVE }, "complete"],
    // The twelve there, a circumflexed letter out of reach: still complete.
    [
      {
        success: false,
        error: "Hiçbir karakter oluşturulamadı.",
        failed: [{ char: "Â" }, { char: "î" }],
        skipped: [...TWELVE, { char: "Û" }],
      },
      "complete",
    ],
    [{ success: false, error: "Hiçbir karakter oluşturulamadı.", failed: [], skipped: [{}] }, "unchanged"],
    [{ success: false, error: "Hiçbir karakter oluşturulamadı.", failed: [{ char: "ı" }], skipped: TWELVE.slice(1) }, "unchanged"],
    [{ success: false, error: "Yalnızca TrueType (.ttf) desteklenir." }, "failed"],
    [{ path: "/yok.ttf", success: false, error: "açılamadı" }, "failed"],
    [{ success: "true" }, "failed"],
    [undefined, "failed"],
  ];
  for (const [result, kind] of cases) {
    assert.equal(L.resultKind(result), kind, JSON.stringify(result));
  }
  assert.equal(L.resultTitle("created"), "Dönüştürüldü");
  assert.equal(L.resultTitle("unchanged"), "Değişiklik yapılmadı");
  assert.equal(L.resultTitle("failed"), "Dönüştürülemedi");
  // The letters still lacking, in the alphabet's order whatever the result's.
  assert.deepEqual(L.stillLacking({ failed: [{ char: "ğ" }, { char: "Ğ" }] }), ["Ğ", "ğ"]);
  assert.equal(L.lackingText(["Ğ", "ğ"]), "Türkçe için hâlâ eksik: Ğ ğ");
  const outcomes = (spec) =>
    Object.entries(spec).flatMap(([kind, n]) => Array.from({ length: n }, () => ({ kind, reason: `neden ${kind}` })));
  const summaries = [
    [{ created: 3, partial: 1 }, "4 font dönüştürüldü. 1 fontta Türkçe harfler hâlâ eksik.", "partial"],
    [{ created: 1, complete: 299 }, "1 font dönüştürüldü, 299 font zaten tamamdı.", "ok"],
    [{ complete: 2 }, "2 font zaten tamamdı.", "ok"],
    [
      { created: 3, complete: 296, failed: 1 },
      "3 font dönüştürüldü, 296 font zaten tamamdı, 1 font dönüştürülemedi — neden: neden failed.",
      "partial",
    ],
    [
      { created: 210, partial: 3, failed: 80, unchanged: 7 },
      "213 font dönüştürüldü, 87 font dönüştürülemedi (nedenleri kartlarında). 3 fontta Türkçe harfler hâlâ eksik.",
      "partial",
    ],
    [{ failed: 2 }, "2 font dönüştürülemedi — neden: neden failed.", "none"],
    [{}, "Dönüştürülecek font yoktu.", "ok"],
  ];
  for (const [spec, text, tone] of summaries) {
    const list = outcomes(spec);
    assert.equal(L.batchSummary(list), text, JSON.stringify(spec));
    assert.equal(L.batchTone(list), tone, JSON.stringify(spec));
  }
});

test("a drop's folders and files that are not fonts are told in one message each", () => {
  const texts = L.dropReportTexts({
    folders: [{ path: "/a/Fontlar", fonts: 12 }, { path: "/b/Boş", fonts: 0 }],
    skipped: ["/a/not.txt", "/a/b.pdf"],
  });
  assert.equal(texts.folders, "“Fontlar” klasöründen 12 font, “Boş” klasöründen 0 font eklendi.");
  // The copies this program wrote, left out of the folders, are counted.
  assert.equal(
    L.dropReportTexts({ folders: [{ path: "/a/Fontlar", fonts: 3, copies: 2 }, { path: "/b", fonts: 1, copies: 1 }] }).folders,
    "“Fontlar” klasöründen 3 font, “b” klasöründen 1 font eklendi. Ketrilo'nun daha önce yazdığı 3 kopya atlandı.",
  );
  assert.equal(texts.skipped, "Font olmadığı için eklenmedi: not.txt, b.pdf.");
  const many = L.dropReportTexts({ skipped: Array.from({ length: 11 }, (_, i) => `/x/${i}.txt`) }, 8);
  assert.match(many.skipped, /7\.txt ve 3 dosya daha\.$/);
  assert.deepEqual(L.dropReportTexts({}), { folders: "", skipped: "" });
});

test("the drop zone says folders are searched until the program says none are left", () => {
  const searching = "Bırakılan klasörler taranıyor…";
  // Two folder drops, one after the other, then their results one by one:
  // the program says how many are still searched each time.
  const told = [1, 2, 1, 0].map((count) => L.dropStatusText("", count));
  assert.deepEqual(told, [searching, searching, searching, ""]);
  // A job under way keeps its own words first; a count that is no number shows nothing.
  assert.equal(L.dropStatusText("3 font inceleniyor…", 1), `3 font inceleniyor… ${searching}`);
  assert.equal(L.dropStatusText("3 font inceleniyor…", 0), "3 font inceleniyor…");
  for (const count of [undefined, null, "2", -1, 0.5]) {
    assert.equal(L.dropStatusText("", count), "", String(count));
  }
});

test("the engine's technical texts become sentences with one word for letters", () => {
  const created = [
    [{ char: "Ş", how: "S+cedilla @(92,0) via C" }, "Ş: S ve Ç harfindeki çengel"],
    [{ char: "ş", how: "s+uni0327 @(15,0) via c" }, "ş: s ve ç harfindeki çengel"],
    [{ char: "ğ", how: "g+breve @(101,-7)" }, "ğ: g ve fonttaki kısalık işareti"],
    [{ char: "İ", how: "I+dotaccent @(-4,199) (çapa)" }, "İ: I ve fonttaki nokta, fontun kendi konumuyla"],
    [{ char: "ü", how: "u+dieresis @(47,213) via uni006F" }, "ü: u ve fonttaki iki nokta"],
    [{ char: "ı", how: "i konturundan nokta çıkarıldı" }, "ı: i harfinin noktası kaldırılarak"],
    [{ char: "ı", how: "i noktasız: ı, i'nin kendisi" }, "ı: noktasız i'nin kendisi"],
    [{ char: "î", how: "dotlessi+circumflex @(20,10)" }, "î: ı ve fonttaki şapka"],
    [{ char: "Â", how: "A+circumflex @(210,200)" }, "Â: A ve fonttaki şapka"],
    [
      { char: "Ğ", how: "G+breve @(262,418) (breve å halkasından türetildi)" },
      "Ğ: G ve å halkasından yapılan kısalık işareti",
    ],
    [{ char: "ş", how: "s+cedilla @(10,0) (sedil ç harfinden kesilerek türetildi)" }, "ş: s ve ç harfinden kesilen çengel"],
    [{ char: "ö", how: "o+dieresis @(0,0) (iki nokta ä harfinden türetildi)" }, "ö: o ve ä harfinden alınan iki nokta"],
    [{ char: "İ", how: "I+dotaccent @(17,344) (nokta i harfinin noktasından türetildi)" }, "İ: I ve i harfinin noktası"],
    [{ char: "İ", how: "I+dotaccent @(5,600) (nokta, nokta işaretinden (.) türetildi)" }, "İ: I ve nokta işareti (.)"],
    [{ char: "ğ", how: "g+breve @(1,2) (breve derece işaretinden (°) türetildi)" }, "ğ: g ve ° işaretinden yapılan kısalık işareti"],
    [
      { char: "Ç", how: "C+cedilla.1 @(0,0) (işaret cedilla glifinden, kılavuz çizgileri çıkarılarak alındı)" },
      "Ç: C ve fonttaki çengel, kılavuz çizgileri olmadan",
    ],
    [
      { char: "İ", how: "I+dotaccent @(-4,199) (aralık ölçüldü) (ipucu yazıldı) (çapa)" },
      "İ: I ve fonttaki nokta, fontun kendi konumuyla, aralıkları çiziminden ölçülerek, küçük boyutlar için ipucu yazılarak",
    ],
    [
      { char: "ı", how: "i konturundan nokta çıkarıldı (aralık ölçüldü) (i'nin ipucu)" },
      "ı: i harfinin noktası kaldırılarak, aralıkları çiziminden ölçülerek, i'nin ipucuyla",
    ],
    [
      { char: "ı", how: "i konturundan nokta çıkarıldı (aralık ölçüldü) (işaret yeri ölçüldü)" },
      "ı: i harfinin noktası kaldırılarak, aralıkları çiziminden ölçülerek, " +
        "üstündeki işaretler x yüksekliğindeki harflerin hizasına konarak",
    ],
  ];
  for (const [entry, sentence] of created) {
    assert.equal(L.createdSentence(entry), sentence, entry.how);
  }
  const failed = [
    [{ char: "Ğ", reason: "breve işareti yok" }, "Ğ: fontta kısalık işareti yok"],
    [{ char: "Ö", reason: "taban harf yok" }, "Ö: fontta O harfi yok"],
    [{ char: "ı", reason: "ı üretilemedi (i'den nokta ayrılamadı)" }, "ı: i harfinin noktası ayrılamadı"],
    [{ char: "Ç", reason: "Glif bozuk" }, "Ç: Glif bozuk"],
    [
      { char: "ö", reason: "dieresis işareti fontta var ama işaret gibi görünmüyor" },
      "ö: fonttaki iki nokta işarete benzemiyor",
    ],
    [
      { char: "Ğ", reason: "breve işareti türetilemedi: kaynağının dokusu fontun işaretlerine uymuyor" },
      "Ğ: fontta kısalık işareti yok, yapılabilecek olanın dokusu fontun işaretlerine uymuyor",
    ],
  ];
  for (const [entry, sentence] of failed) {
    assert.equal(L.failedSentence(entry), sentence, entry.reason);
  }
  const rows = [
    [{ char: "Ş", status: "will_create", detail: "işaret: uni0327" }, "S ve fonttaki çengel ile eklenecek"],
    [
      { char: "Ş", status: "will_create", detail: "işaret: cedilla", layout: " (aralık ölçülecek) (ipucu yazılacak)" },
      "S ve fonttaki çengel ile eklenecek, aralıkları çiziminden ölçülecek, küçük boyutlar için ipucu yazılacak",
    ],
    [
      { char: "ı", status: "will_create", detail: "i'den üretilecek", layout: " (aralık ölçülecek) (i'nin ipucu)" },
      "i harfinden yapılacak, aralıkları çiziminden ölçülecek, i'nin ipucu korunacak",
    ],
    [{ char: "ı", status: "will_create", detail: "i'den üretilecek" }, "i harfinden yapılacak"],
    [
      { char: "İ", status: "will_create", detail: "işaret: nokta büyük harf iki noktasının birinden türetildi" },
      "I ve büyük harflerin iki noktasından biri ile eklenecek",
    ],
    [{ char: "Ğ", status: "missing_deps", detail: "Breve (˘) bulunamadı — ă/ŭ veya ˘ gerekli" }, "Fontta kısalık işareti yok"],
    [{ char: "Ü", status: "missing_deps", detail: "Taban harf yok (U+0055)" }, "Fontta U harfi yok"],
    [
      { char: "Ş", status: "missing_deps", detail: "cedilla işareti fontta var ama işaret gibi görünmüyor" },
      "Fonttaki çengel işarete benzemiyor",
    ],
    [
      {
        char: "İ",
        status: "missing_deps",
        detail: "dotaccent işareti türetilemedi: kaynağının dokusu fontun işaretlerine uymuyor",
      },
      "Fontta nokta yok, yapılabilecek olanın dokusu fontun işaretlerine uymuyor",
    ],
    [{ char: "ç", status: "present", detail: "Zaten var" }, "Fontta var"],
    [{ char: "ı", status: "unsupported", detail: "Yalnızca TTF (glyf)" }, "Yalnızca TrueType fontlara eklenebilir"],
    [
      { char: "ı", status: "unsupported", detail: "Yalnızca TTF (glyf) ve OTF (CFF)" },
      "Yalnızca TrueType ve OTF (CFF) fontlara eklenebilir",
    ],
  ];
  for (const [entry, sentence] of rows) {
    assert.equal(L.statusSentence(entry), sentence, entry.detail);
  }
  const texts = [
    ["Tüm Türkçe karakterler zaten mevcut.", "Tüm Türkçe harfler zaten var."],
    ["Hiçbir karakter oluşturulamadı.", "Hiçbir harf eklenemedi."],
    ["4 karakter eklendi: a karakter.ttf", "4 harf eklendi: a karakter.ttf"],
    ["Önizleme: 3 karakter eklendi (geçici dosya).", "Önizleme: 3 harf eklendi (geçici dosya)."],
    ["Font açılamadı: bozuk", "Font açılamadı: bozuk"],
  ];
  for (const [text, words] of texts) {
    assert.equal(L.peopleText(text), words);
  }
});

test("counts include the unsupported letters the analysis does not count", () => {
  const unsupported = Array.from({ length: 12 }, () => ({ status: "unsupported" }));
  assert.deepEqual(L.countsOf({ chars: unsupported, present: 0, will_create: 0, missing_deps: 0 }), {
    present: 0,
    will_create: 0,
    missing_deps: 0,
    unsupported: 12,
  });
  assert.deepEqual(L.countsOf({ chars: [] }), { present: 0, will_create: 0, missing_deps: 0, unsupported: 0 });
});

test("the circumflexed letters are counted apart, and only when the analysis has them", () => {
  assert.equal(L.circumflexCountsOf({ chars: [], present: 3 }), null);
  assert.deepEqual(
    L.circumflexCountsOf({
      present: 12,
      circumflex_chars: [{}, {}, {}, {}, {}, {}],
      circumflex_present: 2,
      circumflex_will_create: 3,
      circumflex_missing_deps: 1,
    }),
    { present: 2, will_create: 3, missing_deps: 1 },
  );
});

test("file names are the last component, a backslash separating only in Windows paths", () => {
  assert.equal(L.fileName("/a/b/Şık.ttf"), "Şık.ttf");
  assert.equal(L.fileName("C:\\Fonts\\Ağ.otf"), "Ağ.otf");
  assert.equal(L.fileName("yalın.ttf"), "yalın.ttf");
  assert.equal(L.fileName("\\\\sunucu\\fontlar\\Ağ.ttf"), "Ağ.ttf");
  // On Linux a backslash is a letter of the name.
  assert.equal(L.fileName("/home/u/back\\slash.ttf"), "back\\slash.ttf");
  assert.equal(L.fileName("ters\\bölü.ttf"), "ters\\bölü.ttf");
});

test("the placement box asks for the font's own mark positions, else the fixed rules", () => {
  assert.equal(L.placementOf(true), "font");
  assert.equal(L.placementOf(false), "rules");
  const rest = { outlines: "any", layout: "designer", containers: "all", circumflex: true };
  assert.deepEqual(L.optionsOf(true), { placement: "font", ...rest });
  assert.deepEqual(L.optionsOf(false), { placement: "rules", ...rest });
});

test("the replace question is singular for one font, and a complete font is told apart", () => {
  assert.match(L.replaceText(1), /^Bu adda bir font zaten var\. Yerine yeni font .*yanına yazılabilir\.$/);
  assert.match(L.replaceText(3), /^Bu adlarda fontlar zaten var\. Yerlerine yeni fontlar .*yanlarına yazılabilir\.$/);
  for (const count of [1, 3]) {
    assert.equal(L.replaceText(count).split(L.BESIDE_EXAMPLE).length, 2);
  }
  assert.equal(L.isComplete({ present: 12, chars: [] }), true);
  assert.equal(L.isComplete({ present: 11, will_create: 1, chars: [] }), false);
  assert.equal(L.isComplete({}), false);
});

test("what the page keeps with the window comes back as it was", () => {
  const result = { success: true, output: "/çıktı/Ağır-TR.ttf", created: [{ char: "ş" }] };
  const snapshot = L.pageSnapshot({
    fonts: [{ path: "/a/Ağır.ttf", result }, { path: "/b/İnce.otf" }],
    checks: { "only-missing": false, rename: true },
    sample: "Ağaç ılık İstanbul",
    outputFolder: "/çıktı",
    summary: { text: "1 font dönüştürüldü.", tone: "ok" },
  });
  // It crosses the bridge as JSON.
  const back = L.restoredState(JSON.parse(JSON.stringify(snapshot)));
  assert.deepEqual(back, {
    fonts: [
      { path: "/a/Ağır.ttf", result },
      { path: "/b/İnce.otf", result: null },
    ],
    checks: { "only-missing": false, rename: true },
    sample: "Ağaç ılık İstanbul",
    outputFolder: "/çıktı",
    summary: { text: "1 font dönüştürüldü.", tone: "ok" },
  });
  assert.deepEqual(L.restoredState(L.pageSnapshot({})), {
    fonts: [],
    checks: {},
    sample: "",
    outputFolder: null,
    summary: null,
  });
});

test("an account the page cannot use restores nothing, and its broken parts are left out", () => {
  for (const saved of [null, undefined, "metin", 3, [], {}, { version: 2, fonts: [] }]) {
    assert.equal(L.restoredState(saved), null, JSON.stringify(saved));
  }
  const back = L.restoredState({
    version: 1,
    fonts: [{ path: "/a.ttf", result: "bozuk" }, { path: "" }, null, { path: 7 }, { path: "/a.ttf" }, { path: "/b.ttf" }],
    checks: { rename: "evet", "only-missing": true },
    output_folder: 12,
    summary: { text: 5 },
  });
  assert.deepEqual(back, {
    fonts: [
      { path: "/a.ttf", result: null },
      { path: "/b.ttf", result: null },
    ],
    checks: { "only-missing": true },
    sample: "",
    outputFolder: null,
    summary: null,
  });
});

test("only a written result can be installed, and the install-all button counts what is left", () => {
  const written = { success: true, output: "/o/A-TR.ttf" };
  assert.equal(L.installable(written), true);
  assert.equal(L.installed(written), false);
  assert.equal(L.installed({ ...written, installed: "/home/u/.local/share/fonts/A-TR.ttf" }), true);
  for (const result of [null, { success: false, output: "/o/A-TR.ttf" }, { success: true }, { success: true, output: "" }]) {
    assert.equal(L.installable(result), false, JSON.stringify(result));
    assert.equal(L.installed(result), false, JSON.stringify(result));
  }
  assert.equal(L.installAllText(0), "Tümü yüklendi");
  assert.equal(L.installAllText(1), "Yükle (1 font)");
  assert.equal(L.installAllText(3), "Tümünü yükle (3 font)");
});
