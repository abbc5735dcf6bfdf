// Opens the example line's atlas in headless chromium in a window 1000 pixels wide: every cell's panel is
// drawn (loaded, the panel's yellow with text on it, at the picture's own size), the page is never wider
// than the window, the list of flags leads to their panels, the header row and the step column stay in
// view while the table scrolls, and "only flagged" leaves the flagged cells alone.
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
  const browser = await launch(work, {width: 1000, height: 800});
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

    // The pictures the cells show, as the browser decodes them: the table clips them to its box.
    for (const src of await page.$$eval('td img', (imgs) => imgs.map((e) => e.getAttribute('src')))) {
      const p = await pixels(browser, fs.readFileSync(path.join(out, src)));
      assert.ok(yellowShare(p, 0, p.width) > 0.5, 'a yellow panel: ' + src);
      assert.ok(darkShare(p) > 0.005, 'with text and frames on it: ' + src);
    }

    const summary = await page.$eval('#summary', (e) => e.textContent);
    assert.match(summary, /panels, [1-9]\d* flagged/);
    const pageWidth = () => page.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
    const [wide, window] = await pageWidth();
    assert.ok(wide <= window, `the page is ${wide} pixels wide in a window of ${window}`);

    // The list of flags names where each stands and links to a flagged panel, shown where the link leads.
    const listed = await page.$$eval('.flag-list li', (li) => li.map((l) => l.textContent));
    assert.ok(listed.some((l) => l.includes('de at 1280 pixels: Texts/de.json: @MaterialChange.M2.4: needs more ' +
                                              'than the two lines')), listed.join('\n'));
    const links = await page.$$eval('.flag-list a', (a) => a.map((l) => l.getAttribute('href')));
    assert.ok(links.length >= 2, links.join(' '));
    for (const href of links) {
      assert.equal(await page.$eval(href, (td) => td.tagName + ' ' + td.className), 'TD flagged', href);
      await page.click(`.flag-list a[href="${href}"]`);
      const seen = await page.$eval(href, (td) => {
        const r = td.getBoundingClientRect();
        const at = document.elementFromPoint(r.left + 8, r.top + 8);
        return r.top >= 0 && r.left >= 0 && r.top < window.innerHeight && r.left < window.innerWidth && td.contains(at);
      });
      assert.ok(seen, href + ' is in view and not under the header row or the step column');
    }

    // Scrolled to the far corner, the table still shows its header row and its step column.
    const kept = await page.evaluate(() => {
      const box = document.querySelector('.atlas-scroll');
      box.scrollIntoView();
      box.scrollTop = box.scrollHeight;
      box.scrollLeft = box.scrollWidth;
      const r = box.getBoundingClientRect();
      const top = document.elementFromPoint(r.left + r.width / 2, r.top + 4);
      const left = document.elementFromPoint(r.left + 4, r.top + r.height / 2);
      return {moved: box.scrollTop > 0 && box.scrollLeft > 0, header: !!top.closest('thead'),
              step: !!left.closest('th.step') && !left.closest('thead')};
    });
    assert.deepEqual(kept, {moved: true, header: true, step: true});

    // Only flagged: every row and every column shown holds a flagged cell, every picture shown is a flagged
    // cell's, and the languages' headers span the columns that are left.
    const flaggedRows = await page.$$eval('tbody tr.flagged', (rows) => rows.length);
    assert.ok(flaggedRows > 0 && flaggedRows < steps, `${flaggedRows} of ${steps} steps flagged`);
    await page.click('#onlyFlagged');
    const left = await page.evaluate(() => {
      const shown = (e) => e.getClientRects().length > 0;
      const rows = [...document.querySelectorAll('tbody tr')].filter(shown);
      const columns = [...document.querySelectorAll('thead tr:nth-child(2) th')].map(shown);
      const cells = rows.map((r) => [...r.querySelectorAll('td')].filter(shown));
      return {
        rows: rows.length,
        columns: columns.filter((c) => c).length,
        everyRowFlagged: cells.every((row) => row.some((td) => td.classList.contains('flagged'))),
        everyColumnFlagged: columns.every((c, i) => !c || rows.some((r) => r.querySelectorAll('td')[i].classList.contains('flagged'))),
        picturesOnlyFlagged: [...document.querySelectorAll('td img')].filter(shown).every((img) => img.closest('td.flagged')),
        flaggedShown: [...document.querySelectorAll('td.flagged img')].every(shown),
        spans: [...document.querySelectorAll('th.lang')].filter((th) => !th.hidden).reduce((n, th) => n + th.colSpan, 0),
      };
    });
    assert.deepEqual(left, {rows: flaggedRows, columns: left.spans, everyRowFlagged: true, everyColumnFlagged: true,
                            picturesOnlyFlagged: true, flaggedShown: true, spans: left.spans});
    assert.ok(left.columns > 0 && left.columns < columns, `${left.columns} of ${columns} columns left`);
    const [narrow] = await pageWidth();
    assert.ok(narrow <= window, `filtered, the page is ${narrow} pixels wide`);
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
