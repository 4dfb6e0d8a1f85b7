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

test("only fonts not in the list yet are added, each once", () => {
  assert.deepEqual(
    L.newPaths(["/a.ttf"], ["/a.ttf", "/b.ttf", "/b.ttf", "", null, 7, "/c.otf"]),
    ["/b.ttf", "/c.otf"],
  );
  assert.deepEqual(L.newPaths([], null), []);
});

test("a conversion result is read as created, unchanged or failed", () => {
  const cases = [
    [{ path: "/a.ttf", success: true, output: "/o/a-TR.ttf", created: [{}], skipped: [], failed: [], message: "" }, "created"],
    [{ success: false, error: "Hiçbir karakter oluşturulamadı.", failed: [], skipped: [{}] }, "unchanged"],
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

test("file names are the last component whichever separator the path uses", () => {
  assert.equal(L.fileName("/a/b/Şık.ttf"), "Şık.ttf");
  assert.equal(L.fileName("C:\\Fonts\\Ağ.otf"), "Ağ.otf");
  assert.equal(L.fileName("yalın.ttf"), "yalın.ttf");
});

test("the placement box asks for the font's own mark positions, else the fixed rules", () => {
  assert.equal(L.placementOf(true), "font");
  assert.equal(L.placementOf(false), "rules");
});
