/*
 * Holds the whole browser page, its markup, styles and script, as one constant string. In the
 * browser, the script first fetches the state; after that, actions on the page become requests on
 * one promise chain, so that each starts when the one before has settled. The state that comes
 * back refills the form, the desktop lists and the panel picture, and then the new trace lines are
 * fetched from where the last answer ended. Look-ups of step texts and function definitions run
 * beside the chain, and an answer overtaken by a later look-up is dropped.
 */
#include "tools/sim/serve_page.h"

namespace ovrelt::simtool {

// The text is the same for every session and has no placeholders to fill in. The script takes the
// token from the query of the page's own address and sends it as the X-Token header; the panel
// picture carries it in its query instead, because an img element cannot set headers. The string
// is built by the first call, which the language guards against concurrent callers, and is not
// changed afterwards, so several threads may read it through the reference.
const std::string& ServePageHtml() {
  // In the raw literal backslashes and quotes stand for themselves, and only a closing parenthesis
  // followed by PAGE and a quote ends it, so the script must not contain that sequence. The line
  // code joins machine and step: machine 3 with step 12 is sent as 3012 and read back as
  // floor(3012 / 1000) = 3 and 3012 - 3000 = 12, while step 0 is sent as plain 0. A checkbox
  // changes its own bit alone: clearing bit 4 in 21 leaves 17. That value is computed when its
  // turn in the chain comes, so two quick clicks do not undo each other.
  static const std::string kPage = R"PAGE(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>schrittleiste-sim serve</title>
<style>
body { font-family: sans-serif; margin: 1em; font-size: 14px; }
fieldset { display: inline-block; vertical-align: top; margin: 0 0.5em 0.5em 0; }
#panel { border: 1px solid #888; cursor: pointer; image-rendering: pixelated; display: block; }
#trace { font-family: monospace; font-size: 12px; list-style: none; padding-left: 0; max-height: 24em;
         overflow-y: auto; border: 1px solid #ccc; }
#trace .t { color: #666; }
#kinds label { margin-right: 0.6em; white-space: nowrap; }
.looked { color: #036; font-style: italic; }
#desktop ul { margin: 0.2em 0; padding-left: 1.2em; }
#recState { font-weight: bold; }
#message { color: #a00; }
input[type=number] { width: 6em; }
</style>
</head>
<body>
<h1>Step display dry run <span id="clock">0.000 s</span></h1>
<p><img id="panel" alt="the panel"><span id="nopanel"></span></p>
<p id="message"></p>

<fieldset><legend>Line</legend>
  <small>as the world has it now; each change is sent on its own</small><br>
  machine <select id="machine"><option>1</option><option>2</option><option>3</option><option>4</option>
  <option>5</option></select>
  step <input id="step" type="number" value="0" min="0" max="999"> <span id="stepText" class="looked"></span><br>
  <label><input type="checkbox" id="bit0" data-bit="1">hand</label>
  <label><input type="checkbox" id="bit1" data-bit="2">hand S</label>
  <label><input type="checkbox" id="bit4" data-bit="16">view</label>
  <label><input type="checkbox" id="bit2" data-bit="4">reset</label>
  <label><input type="checkbox" id="bit3" data-bit="8">start</label>
  <label><input type="checkbox" id="bit8" data-bit="256">OK offered</label>
  <label><input type="checkbox" id="funcOffered">function offered</label><br>
  customer step <input id="customer" type="number" value="0">
  function <input id="function" type="number" value="0"> <span id="functionDef" class="looked"></span><br>
  acknowledgement word <input id="ack" type="number" value="0"> <span id="ackName" class="looked"></span>
</fieldset>

<fieldset><legend>Host</legend>
  <small>as the host last set them</small><br>
  <label><input type="checkbox" id="start">start</label>
  <label><input type="checkbox" id="handOk">HandOkErlaubt</label><br>
  BackColor <input id="backColor" type="number" value="12632256"> <span id="backColorState" class="looked"></span><br>
  <button id="kopf">KopfzeileGedrueckt</button> <button id="werteLesen">WerteLesen</button>
</fieldset>

<fieldset><legend>Operator</legend>
  <button id="pressOk">OK key</button> <button id="pressFunc">function key</button><br>
  (or click the key on the panel)
</fieldset>

<fieldset><legend>Time</legend>
  <button data-ms="100">+0.1 s</button> <button data-ms="1000">+1 s</button> <button data-ms="10000">+10 s</button><br>
  <button id="run">run</button> <button id="pause">pause</button>
  <select id="speed"><option value="1">real time</option><option value="10">&times;10</option>
  <option value="0">as fast as it goes</option></select>
</fieldset>

<fieldset><legend>Failure</legend>
  <select id="failOp"><option>ReadVariable</option><option>WriteVariable</option><option>ResolvePath</option>
  <option>ChangePicture</option><option>ErrMessage</option><option>CloseMe</option><option>CreateObject</option>
  <option>LookupText</option><option>LoadPicture</option></select>
  name <input id="failName"><br>
  number <input id="failNumber" type="number" value="-2147467259">
  description <input id="failDescription" value="Variable server busy">
  count <input id="failCount" type="number" value="1" min="1"><br>
  <button id="inject">inject</button>
</fieldset>

<fieldset><legend>Record</legend>
  <span id="recState">recording</span> <button id="record">stop recording</button> <span id="recEnd"></span><br>
  snapshot <input id="snapName" value="snapshot"> <button id="snapshot">take</button><br>
  save as <input id="saveName" value="recorded.json"> <button id="save">save</button> <span id="saved"></span><br>
  <button id="end">end the session</button> <span id="ended"></span>
</fieldset>

<fieldset id="desktop"><legend>Desktop</legend>
  windows, top first<ul id="windows"></ul>
  programs started<ul id="programs"></ul>
</fieldset>

<h2>Trace</h2>
<div id="kinds">show: </div>
<ul id="trace"></ul>

<script>
'use strict';
const token = new URLSearchParams(location.search).get('token') || '';
const routineKinds = new Set(['tick', 'read', 'lookupText', 'idle']);
let traceNext = 0, lines = [], lineBase = 0, lastPanel = '', timer = null, state = null;
// As many as the server keeps: the page's memory stays flat however long it plays.
const kShownLines = 2000;
const $ = (id) => document.getElementById(id);
const shownKinds = new Map();  // kind -> its checkbox
// One request after the other, in the order of the clicks: the world is one run.
let queue = Promise.resolve();
const serial = (f) => (queue = queue.then(f, f));

async function api(method, path, body) {
  const r = await fetch(path, {method, headers: {'X-Token': token, 'Content-Type': 'application/json'},
                               body: body === undefined ? undefined : JSON.stringify(body)});
  const data = await r.json().catch(() => ({error: 'HTTP ' + r.status}));
  if (!r.ok) throw new Error(data.error || ('HTTP ' + r.status));
  return data;
}
// `event` may be a function: it is made when its turn comes, from the state the requests before it left.
const act = (event) => serial(async () => {
  try {
    $('message').textContent = '';
    show(await api('POST', '/api/event', typeof event === 'function' ? event() : event));
    await pullTrace();
  }
  catch (e) { $('message').textContent = e.message; }
});
const advance = (ms) => serial(async () => {
  try { show(await api('POST', '/api/advance', {ms})); await pullTrace(); }
  catch (e) { $('message').textContent = e.message; stop(); }
});
function item(list, text, button) {
  const li = document.createElement('li');
  li.textContent = text;
  if (button) li.appendChild(button);
  list.appendChild(li);
}
function desktopButton(label, what, target) {
  const b = document.createElement('button');
  b.textContent = label;
  b.dataset[what] = target;
  b.onclick = () => act({desktop: {[what]: target}});
  return b;
}
function showDesktop(d) {
  $('windows').textContent = '';
  for (const w of d.windows)
    item($('windows'), w.title + (w.host ? ' (the host)' : '') + (w.foreground ? ' (foreground)' : '') +
         (w.minimized ? ' (minimised)' : '') + ' ', w.host ? null : desktopButton('close', 'close', w.title));
  if (!d.windows.length) item($('windows'), 'none');
  $('programs').textContent = '';
  for (const p of d.programs)
    item($('programs'), (p.startedAt / 1000).toFixed(3) + ' s ' + p.cmdline + (p.ended ? ' (ended)' : ' (running) '),
         p.ended ? null : desktopButton('end', 'end', p.program));
  if (!d.programs.length) item($('programs'), 'none');
}
let lookedFor = '';
async function lookUp() {
  const q = 'machine=' + Number($('machine').value) + '&step=' + Math.max(0, Number($('step').value) || 0) +
            '&function=' + Math.max(0, Number($('function').value) || 0);
  if (q === lookedFor) return;
  lookedFor = q;
  try {
    const l = await api('GET', '/api/lookup?' + q);
    if (q !== lookedFor) return;  // a later look-up is under way: its answer counts
    $('stepText').textContent = l.stepKey ? (l.stepText === null ? 'no text for ' + l.stepKey : l.stepText) : '';
    $('functionDef').textContent = !l.section ? '' : l.definition === null ? 'no section [' + l.section + ']'
        : '[' + l.section + '] ' + l.definition.map((e) => e.key + '=' + e.value).join('  ');
  } catch (e) { $('message').textContent = e.message; }
}
function show(s) {
  state = s;
  fillForm(s);
  $('clock').textContent = (s.now / 1000).toFixed(3) + ' s';
  $('recState').textContent = s.recording ? 'recording' : 'recording stopped';
  $('recEnd').textContent = s.recording ? '' : 'Save writes what was done up to ' + (s.recordingEnd / 1000).toFixed(3) + ' s';
  $('record').textContent = s.recording ? 'stop recording' : 'record';
  // An ended session takes no more actions: every control but Save and the trace's filters is disabled.
  for (const e of document.querySelectorAll('button, input, select'))
    if (s.ended && !['save', 'saveName'].includes(e.id) && !e.dataset.kind) e.disabled = true;
  showDesktop(s.desktop);
  const panel = JSON.stringify(s.panel);
  if (panel !== lastPanel) {
    lastPanel = panel;
    if (s.alive) { $('panel').src = '/api/panel.png?token=' + encodeURIComponent(token) + '&at=' + s.now; $('nopanel').textContent = ''; }
    else { $('panel').removeAttribute('src'); $('nopanel').textContent = 'the control is destroyed'; }
  }
}
async function pullTrace() {
  const t = await api('GET', '/api/trace?from=' + traceNext);
  traceNext = t.next;
  // The last line may come again, counted up; lines the server no longer keeps are only counted.
  if (t.from > lineBase + lines.length) { lines = []; lineBase = t.from; }
  lines.length = Math.max(0, Math.min(lines.length, t.from - lineBase));
  lines.push(...t.lines);
  if (lines.length > kShownLines) { lineBase += lines.length - kShownLines; lines.splice(0, lines.length - kShownLines); }
  drawTrace();
}
// A box per kind of trace line as kinds turn up; the routine reads start folded, as on the storyboard.
function kindBox(kind) {
  if (shownKinds.has(kind)) return shownKinds.get(kind);
  const label = document.createElement('label'), box = document.createElement('input');
  box.type = 'checkbox';
  box.checked = !routineKinds.has(kind);
  box.dataset.kind = kind;
  box.onchange = drawTrace;
  label.append(box, kind);
  $('kinds').appendChild(label);
  shownKinds.set(kind, box);
  return box;
}
function drawTrace() {
  const list = $('trace');
  list.textContent = '';
  let folded = 0;
  const add = (text, cls) => { const li = document.createElement('li'); li.textContent = text; if (cls) li.className = cls; list.appendChild(li); };
  if (lineBase) add(lineBase + ' earlier lines not shown (a run of the saved scenario writes them all)', 't');
  for (const l of lines) {
    if (!kindBox(l.ev).checked) { folded++; continue; }
    if (folded) { add('… ' + folded + ' folded', 't'); folded = 0; }
    const rest = Object.assign({}, l); delete rest.t; delete rest.ev;
    const li = document.createElement('li');
    li.dataset.ev = l.ev;
    li.textContent = (l.t / 1000).toFixed(3) + ' s ' + l.ev + ' ' + JSON.stringify(rest);
    list.appendChild(li);
  }
  if (folded) add('… ' + folded + ' folded', 't');
  list.scrollTop = list.scrollHeight;
}
const kSchrittAm = 'Ch1.T_zyk_linie<.mw_schritt_am>', kHandEin = 'Ch1.T_zyk_linie<.mw_handein>',
      kHandEin2 = 'Ch1.T_zyk_linie<.mw_handein2>', kCustomer = 'Ch1.T_zyk_linie<.mw_schritt_customer>',
      kFunktion = 'Ch1.T_zyk_linie<.mw_funktion>', kFunctionOffered = 512;
const handBits = () => Array.from(document.querySelectorAll('[data-bit]'));
const variable = (name) => (state && state.variables && typeof state.variables[name] === 'number') ? state.variables[name] : 0;
// The acknowledgement word of machine m, named by its designation as the control names it.
function ackName(m) {
  const d = state && state.variables ? state.variables['parameter<.maschinenbez_' + m + '>'] : null;
  return typeof d === 'string' && d ? 'Ch1.' + d + '_T_zyk_allge<.m' + d + '_mw_visubits>' : null;
}
// A field the user is editing keeps what they typed; everything else follows the world.
function fill(id, apply) { if (document.activeElement !== $(id)) apply($(id)); }
function fillForm(s) {
  const code = variable(kSchrittAm);
  if (code > 999) {
    const m = Math.floor(code / 1000);
    fill('machine', (e) => { if (m >= 1 && m <= 5) e.value = String(m); });
    fill('step', (e) => { e.value = code - 1000 * m; });
  } else fill('step', (e) => { e.value = 0; });
  const hand = variable(kHandEin);
  for (const b of handBits()) fill(b.id, (e) => { e.checked = (hand & Number(e.dataset.bit)) !== 0; });
  fill('funcOffered', (e) => { e.checked = (variable(kHandEin2) & kFunctionOffered) !== 0; });
  fill('customer', (e) => { e.value = variable(kCustomer); });
  fill('function', (e) => { e.value = variable(kFunktion); });
  const ack = ackName(Number($('machine').value));
  $('ackName').textContent = ack || 'machine ' + $('machine').value + ' has no designation';
  fill('ack', (e) => { e.value = ack ? variable(ack) : 0; e.disabled = !ack; });
  const host = s.host || {};
  fill('start', (e) => { e.checked = host.start === -1; });
  fill('handOk', (e) => { e.checked = host.HandOkErlaubt === -1; });
  fill('backColor', (e) => { if (host.BackColor !== null && host.BackColor !== undefined) e.value = host.BackColor; });
  $('backColorState').textContent = host.BackColor === null || host.BackColor === undefined ? '(not set)' : '';
  lookUp();
}
const setVariable = (name, value) => act(() => ({variables: {[name]: typeof value === 'function' ? value() : value}}));
function stepCode() {
  const step = Number($('step').value) || 0;
  return step > 0 ? Number($('machine').value) * 1000 + step : 0;
}
function stop() { if (timer) clearInterval(timer); timer = null; }
$('machine').onchange = () => { if (stepCode()) setVariable(kSchrittAm, stepCode()); else fillForm(state); };
$('step').onchange = () => setVariable(kSchrittAm, stepCode());
for (const b of handBits())
  b.onchange = () => setVariable(kHandEin, () => (variable(kHandEin) & ~Number(b.dataset.bit)) | (b.checked ? Number(b.dataset.bit) : 0));
$('funcOffered').onchange = () =>
  setVariable(kHandEin2, () => (variable(kHandEin2) & ~kFunctionOffered) | ($('funcOffered').checked ? kFunctionOffered : 0));
$('customer').onchange = () => setVariable(kCustomer, Number($('customer').value));
$('function').onchange = () => setVariable(kFunktion, Number($('function').value));
$('ack').onchange = () => { const n = ackName(Number($('machine').value)); if (n) setVariable(n, Number($('ack').value)); };
$('start').onchange = () => act({set: {start: $('start').checked}});
$('handOk').onchange = () => act({set: {HandOkErlaubt: $('handOk').checked}});
$('backColor').onchange = () => act({set: {BackColor: Number($('backColor').value)}});
$('kopf').onclick = () => act({set: {KopfzeileGedrueckt: true}});
$('werteLesen').onclick = () => act({call: 'WerteLesen'});
$('pressOk').onclick = () => act({press: 'SchrittOkKey'});
$('pressFunc').onclick = () => act({press: 'SchrittFunkKey'});
$('inject').onclick = () => {
  const f = {op: $('failOp').value, number: Number($('failNumber').value), description: $('failDescription').value,
             count: Number($('failCount').value)};
  if ($('failName').value) f.name = $('failName').value;
  act({fail: f});
};
$('snapshot').onclick = () => act({snapshot: $('snapName').value});
$('save').onclick = () => serial(async () => {
  try { const r = await api('POST', '/api/save', {name: $('saveName').value}); $('saved').textContent = 'saved ' + r.file; }
  catch (e) { $('message').textContent = e.message; }
});
// The container closes: the control terminates and the trace is written. Nothing more can be played.
$('end').onclick = () => serial(async () => {
  if (!confirm('End the session? The control terminates and nothing more can be played.')) return;
  stop();
  try {
    const r = await api('POST', '/api/end', {});
    show(r);
    $('ended').textContent = 'ended at ' + (r.now / 1000).toFixed(3) + ' s: the trace is ' + r.trace;
    await pullTrace();
  } catch (e) { $('message').textContent = e.message; }
});
$('record').onclick = () => serial(async () => {
  try { show(await api('POST', '/api/record', {on: !state.recording})); }
  catch (e) { $('message').textContent = e.message; }
});
for (const id of ['machine', 'step', 'function']) $(id).addEventListener('input', lookUp);
for (const b of document.querySelectorAll('[data-ms]')) b.onclick = () => { stop(); advance(Number(b.dataset.ms)); };
$('run').onclick = () => {
  stop();
  const speed = Number($('speed').value);
  let busy = false;
  timer = setInterval(async () => { if (busy) return; busy = true; await advance(speed ? 100 * speed : 5000); busy = false; }, 100);
};
$('pause').onclick = stop;
// A click is the key's mouse-up: the keys are found by their left edge and width, in twips.
$('panel').onclick = (ev) => {
  if (!state || !state.panel) return;
  const img = $('panel'), scale = img.naturalWidth / img.clientWidth, tpp = state.twipsPerPixel || 15;
  const x = ev.offsetX * scale * tpp;
  for (const [name, key] of [['SchrittOkKey', state.panel.okKey], ['SchrittFunkKey', state.panel.funcKey]])
    if (key.visible && x >= key.left && x < key.left + key.width) return act({press: name});
};
api('GET', '/api/state').then(show).then(pullTrace).catch((e) => { $('message').textContent = e.message; });
</script>
</body>
</html>
)PAGE";
  // Some numbers to keep in step when the script above changes. With 10 trace lines held from 0,
  // an answer from 9 cuts the list to 9 before adding, so a repeated last line is replaced, not
  // doubled; at 2005 lines the first 5 go and lineBase grows by 5. The run timer fires every 100
  // ms and advances 100 ms, 1000 ms at ten times the speed or 5000 ms at full speed, skipping a
  // turn while the last is under way. A click at 50 on a picture shown at half size, with 15 twips
  // per pixel, is 50 * 2 * 15 = 1500 twips.
  return kPage;
}

}  // namespace ovrelt::simtool
