// Drives saved view() pages in headless chromium and checks what they
// show against what R expects. Usage: node check-view.js cases.json
// results.json. The cases name the pages and, step by step, keys to
// press, elements to click and what the page must then show (the node,
// the stones as data-point/data-color, the comment, the marks, text, or
// text to wait for). A page may be served from `local` (a Shiny app).
// The results list every mismatch, console error and network request.
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const puppeteer = require("puppeteer-core");

function chromiumPath(given) {
  const candidates = [given, process.env.CHROMIUM, "/usr/bin/chromium", "/usr/bin/chromium-browser"];
  for (const c of candidates) if (c && fs.existsSync(c)) return c;
  throw new Error("no chromium found (set CHROMIUM)");
}

async function shown(page) {
  return page.evaluate(() => {
    const board = document.querySelector(".iv-board");
    const stones = Array.from(document.querySelectorAll(".iv-stones [data-point][data-color]"))
      .map((e) => e.getAttribute("data-point") + ":" + e.getAttribute("data-color")).sort();
    const marks = Array.from(document.querySelectorAll(".iv-marks [data-mark], .iv-dim-layer [data-mark]"))
      .map((e) => e.getAttribute("data-mark") + ":" + e.getAttribute("data-point")).sort();
    const labels = Array.from(document.querySelectorAll(".iv-marks [data-mark=LB] text"))
      .map((e) => e.textContent);
    const text = (sel) => { const e = document.querySelector(sel); return e ? e.textContent : null; };
    return {
      node: board && Number(board.getAttribute("data-node")),
      move: board && Number(board.getAttribute("data-move")),
      stones, marks, labels,
      comment: text(".iv-comment"),
      header: text(".iv-header"),
      status: text(".iv-status"),
      faults: text(".iv-faults") + " " + text(".iv-node-faults"),
      variations: Array.from(document.querySelectorAll("[data-variation]")).length,
      pwned: window.__pwned === undefined ? null : String(window.__pwned)
    };
  });
}

function compare(name, got, want, failures) {
  for (const key of Object.keys(want)) {
    if (key === "contains") {
      for (const [field, text] of Object.entries(want[key])) {
        if (typeof got[field] !== "string" || !got[field].includes(text)) {
          failures.push(`${name}: ${field} ${JSON.stringify(got[field])} does not contain ${JSON.stringify(text)}`);
        }
      }
      continue;
    }
    const g = got[key];
    // R writes vectors of length one as scalars.
    const w = Array.isArray(got[key]) && !Array.isArray(want[key]) ? [want[key]] : want[key];
    const same = Array.isArray(w) ? JSON.stringify([...w].sort()) === JSON.stringify(g) :
      JSON.stringify(w) === JSON.stringify(g);
    if (!same) {
      failures.push(`${name}: ${key} is ${JSON.stringify(g)}, expected ${JSON.stringify(w)}`);
    }
  }
}

async function main() {
  const [casesFile, resultsFile] = process.argv.slice(2);
  const cases = JSON.parse(fs.readFileSync(casesFile, "utf8"));
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "ishikor-chromium-"));
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    `--user-data-dir=${profile}`];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: chromiumPath(cases.chromium), args,
    headless: true, pipe: true });
  const failures = [];
  const timings = {};
  try {
    for (const c of cases.pages) {
      const page = await browser.newPage();
      await page.setViewport({ width: c.width || 900, height: c.height || 700 });
      page.on("console", (m) => { if (m.type() === "error") failures.push(`${c.name}: console error: ${m.text()}`); });
      page.on("pageerror", (e) => failures.push(`${c.name}: page error: ${e.message}`));
      page.on("dialog", async (d) => { failures.push(`${c.name}: a dialog opened: ${d.message()}`); await d.dismiss(); });
      await page.setRequestInterception(true);
      page.on("request", (r) => {
        // Browsers ask a server for its icon on their own.
        if (r.url().endsWith("/favicon.ico")) return r.respond({ status: 204, body: "" });
        const local = c.local && r.url().startsWith(c.local);
        if (local || r.url().startsWith("file:") || r.url().startsWith("data:")) return r.continue();
        failures.push(`${c.name}: request to ${r.url()}`);
        r.abort();
      });
      const started = Date.now();
      await page.goto(c.url, { waitUntil: "load" });
      await page.waitForSelector(".iv-board[data-node]", { timeout: 30000 });
      timings[c.name] = Date.now() - started;
      await page.focus(".iv");
      let step = 0;
      for (const s of c.steps || []) {
        step++;
        const label = `${c.name}, step ${step}`;
        const t0 = Date.now();
        if (s.key) for (let i = 0; i < (s.times || 1); i++) await page.keyboard.press(s.key);
        if (s.click) {
          const e = await page.$(s.click);
          if (!e) { failures.push(`${label}: nothing to click at ${s.click}`); continue; }
          await e.click();
        }
        if (s.check) await page.click(s.check);
        if (s.clickAt) {
          // A point of an element, in CSS pixels from its content box.
          const e = await page.$(s.clickAt.selector);
          const box = e && await e.boxModel();
          if (!box) { failures.push(`${label}: nothing to click at ${s.clickAt.selector}`); continue; }
          await page.mouse.click(box.content[0].x + s.clickAt.x, box.content[0].y + s.clickAt.y);
        }
        if (s.waitText) {
          try {
            await page.waitForFunction((sel, text) => {
              const e = document.querySelector(sel);
              return e && e.textContent.trim() === text;
            }, { timeout: 10000 }, s.waitText.selector, s.waitText.text);
          } catch (e) {
            const now = await page.evaluate((sel) => {
              const e = document.querySelector(sel);
              return e ? e.textContent : null;
            }, s.waitText.selector);
            failures.push(`${label}: ${s.waitText.selector} shows ${JSON.stringify(now)}, expected ${JSON.stringify(s.waitText.text)}`);
          }
        }
        if (s.timing) timings[`${c.name}: ${s.timing}`] = Date.now() - t0;
        if (s.expect) compare(label, await shown(page), s.expect, failures);
        if (s.screenshot && cases.screenshots) {
          await page.screenshot({ path: path.join(cases.screenshots, s.screenshot) });
        }
      }
      await page.close();
    }
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  fs.writeFileSync(resultsFile, JSON.stringify({ failures, timings }, null, 1));
}

main().catch((e) => {
  console.error(e && e.stack || String(e));
  process.exit(2);
});
