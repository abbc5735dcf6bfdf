// Opens run's report in headless chromium as an engineer reads it, on the example line's full procedure and on
// the commissioning-faults run (a program not opened, one not closed, a report, message boxes, a picture that
// does not load): the header names the scenario and its file area as the scenario does, the summary lists
// every problem with a link that reaches its marked place in its moment, the timeline is drawn with its
// snapshots linked to their moments, a hidden panel is marked as hidden, a message box is drawn with its
// text and its OK key beside the panel, every picture loads, and no page is wider than a 1000 pixel window,
// on the screen or printed on A4.
// usage: node report_page_test.js SIM SCENARIOS
'use strict';
const assert = require('node:assert/strict');
const {spawnSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {launch, pixels} = require('./harness');

const [sim, scenarios] = process.argv.slice(2);
if (!sim || !scenarios) {
  console.error('usage: node report_page_test.js SIM SCENARIOS');
  process.exit(2);
}

const cases = [
  {scenario: 'full-procedure', problems: ['Report to the host: -2147467259 (0x80004005) in WerteLesen'],
   hidden: 'between machines: panel hidden', messages: []},
  {scenario: 'commissioning-faults',
   problems: ['Status 12 (not closed)', 'Message box: \u201CNo item found: M1_Function_7\u201D', 'Status 11 (not opened)',
              'Report to the host', 'Picture cannot be loaded: Standard\\MachineSymbol_M3_1280.gif',
              'Message box: \u201CPicture', 'Status 11 (not opened)'],
   hidden: 'between machines: panel hidden',
   messages: [{moment: 'no definition for function 7', text: 'No item found: M1_Function_7'}]},
];

// The share of pixels of the light grey of a message box (and of the grey panel).
function greyShare(p) {
  let grey = 0;
  for (let i = 0; i < p.data.length; i += 4)
    if (Math.abs(p.data[i] - 192) < 6 && Math.abs(p.data[i + 1] - 192) < 6 && Math.abs(p.data[i + 2] - 192) < 6) ++grey;
  return grey / (p.data.length / 4);
}

async function checkReport(browser, out, c) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto('file://' + path.join(out, 'index.html'));
  const what = c.scenario + ': ';

  // The header, as an acceptance protocol opens.
  const facts = await page.$$eval('table.facts tr', (rows) => Object.fromEntries(
      rows.map((r) => [r.querySelector('th').textContent, r.querySelector('td').textContent])));
  assert.equal(facts['Scenario'], c.scenario + '.json', what + JSON.stringify(facts));
  assert.equal(facts['File area'], '../line', what + 'named as the scenario names it');
  assert.match(facts['Control'], /^OvreltSchrittleiste \d+\.\d+\.\d+/);
  assert.match(facts['Played by'], /^schrittleiste-sim \d+\.\d+\.\d+$/);
  assert.match(facts['Time of the run'], /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC/);
  assert.ok(!(await page.content()).includes(path.dirname(scenarios)), what + 'no path of this machine');

  // Problems first, each linked to its marked place in its moment.
  const listed = await page.$$eval('#summary ul.problems li', (items) => items.map((li) => {
    const a = li.querySelector('a');
    const href = a ? a.getAttribute('href') : null;
    const target = href ? document.querySelector(href) : null;
    return {text: li.textContent, href, found: !!target,
            inMoment: !!(target && target.closest('section.moment')),
            marked: !!(target && target.closest('ul.problems') && target.closest('section.moment')),
            targetText: target ? target.textContent : ''};
  }));
  assert.equal(listed.length, c.problems.length, what + listed.map((l) => l.text).join('\n'));
  c.problems.forEach((p, i) => {
    assert.ok(listed[i].text.includes(p), what + `problem ${i}: ${listed[i].text}`);
    assert.ok(listed[i].found && listed[i].inMoment && listed[i].marked, what + 'its link reaches it: ' + listed[i].href);
    assert.ok(listed[i].text.includes(listed[i].targetText), what + 'the moment says the same: ' + listed[i].targetText);
  });
  // The link takes the reader there.
  if (listed.length) {
    await page.click('#summary ul.problems li a');
    await page.waitForFunction((href) => {
      const r = document.querySelector(href).getBoundingClientRect();
      return location.hash === href && r.top > -2 && r.top < window.innerHeight;
    }, {timeout: 5000}, listed[0].href);
  }

  // The timeline, its snapshots linked to their moments.
  const timeline = await page.$eval('svg.timeline', (svg) => ({
    width: svg.getBoundingClientRect().width, bars: svg.querySelectorAll('rect').length,
    links: [...svg.querySelectorAll('a')].map((a) => a.getAttribute('href')),
  }));
  const moments = await page.$$eval('section.moment[id^="moment-"]', (s) => s.map((e) => e.id));
  assert.ok(timeline.width > 600 && timeline.bars > 5, what + JSON.stringify(timeline));
  for (const m of moments) assert.ok(timeline.links.includes('#' + m), what + 'the timeline links ' + m);
  for (const href of timeline.links) assert.ok(await page.$(href), what + 'a timeline link reaches ' + href);

  // The hidden panel shown as hidden.
  const hidden = await page.$$eval('section.moment', (sections, name) => sections
      .filter((s) => s.querySelector('h3').textContent.includes(name))
      .map((s) => {
        const frame = s.querySelector('.panel-hidden');
        return {badge: s.querySelector('h3 .badge') ? s.querySelector('h3 .badge').textContent : '',
                frame: !!frame, label: frame ? getComputedStyle(frame, '::after').content : '',
                opacity: frame ? parseFloat(getComputedStyle(frame.querySelector('img')).opacity) : 1};
      }), c.hidden);
  assert.equal(hidden.length, 1, what + 'the hidden moment');
  assert.equal(hidden[0].badge, 'panel hidden');
  assert.ok(hidden[0].frame && hidden[0].label.includes('panel hidden') && hidden[0].opacity < 0.5,
            what + JSON.stringify(hidden[0]));
  const shownFrames = await page.$$eval('section.moment a.panel-frame:not(.panel-hidden)', (f) => f.length);
  assert.equal(shownFrames, moments.length - 1, what + 'every other panel is drawn as shown');

  // Message boxes drawn beside the panel, with their text and their OK key.
  for (const m of c.messages) {
    const box = await page.$$eval('section.moment', (sections, m) => {
      const s = sections.find((e) => e.querySelector('h3').textContent.includes(m.moment));
      const msg = s && s.querySelector('.msgbox');
      const panel = s && s.querySelector('.scene img');
      if (!msg || !panel) return null;
      const b = msg.getBoundingClientRect(), p = panel.getBoundingClientRect();
      return {text: msg.querySelector('.text').textContent, ok: msg.querySelector('.ok').textContent,
              beside: b.left >= p.right && b.top < p.bottom, id: s.id};
    }, m);
    assert.ok(box, what + 'a message box in ' + m.moment);
    assert.equal(box.text, m.text);
    assert.equal(box.ok, 'OK');
    assert.ok(box.beside, what + 'beside the panel');
    const el = await page.$(`#${box.id} .msgbox`);
    await el.scrollIntoView();
    assert.ok(greyShare(await pixels(browser, await el.screenshot())) > 0.4, what + 'drawn in the system grey');
  }

  // Every picture loads; nothing is wider than the window, on the screen or on A4 paper.
  const images = await page.$$eval('img', (imgs) => imgs.map((i) => ({src: i.getAttribute('src'), ok: i.complete &&
                                                                          i.naturalWidth > 0})));
  assert.ok(images.length >= moments.length && images.every((i) => i.ok), what + JSON.stringify(images));
  const width = () => page.evaluate(() => document.documentElement.scrollWidth);
  assert.ok(await width() <= 1000, what + 'scroll width ' + await width());
  await page.evaluate(() => document.querySelectorAll('details').forEach((d) => { d.open = true; }));
  assert.ok(await width() <= 1000, what + 'with the trace lines unfolded: ' + await width());
  await page.emulateMediaType('print');
  await page.setViewport({width: 718, height: 1000});  // A4 less its margins, at 96 dots per inch
  assert.ok(await width() <= 718, what + 'printed: ' + await width());
  assert.equal(await page.$eval('details.raw', (d) => getComputedStyle(d).display), 'none', 'printed without traces');
  assert.deepEqual(errors, []);
  await page.close();
}

async function main() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'report-page-'));
  const browser = await launch(work, {width: 1000, height: 900});
  try {
    for (const c of cases) {
      const out = path.join(work, c.scenario);
      const run = spawnSync(sim, ['run', path.join(scenarios, c.scenario + '.json'), '--out', out],
                            {encoding: 'utf8'});
      assert.equal(run.status, 0, run.stdout + run.stderr);
      assert.ok(fs.existsSync(path.join(out, 'report.pdf')), 'report.pdf beside index.html');
      await checkReport(browser, out, c);
    }
  } finally {
    await browser.close();
    fs.rmSync(work, {recursive: true, force: true});
  }
}

main().catch((e) => {
  console.error(e && e.stack || e);
  process.exit(1);
});
