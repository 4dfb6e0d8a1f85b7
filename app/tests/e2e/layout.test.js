// "Dönüştür", the progress and the batch summary stay in view and clickable at
// the window's smallest size and a little above it, whatever sans-serif
// font the desktop gives the page (each run sees only the one family its
// private fontconfig lists), in a light and in a dark desktop theme.
"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { after, test } = require("node:test");
const h = require("./harness");

h.requireEnvironment();

// Tall (Noto Sans) and wide (DejaVu Sans) interface fonts, from the Debian
// packages the tests install (scripts/deps.sh test).
const FAMILIES = [
  {
    family: "Noto Sans",
    dir: "/usr/share/fonts/truetype/noto",
    files: /^NotoSans-(Regular|Bold|SemiBold|Medium)\.ttf$/,
    dark: false,
  },
  { family: "DejaVu Sans", dir: "/usr/share/fonts/truetype/dejavu", files: /^DejaVuSans(-Bold)?\.ttf$/, dark: true },
];
const SIZES = [
  [880, 580],
  [1024, 700],
];

const sandboxes = [];
after(() => sandboxes.forEach((sandbox) => sandbox.remove()));

// A fontconfig that knows only `files` of `dir`.
function privateFontconfig(sandbox, { dir, files }) {
  const fonts = path.join(sandbox.root, "fonts");
  fs.mkdirSync(fonts);
  const chosen = fs.existsSync(dir) ? fs.readdirSync(dir).filter((name) => files.test(name)) : [];
  for (const name of chosen) {
    fs.symlinkSync(path.join(dir, name), path.join(fonts, name));
  }
  const config = path.join(sandbox.root, "fonts.conf");
  fs.writeFileSync(
    config,
    `<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>${fonts}</dir>
  <cachedir>${path.join(sandbox.root, "fontconfig-cache")}</cachedir>
</fontconfig>
`,
  );
  return { config, found: chosen.length > 0 };
}

// Whether the element is in the viewport and is what a click at its middle
// reaches (nothing covers it).
const IN_REACH = `
  const e = document.querySelector(arguments[0]);
  const r = e.getBoundingClientRect();
  const x = r.left + r.width / 2;
  const y = r.top + r.height / 2;
  const hit = document.elementFromPoint(x, y);
  return {
    inside: r.height > 0 && r.top >= 0 && r.left >= 0 && r.bottom <= innerHeight && r.right <= innerWidth,
    reached: Boolean(hit && (hit === e || e.contains(hit))),
    box: [Math.round(r.top), Math.round(r.bottom), innerHeight],
  };`;

async function assertInReach(s, css, what) {
  const reach = await s.exec(IN_REACH, css);
  assert.ok(reach.inside && reach.reached, `${what}: ${css} ${JSON.stringify(reach)}`);
}

// The page brings the summary into view once it shows it; until it is there.
async function waitInReach(s, css, what) {
  let reach;
  try {
    await h.waitFor(`${what}: ${css} görünür`, async () => {
      reach = await s.exec(IN_REACH, css);
      return reach.inside && reach.reached;
    });
  } catch (error) {
    error.message += ` ${JSON.stringify(reach)}`;
    throw error;
  }
}

const widths = new Map();

for (const face of FAMILIES) {
  const theme = face.dark ? "dark" : "light";
  test(`with ${face.family} as the only interface font, ${theme}, the main action is in reach at every small size`, async () => {
    const sandbox = h.makeSandbox({ recorder: false });
    sandboxes.push(sandbox);
    const fontconfig = privateFontconfig(sandbox, face);
    assert.ok(fontconfig.found, `${face.family} kurulu değil (scripts/deps.sh test)`);
    const fontsDir = path.join(sandbox.work, "Fontlar");
    fs.mkdirSync(fontsDir);
    for (const [name, source] of [
      ["Serif.ttf", "FreeSerif-ascii-marks.ttf"],
      ["Ağır.ttf", "AtariSmall.ttf"],
      ["Mizah.ttf", "Humor-Sans.ttf"],
    ]) {
      fs.copyFileSync(h.testdata(source), path.join(fontsDir, name));
    }
    const env = { FONTCONFIG_FILE: fontconfig.config, ...(face.dark ? { GTK_THEME: "Adwaita:dark" } : {}) };
    const app = await h.launch({ sandbox, env });
    const s = app.session;
    try {
      // The page follows the desktop's theme.
      const scheme = await s.exec(
        "return [matchMedia('(prefers-color-scheme: dark)').matches, getComputedStyle(document.body).backgroundColor];",
      );
      assert.deepEqual(scheme, face.dark ? [true, "rgb(15, 23, 42)"] : [false, "rgb(248, 250, 252)"]);
      // The page's text is set in that family (and in no other: the
      // families the page names first are not there).
      const measured = await s.exec(`
        const probe = (family) => {
          const span = document.createElement("span");
          span.textContent = "Dönüştür ĞÜŞİÖÇ ğüşıöç 0123";
          if (family) span.style.fontFamily = family;
          document.body.appendChild(span);
          const width = span.getBoundingClientRect().width;
          span.remove();
          return width;
        };
        return { page: probe(null), family: probe(arguments[0]) };`, `"${face.family}"`);
      assert.equal(measured.page, measured.family, JSON.stringify(measured));
      widths.set(face.family, measured.page);

      await s.click("#pick-fonts");
      await h.chooseAllFontsIn(app.display, fontsDir);
      await s.waitForScript("üç kart", "return document.querySelectorAll('.font-card').length === 3;");

      const [width, height] = SIZES[0];
      await s.command("POST", "/window/rect", { width, height });
      await h.waitFor("en küçük boyut", async () => (await s.exec("return innerHeight;")) <= height);
      await assertInReach(s, "#convert", `${width}×${height}`);
      await s.click("#convert");
      await s.waitForScript("özet", "return !document.getElementById('batch-summary').hidden;", { timeout: 30000 });
      await waitInReach(s, "#batch-summary", `${width}×${height}`);
      await assertInReach(s, "#progress-text", `${width}×${height}`);
      // Scrolling the list to its end moves neither.
      await s.exec("const m = document.getElementById('main'); m.scrollTo(0, m.scrollHeight);");
      await assertInReach(s, "#convert", `${width}×${height}, liste sonunda`);
      await s.screenshot(h.artifactPath(`layout-${face.family.replace(/ /g, "-")}-${theme}-${width}x${height}.png`));

      for (const [w, ht] of SIZES.slice(1)) {
        await s.command("POST", "/window/rect", { width: w, height: ht });
        await h.waitFor(`${w}×${ht}`, async () => (await s.exec("return innerWidth;")) >= w - 20);
        await assertInReach(s, "#convert", `${w}×${ht}`);
        await assertInReach(s, "#batch-summary", `${w}×${ht}`);
      }
    } finally {
      await app.close();
    }
  });
}

test("the two interface fonts differ, so each run tried a layout of its own", () => {
  assert.equal(widths.size, FAMILIES.length);
  const [first, second] = [...widths.values()];
  assert.notEqual(first, second);
});
