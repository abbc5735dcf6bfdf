// Drives the serve page in headless chromium on a screen of 1280 by 800 pixels as an engineer would: the page
// fits the screen with the panel at its true size on top, a hidden panel is marked, the line is set, the
// drawn panel's pixels read, the OK key clicked on it and pressed from the keyboard, the trace read in plain
// words and filtered, a bad action told in the session's words, and the session recorded, saved and
// replayed with `run`.
// usage: node serve_page_test.js SIM FILEAREA
'use strict';
const assert = require('node:assert/strict');
const {spawnSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {startServe} = require('./serve_process');
const {launch, pixels, yellowShare} = require('./harness');

const [sim, area] = process.argv.slice(2);
if (!sim || !area) {
  console.error('usage: node serve_page_test.js SIM FILEAREA');
  process.exit(2);
}

const kAck = 'Ch1.M2_T_zyk_allge<.mM2_mw_visubits>';
const kWait = {timeout: 20000};

const api = (page, method, url, body) => page.evaluate(async (method, url, body) => {
  const token = new URLSearchParams(location.search).get('token');
  const r = await fetch(url, {method, headers: {'X-Token': token, 'Content-Type': 'application/json'},
                              body: body === undefined ? undefined : JSON.stringify(body)});
  return r.json();
}, method, url, body);

async function panelShot(page, browser) {
  const img = await page.$('#panel');
  return pixels(browser, await img.screenshot());
}

// Waits until the page has loaded a new drawing of the panel, other than `previous`; returns its address.
async function newPanel(page, previous) {
  await page.waitForFunction((previous) => {
    const img = document.getElementById('panel');
    return img.src && img.src !== previous && img.complete && img.naturalWidth > 0;
  }, kWait, previous);
  return page.$eval('#panel', (e) => e.src);
}

const clock = (page) => page.$eval('#clock', (e) => parseFloat(e.textContent));

// Plays a second of virtual time with the page's button.
async function oneSecond(page) {
  const from = await clock(page);
  await page.click('button[data-ms="1000"]');
  await page.waitForFunction((until) => parseFloat(document.getElementById('clock').textContent) >= until, kWait,
                             from + 1);
}

// The trace with each idle line again the ticks it stands for, each with the reads of the tick before:
// a run of idle ticks can reach past the end of a recording.
function unfold(lines) {
  const out = [];
  let reads = [], tickTime = null, inTick = false;
  for (const l of lines) {
    if (l.ev === 'idle') {
      for (let k = 0; k < l.ticks; ++k) {
        const t = l.ticks === 1 ? l.t : l.t + Math.floor((l.last - l.t) * k / (l.ticks - 1));
        out.push({t, ev: 'tick'}, ...reads.map((r) => Object.assign({}, r, {t})));
      }
      inTick = false;
      continue;
    }
    if (l.ev === 'tick') { inTick = true; tickTime = l.t; reads = []; }
    else if (inTick && l.ev === 'read' && l.t === tickTime) reads.push(l);
    else inTick = false;
    out.push(l);
  }
  return out;
}

// Saves the session from the page, plays the saved scenario with `run` and gives both traces up to its end,
// unfolded.
async function saveAndReplay(page, sim, out, work, name) {
  await page.$eval('#saveName', (e, name) => { e.value = name; }, name);
  await page.$eval('#saved', (e) => { e.textContent = ''; });
  await page.click('#save');
  await page.waitForFunction(() => document.getElementById('saved').textContent.startsWith('saved '), kWait);
  const saved = path.join(out, name);
  const until = JSON.parse(fs.readFileSync(saved, 'utf8')).until;
  const whole = unfold((await api(page, 'GET', '/api/trace')).lines);
  const replayDir = path.join(work, 'replay-' + name);
  const replay = spawnSync(sim, ['run', saved, '--out', replayDir], {encoding: 'utf8'});
  assert.equal(replay.status, 0, replay.stderr);
  const replayed = unfold(fs.readFileSync(path.join(replayDir, 'trace.jsonl'), 'utf8').trim().split('\n')
                              .map((l) => JSON.parse(l)));
  return {whole, live: whole.filter((l) => l.t <= until), replayed};
}

const listed = (page, id) => page.$eval('#' + id, (e) => e.textContent);

// serve started on the full procedure, its page open once the scenario's first lines are shown; `body`
// gets the page, and serve is stopped however it ends.
async function onFullProcedure(browser, sim, area, out, body) {
  const scenario = path.join(area, '..', 'scenarios', 'full-procedure.json');
  const served = await startServe(sim, area, out, ['--scenario', scenario]);
  try {
    const page = await browser.newPage();
    await page.goto(served.url);
    await page.waitForFunction(() => document.getElementById('trace').children.length > 0, kWait);
    await body(page);
    await page.close();
  } finally {
    served.child.kill('SIGINT');
    await served.exited;
  }
}

// The full procedure's editor open: its program ended and a window of no program closed with the
// desktop list's buttons, and the session replayed.
async function desktopButtons(browser, sim, area, work) {
  const out = path.join(work, 'out-desktop');
  await onFullProcedure(browser, sim, area, out, async (page) => {
    for (let i = 0; i < 6; ++i) await oneSecond(page);
    // The form shows the world as the scenario made it by now: machine 1 at step 2, the host's start set.
    const form = await page.evaluate(() => ({machine: document.getElementById('machine').value,
                                             step: document.getElementById('step').value,
                                             start: document.getElementById('start').checked,
                                             handOk: document.getElementById('handOk').checked}));
    assert.deepEqual(form, {machine: '1', step: '2', start: true, handOk: true}, JSON.stringify(form));
    assert.ok((await listed(page, 'windows')).includes('recipe.txt - Notepad'), await listed(page, 'windows'));
    assert.equal(await page.$$eval('#windows button', (b) => b.length),
                 await page.$$eval('#windows li', (l) => l.length) - 1, 'every window but the host\'s has a button');
    await page.click('button[data-end="notepad.exe"]');
    await page.waitForFunction(() => document.querySelector('#trace li[data-ev="endProgram"]'), kWait);
    assert.ok(!(await listed(page, 'windows')).includes('Notepad'), 'its window went with it');
    assert.ok((await listed(page, 'programs')).includes('(ended)'), await listed(page, 'programs'));
    await page.click('button[data-close="Line overview"]');
    await page.waitForFunction(() => document.querySelector('#trace li[data-ev="closeWindow"]'), kWait);
    assert.ok(!(await listed(page, 'windows')).includes('Line overview'));
    await oneSecond(page);
    const {live, replayed} = await saveAndReplay(page, sim, out, work, 'desktop.json');
    assert.ok(live.some((l) => l.ev === 'endProgram' && l.processes === 1), 'the end is in the trace');
    assert.deepEqual(replayed, live);
  });
}

// The full procedure with the remote terminal open, ended with the page's button: the control closes the
// terminal and the error-report object, the trace is written, the page takes no more actions but Save, and
// the saved scenario's run writes the same trace.
async function endButton(browser, sim, area, work) {
  const out = path.join(work, 'out-end');
  await onFullProcedure(browser, sim, area, out, async (page) => {
    await api(page, 'POST', '/api/advance', {ms: 18000});
    await oneSecond(page);  // logged in on the terminal
    const endAt = (await api(page, 'GET', '/api/state')).now;
    page.once('dialog', (d) => d.accept());
    await page.click('#end');
    await page.waitForFunction(() => document.getElementById('ended').textContent.startsWith('ended at '), kWait);
    await page.waitForFunction(() => document.querySelector('#trace li[data-ev="closeReport"]'), kWait);
    const disabled = await page.evaluate(() => ['end', 'pressOk', 'run', 'inject', 'record', 'save', 'saveName']
        .map((id) => [id, document.getElementById(id).disabled]));
    assert.deepEqual(Object.fromEntries(disabled), {end: true, pressOk: true, run: true, inject: true, record: true,
                                                     save: false, saveName: false});
    const written = fs.readFileSync(path.join(out, 'trace.jsonl'), 'utf8').trim().split('\n').map((l) => JSON.parse(l));
    assert.deepEqual((await api(page, 'GET', '/api/trace')).lines, written, 'the page\'s trace is the file\'s');
    const ends = written.filter((l) => l.t >= endAt && !['tick', 'read', 'idle', 'snapshot'].includes(l.ev)).map((l) => l.ev);
    assert.deepEqual(ends, ['postMessage', 'windowClosed', 'postMessage', 'windowClosed', 'closeReport']);
    const {whole, replayed} = await saveAndReplay(page, sim, out, work, 'ended.json');
    assert.deepEqual(replayed, whole, 'the saved scenario\'s run ends the same way');
  });
}

async function main() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'serve-page-'));
  const out = path.join(work, 'out');
  const {child, url, exited} = await startServe(sim, area, out);
  const browser = await launch(work, {width: 1280, height: 800});
  try {
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    const response = await page.goto(url);
    assert.equal(response.status(), 200);
    const idle = await newPanel(page, '');
    const before = await panelShot(page, browser);
    assert.ok(yellowShare(before, 0, before.width) < 0.1, 'the idle panel is not yellow');

    // The page fits the screen: nothing scrolls sideways, and the panel is on top at its true size.
    const fit = await page.evaluate(() => {
      const img = document.getElementById('panel'), r = img.getBoundingClientRect();
      return {wide: document.documentElement.scrollWidth, window: window.innerWidth, top: r.top, left: r.left,
              right: r.right, shown: r.width, natural: img.naturalWidth};
    });
    assert.ok(fit.wide <= fit.window, `the page is ${fit.wide} pixels wide on a screen of ${fit.window}`);
    assert.ok(fit.natural > 1200 && fit.shown === fit.natural, `the panel at its true size: ${JSON.stringify(fit)}`);
    assert.ok(fit.top < 120 && fit.left >= 0 && fit.right <= fit.window, `the panel in view on top: ${JSON.stringify(fit)}`);
    // In a window 1000 pixels wide the panel's band scrolls in itself, never the page.
    await page.setViewport({width: 1000, height: 800, deviceScaleFactor: 1});
    const narrow = await page.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
    assert.ok(narrow[0] <= narrow[1], `the page is ${narrow[0]} pixels wide in a window of ${narrow[1]}`);
    await page.setViewport({width: 1280, height: 800, deviceScaleFactor: 1});
    // No step is active: after the first refresh the control hides its panel, and the page says so.
    await oneSecond(page);
    await page.waitForFunction(() => document.getElementById('panelBox').classList.contains('panel-hidden'), kWait);
    assert.match(await page.$eval('#panelNote', (e) => e.textContent), /^panel hidden/);

    // Machine 2, step 3, bits 0 (hand) and 8 (OK offered), each sent on its own, then a second of virtual time.
    const eventsBefore = (await api(page, 'GET', '/api/scenario')).events.length;
    await page.select('#machine', '2');
    await page.$eval('#step', (e) => { e.value = '3'; e.dispatchEvent(new Event('input')); e.dispatchEvent(new Event('change')); });
    await page.click('#bit0');
    await page.click('#bit8');
    await page.waitForFunction(() => document.getElementById('stepText').textContent === 'Change the die and confirm with OK', kWait);
    await page.waitForFunction(async (n) => {
      const token = new URLSearchParams(location.search).get('token');
      const r = await fetch('/api/scenario', {headers: {'X-Token': token}});
      return (await r.json()).events.length >= n;
    }, kWait, eventsBefore + 3);
    const sent = (await api(page, 'GET', '/api/scenario')).events.slice(eventsBefore);
    assert.deepEqual(sent.map((e) => e.variables), [
      {'Ch1.T_zyk_linie<.mw_schritt_am>': 2003}, {'Ch1.T_zyk_linie<.mw_handein>': 1},
      {'Ch1.T_zyk_linie<.mw_handein>': 257}], 'each change alone: ' + JSON.stringify(sent));
    await oneSecond(page);
    const state = await api(page, 'GET', '/api/state');
    assert.ok(state.panel && state.panel.okKey.visible, 'the OK key is offered: ' + JSON.stringify(state.panel));
    await newPanel(page, idle);

    const shot = await panelShot(page, browser);
    const tpp = state.twipsPerPixel;
    const key = state.panel.okKey;
    const keyLeft = Math.floor(key.left / tpp), keyRight = Math.ceil((key.left + key.width) / tpp);
    const outside = Math.max(yellowShare(shot, 0, keyLeft), yellowShare(shot, keyRight, shot.width));
    assert.ok(outside > 0.5, 'the panel is yellow beside the OK key (' + outside.toFixed(2) + ')');
    assert.ok(yellowShare(shot, keyLeft, keyRight) < 0.9, 'the OK key is drawn on the yellow panel');

    // A click on the key where it is drawn.
    const box = await (await page.$('#panel')).boundingBox();
    const scale = box.width / shot.width;
    await page.mouse.click(box.x + (keyLeft + keyRight) / 2 * scale, box.y + box.height / 2);
    await page.waitForFunction(() => [...document.querySelectorAll('#trace li')].some(
        (li) => li.dataset.ev === 'write' && li.textContent.includes('acknowledgement word of M2 8')), kWait);
    assert.ok(!(await page.$eval('#panelBox', (e) => e.classList.contains('panel-hidden'))), 'the panel is shown');

    // The trace in the report's words, filtered by who acted.
    const pressed = () => page.$$eval('#trace li[data-ev="press"]', (li) => li.map((l) => l.textContent));
    assert.ok((await pressed()).some((t) => t.includes('The operator presses the OK key')), (await pressed()).join('\n'));
    await page.click('[data-who="operator"]');
    assert.deepEqual(await pressed(), [], 'the operator\'s lines filtered out');
    await page.click('[data-who="operator"]');
    // The operator's key from the keyboard, where no field takes the typing.
    const presses = (await pressed()).length;
    await page.$eval('#pressOk', (b) => b.blur());
    await page.keyboard.press('o');
    await page.waitForFunction((n) => document.querySelectorAll('#trace li[data-ev="press"]').length > n, kWait, presses);

    // A value the host cannot set is refused in the session's words, naming the property.
    await page.$eval('#backColor', (e) => { e.value = '99999999999'; e.dispatchEvent(new Event('change')); });
    await page.waitForFunction(() => document.getElementById('message').textContent !== '', kWait);
    const refused = await page.$eval('#message', (e) => e.textContent);
    assert.match(refused, /^set\.BackColor: expected true, false or a 32-bit integer/);
    assert.ok(!refused.includes('events['), refused);

    // A second tab that runs the clock as fast as it goes, closed while its request is under way.
    const polling = await browser.newPage();
    await polling.goto(url);
    await polling.waitForFunction(() => document.getElementById('trace').children.length > 0, kWait);
    await polling.select('#speed', '0');
    const closed = new Promise((resolve) => polling.on('request', (r) => {
      if (r.url().includes('/api/advance')) resolve(polling.close());
    }));
    await polling.click('#run');
    await closed;
    assert.equal(child.exitCode, null, 'serve still runs after the tab closed');

    // The recording stopped, a second played after it, then saved: run plays the trace up to the stop.
    await page.click('#record');
    await page.waitForFunction(() => document.getElementById('recState').textContent === 'recording stopped', kWait);
    await oneSecond(page);
    const {whole, live, replayed} = await saveAndReplay(page, sim, out, work, 'from-the-page.json');
    assert.ok(live.length < whole.length, 'the second after the stop is not in the recording');
    assert.ok(live.some((l) => l.ev === 'write' && l.name === kAck), 'the live trace has the write');
    assert.deepEqual(replayed, live);
    assert.deepEqual(errors, [], 'no script errors on the page');

    // The function's definition beside its number, the login key hidden as in the trace.
    await page.$eval('#function', (e) => { e.value = '2'; e.dispatchEvent(new Event('input')); });
    await page.waitForFunction(() => document.getElementById('functionDef').textContent.includes('Program=mstsc.exe'),
                               kWait);
    const definition = await page.$eval('#functionDef', (e) => e.textContent);
    assert.ok(definition.includes('LoginKey=') && !definition.includes('dummy-not-a-password'), definition);

    // Without the token, and with a wrong one, the page is refused.
    const bare = url.replace(/\?token=.*$/, '');
    for (const refused of [bare, bare + '?token=' + '0'.repeat(32)]) {
      const other = await browser.newPage();
      assert.equal((await other.goto(refused)).status(), 403, refused);
      await other.close();
    }

    await desktopButtons(browser, sim, area, work);
    await endButton(browser, sim, area, work);
    console.log('serve page: fits 1280 by 800 with the panel at its true size, a hidden panel marked, panel yellow with ' +
                'the OK key, acknowledgement in words, trace filtered, a key from the keyboard, a refusal in the ' +
                'session\'s words, recording replayed to the same trace, ' +
                'texts and definitions shown, 403 without token, a program ended and a window closed from the desktop list, ' +
                'the session ended with its trace written');
  } finally {
    await browser.close();
    child.kill('SIGINT');
    await exited;
    fs.rmSync(work, {recursive: true, force: true});
  }
}

main().catch((e) => {
  console.error(e && e.stack || e);
  process.exit(1);
});
