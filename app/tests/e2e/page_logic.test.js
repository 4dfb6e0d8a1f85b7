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
  assert.equal(L.batchSummary(3, 1, 4), "3/4 font dönüştürüldü. 1 fontta Türkçe harfler hâlâ eksik.");
  assert.equal(L.batchSummary(3, 0, 4), "3/4 font dönüştürüldü.");
});

test("a drop's folders and files that are not fonts are told in one message each", () => {
  const texts = L.dropReportTexts({
    folders: [{ path: "/a/Fontlar", fonts: 12 }, { path: "/b/Boş", fonts: 0 }],
    skipped: ["/a/not.txt", "/a/b.pdf"],
  });
  assert.equal(texts.folders, "“Fontlar” klasöründen 12 font, “Boş” klasöründen 0 font eklendi.");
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
  ];
  for (const [entry, sentence] of failed) {
    assert.equal(L.failedSentence(entry), sentence, entry.reason);
  }
  const rows = [
    [{ char: "Ş", status: "will_create", detail: "işaret: uni0327" }, "S ve fonttaki çengel ile eklenecek"],
    [
      { char: "İ", status: "will_create", detail: "işaret: nokta büyük harf iki noktasının birinden türetildi" },
      "I ve büyük harflerin iki noktasından biri ile eklenecek",
    ],
    [{ char: "Ğ", status: "missing_deps", detail: "Breve (˘) bulunamadı — ă/ŭ veya ˘ gerekli" }, "Fontta kısalık işareti yok"],
    [{ char: "Ü", status: "missing_deps", detail: "Taban harf yok (U+0055)" }, "Fontta U harfi yok"],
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
