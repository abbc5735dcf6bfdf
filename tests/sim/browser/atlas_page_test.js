// Opens the example line's atlas in headless chromium: every cell's panel is drawn (loaded, the panel's
// yellow with text on it, at the picture's own size), the summary is there, and "only flagged" leaves
// the flagged steps alone.
// usage: node atlas_page_test.js SIM FILEAREA
'use strict';
const assert = require('node:assert/strict');
const {spawnSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {launch, pixels, yellowShare, darkShare} = require('./harness');

const [sim, area] = process.argv.slice(2);
if (!sim || !area) {
  console.error('usage: node atlas_page_test.js SIM FILEAREA');
  process.exit(2);
}

async function main() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'atlas-page-'));
  const out = path.join(work, 'atlas');
  const made = spawnSync(sim, ['atlas', area, '--out', out], {encoding: 'utf8'});
  // The example line has texts that do not fit: flagged, not failed.
  assert.equal(made.status, 1, made.stdout + made.stderr);
  const browser = await launch(work, {width: 1400, height: 1000});
  try {
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto('file://' + path.join(out, 'index.html'));
    // Lazy pictures load when scrolled to; here every one is wanted at once.
    const cells = await page.$$eval('td', (tds) => Promise.all(tds.map(async (td) => {
      const img = td.querySelector('img');
      if (!img) return {drawn: false};
      img.loading = 'eager';
      try {
        await img.decode();
      } catch (e) {
        return {drawn: false, src: img.getAttribute('src')};
      }
      return {drawn: img.naturalWidth > 0, src: img.getAttribute('src'), width: img.naturalWidth,
              shown: img.getBoundingClientRect().width};
    })));
    const steps = await page.$$eval('tbody tr', (rows) => rows.length);
    const columns = await page.$$eval('thead tr:nth-child(2) th', (th) => th.length);
    assert.ok(steps >= 9 && columns === 6, `${steps} steps, ${columns} columns`);
    assert.equal(cells.length, steps * columns);
    for (const c of cells) {
      assert.ok(c.drawn, 'not drawn: ' + c.src);
      assert.equal(c.shown, c.width, 'shown at its own size: ' + c.src);
    }

    const imgs = await page.$$('td img');
    for (const img of imgs) {
      const p = await pixels(browser, await img.screenshot());
      const src = await img.evaluate((e) => e.getAttribute('src'));
      assert.ok(yellowShare(p, 0, p.width) > 0.5, 'a yellow panel: ' + src);
      assert.ok(darkShare(p) > 0.005, 'with text and frames on it: ' + src);
    }

    const summary = await page.$eval('#summary', (e) => e.textContent);
    assert.match(summary, /panels, [1-9]\d* flagged/);
    const flaggedRows = await page.$$eval('tbody tr.flagged', (rows) => rows.length);
    assert.ok(flaggedRows > 0 && flaggedRows < steps, `${flaggedRows} of ${steps} steps flagged`);
    await page.click('#onlyFlagged');
    const visible = await page.$$eval('tbody tr', (rows) => rows.filter((r) => r.offsetParent !== null).length);
    assert.equal(visible, flaggedRows);
    const flags = await page.$$eval('tbody tr.flagged li', (li) => li.map((l) => l.textContent));
    assert.ok(flags.some((f) => f.startsWith('Texts/de.json: @MaterialChange.M2.4: needs more than the two lines')),
              flags.join('\n'));
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
    fs.rmSync(work, {recursive: true, force: true});
  }
}

main().catch((e) => {
  console.error(e && e.stack || e);
  process.exit(1);
});
