// The serve page: the panel at its true size on top, the line's state, the actions by who acts and the
// trace in the report's words, on one screen of 1280 by 800 pixels and usable from the keyboard.
#include "tools/sim/serve_page.h"

#include "tools/scenario/page_style.h"

namespace ovrelt::simtool {
namespace {

// The page's own rules beside the shared stylesheet. The page never scrolls sideways: the panel's band and
// the three panes scroll in themselves; a window too low for them lets the page scroll down only.
constexpr const char* kServeStyle = R"CSS(
html, body { height: 100%; }
body { display: flex; flex-direction: column; min-height: 36rem; font-size: 14px; overflow-x: hidden; }
header.live-head { display: flex; flex-wrap: wrap; align-items: center; gap: 0.3rem 1.2rem; padding: 0.35rem 0.8rem;
  border-bottom-width: 4px; }
header.live-head h1 { font-size: 1.15rem; }
header.live-head .sub { margin: 0; }
header.live-head .session { margin-left: auto; display: flex; flex-wrap: wrap; gap: 0.3rem 0.8rem; align-items: center; }
header.live-head .session span { white-space: nowrap; }
header.live-head .session input { width: 8.5em; }
header.live-head .now { line-height: 1.25; }
#clock { font-size: 1.15rem; font-weight: 600; color: var(--ink); }
#panelBand { overflow-x: auto; padding: 4px 1px 2px; background: #8f8f8f; line-height: 0; }
#panelBand .panel-frame, #panelBand .panel-hidden { border: 1px solid #606060; }
#panel { display: block; cursor: pointer; image-rendering: pixelated; max-width: none; }
#panelNote { line-height: 1.4; margin: 0; padding: 0 0.4rem; color: #fff; font-weight: 600; }
#message { margin: 0; padding: 0.3rem 0.8rem; background: var(--problem-bg); border-bottom: 2px solid var(--problem); }
#message:empty { display: none; }
main.live { flex: 1; min-height: 0; max-width: none; margin: 0; padding: 0.5rem 0.6rem;
  display: grid; gap: 0.6rem; grid-template-columns: minmax(0, 24rem) minmax(0, 23rem) minmax(0, 1fr); }
.pane { min-height: 0; overflow-y: auto; border: 1px solid var(--rule); background: var(--paper); padding: 0 0.6rem 0.5rem; }
.pane > h2 { position: sticky; top: 0; z-index: 1; background: var(--paper); margin: 0 -0.6rem 0.2rem;
  padding: 0.35rem 0.6rem; font-size: 1rem; border-bottom: 1px solid var(--rule); }
.pane > h2 small { font-weight: 400; color: var(--muted); font-size: 0.82rem; }
table.line-state { width: 100%; table-layout: fixed; }
table.line-state col.name { width: 8.2em; }
table.line-state tbody.group th.group-head { padding-top: 0.55em; font-size: 0.78rem; text-transform: uppercase;
  letter-spacing: 0.04em; color: var(--muted); border-bottom: 1px solid var(--rule); }
table.line-state td { overflow-wrap: anywhere; }
.looked { color: #0b3d66; overflow-wrap: anywhere; }
#stepText { font-style: italic; }
#functionDef { font-size: 0.86em; }
#functionDef span { margin-right: 0.7em; }
#functionDef summary { cursor: pointer; }
.bits { display: grid; grid-template-columns: repeat(auto-fill, minmax(6.5em, 1fr)); gap: 0.1em 0.6em; }
.bits label.wide { grid-column: span 2; }
.bits label, .host label { white-space: nowrap; }
fieldset { border: 1px solid var(--rule); margin: 0.4rem 0; padding: 0.2rem 0.6rem 0.45rem; }
legend { font-weight: 700; padding: 0 0.3em; }
fieldset p { margin: 0.25em 0; }
button { font: inherit; padding: 0.12em 0.6em; }
input, select { font: inherit; }
input[type=number] { width: 6.5em; }
#backColor, #failNumber { width: 8.5em; }
input[type=text] { width: 10em; }
kbd { font: 600 0.78em/1 "DejaVu Sans Mono", monospace; border: 1px solid #999; border-radius: 3px; padding: 0 0.25em;
  background: #f4f4f4; color: #333; }
button.key { font-weight: 700; min-width: 7.5em; }
ul.desk { list-style: none; padding: 0; margin: 0.1em 0 0.3em; }
ul.desk li { display: flex; gap: 0.5em; align-items: baseline; justify-content: space-between; }
ul.desk li span { overflow-wrap: anywhere; }
.filters { display: flex; flex-wrap: wrap; gap: 0.15em 0.7em; align-items: center; margin: 0.2em 0 0.35em;
  font-size: 0.9em; }
.filters label { white-space: nowrap; }
#find { width: 9em; }
#log { display: flex; flex-direction: column; overflow: hidden; }
#trace { list-style: none; margin: 0; padding: 0; overflow-y: auto; flex: 1; min-height: 0; font-size: 0.92em; }
#trace li { padding: 0.1em 0.4em 0.1em 0.5em; border-left: 4px solid #bbb; margin: 1px 0; overflow-wrap: anywhere; }
#trace li .t { display: inline-block; min-width: 5.4em; }
#trace li.operator { border-left-color: #c8b400; background: #fffbd6; }
#trace li.host { border-left-color: #2f6db5; }
#trace li.line { border-left-color: #2e8b57; }
#trace li.program { border-left-color: #7b4fa6; }
#trace li.control { border-left-color: #9a9a9a; }
#trace li.problem { border-left-color: var(--problem); background: var(--problem-bg); color: var(--problem); }
#trace li.folded { border-left-color: transparent; color: var(--muted); font-style: italic; }
#trace li code { display: block; color: var(--muted); font-size: 0.8em; }
.who { font-size: 0.75em; text-transform: uppercase; letter-spacing: 0.03em; color: var(--muted); margin-right: 0.3em; }
@media (max-width: 1100px) {
  html, body { height: auto; }
  main.live { grid-template-columns: minmax(0, 1fr) minmax(0, 1fr); }
  .pane { overflow-y: visible; }
  #log { grid-column: 1 / -1; height: 30rem; }
}
@media (max-width: 700px) { main.live { grid-template-columns: minmax(0, 1fr); } }
)CSS";

// The script and the style rules find these elements by id and data attribute, so a renamed id
// must change in all three texts; the script's lookups return null for an id that is gone, and
// setting a property on null throws. Each checkbox with data-bit needs its id too, since the form
// is refilled through it. The data-bit value is a mask in one shared word: with the word at 5
// (hand and reset), ticking start adds 8 and sends 13, and clearing reset then sends 9. The @FUNC@
// offered box has no data-bit because it belongs to another word, with its own mask of 512.
constexpr const char* kServeBody = R"PAGE(
<header class="page-head live-head">
  <div><h1>Live dry run <span id="area"></span></h1><p class="sub" id="screen"></p></div>
  <div class="now"><span id="clock" class="t" aria-live="polite">0.000 s</span><br><span id="controlState"
    class="badge"></span> <span id="recState" class="badge asking">recording</span></div>
  <div class="session no-print">
    <span><button id="record">stop recording</button> <span id="recEnd" class="muted"></span></span>
    <span><label>snapshot <input id="snapName" type="text" value="snapshot"></label> <button id="snapshot">take</button></span>
    <span><label>save as <input id="saveName" type="text" value="recorded.json"></label> <button id="save">save</button>
      <span id="saved" class="muted"></span></span>
    <span><button id="end">end the session</button> <span id="ended" class="muted"></span></span>
  </div>
</header>
<section id="panelBand" aria-label="the panel as the operator sees it">
  <div id="panelBox" class="panel-frame"><img id="panel" alt="the panel as the control draws it"></div>
  <p id="panelNote"></p>
</section>
<p id="message" role="alert"></p>
<main class="live">
<section class="pane" id="lineBox" aria-labelledby="lineHead">
  <h2 id="lineHead">The line <small>its variables now; each change is sent on its own</small></h2>
  <table class="facts line-state">
    <colgroup><col class="name"><col></colgroup>
    <tbody class="group">
      <tr><th colspan="2" class="group-head">Step</th></tr>
      <tr><th><label for="machine">machine</label></th><td><select id="machine"><option>1</option><option>2</option>
        <option>3</option><option>4</option><option>5</option></select> <span id="designation" class="muted"></span></td></tr>
      <tr><th><label for="step">step</label></th><td><input id="step" type="number" value="0" min="0" max="999">
        <span id="stepCode" class="muted"></span><div id="stepText" class="looked"></div></td></tr>
      <tr><th><label for="customer">customer step</label></th><td><input id="customer" type="number" value="0"></td></tr>
    </tbody>
    <tbody class="group">
      <tr><th colspan="2" class="group-head">Hand bits <span id="handWord"></span></th></tr>
      <tr><td colspan="2"><div class="bits">
        <label><input type="checkbox" id="bit0" data-bit="1"> hand</label>
        <label><input type="checkbox" id="bit1" data-bit="2"> hand S</label>
        <label><input type="checkbox" id="bit4" data-bit="16"> view</label>
        <label><input type="checkbox" id="bit2" data-bit="4"> reset</label>
        <label><input type="checkbox" id="bit3" data-bit="8"> start</label>
        <label class="wide"><input type="checkbox" id="bit8" data-bit="256"> @OK@ offered</label>
        <label class="wide"><input type="checkbox" id="funcOffered"> @FUNC@ offered <span class="muted">(second
          word)</span></label>
      </div></td></tr>
    </tbody>
    <tbody class="group">
      <tr><th colspan="2" class="group-head">Function</th></tr>
      <tr><th><label for="function">function</label></th><td><input id="function" type="number" value="0">
        <div id="functionDef" class="looked"></div></td></tr>
    </tbody>
    <tbody class="group">
      <tr><th colspan="2" class="group-head">Acknowledgement</th></tr>
      <tr><th><label for="ack">word</label></th><td><input id="ack" type="number" value="0">
        <label><input type="checkbox" id="ackBit"> acknowledged (bit 3)</label><div id="ackName" class="muted"></div></td></tr>
    </tbody>
  </table>
</section>
<section class="pane" id="actions" aria-labelledby="actionsHead">
  <h2 id="actionsHead">Actions <small>by who acts</small></h2>
  <fieldset id="time"><legend>Time</legend>
    <p><button data-ms="100" aria-keyshortcuts="1">+0.1 s <kbd>1</kbd></button>
      <button data-ms="1000" aria-keyshortcuts="2">+1 s <kbd>2</kbd></button>
      <button data-ms="10000" aria-keyshortcuts="3">+10 s <kbd>3</kbd></button></p>
    <p><button id="run" aria-keyshortcuts="r">run <kbd>r</kbd></button> <button id="pause">pause</button>
      <select id="speed" aria-label="speed"><option value="1">real time</option><option value="10">&times;10</option>
      <option value="0">as fast as it goes</option></select></p>
  </fieldset>
  <fieldset id="operator"><legend>The operator</legend>
    <p><button id="pressOk" class="key" aria-keyshortcuts="o">@OK@ <kbd>o</kbd></button>
      <button id="pressFunc" class="key" aria-keyshortcuts="f">@FUNC@ <kbd>f</kbd></button>
      <span class="muted">or click a key on the panel</span></p>
    <div id="desktop"><b>Windows</b>, top first<ul id="windows" class="desk"></ul>
      <b>Programs</b> started<ul id="programs" class="desk"></ul></div>
  </fieldset>
  <fieldset id="host" class="host"><legend>The host</legend>
    <p><label><input type="checkbox" id="start"> start</label>
      <label><input type="checkbox" id="handOk"> HandOkErlaubt</label></p>
    <p><label>BackColor <input id="backColor" type="number" value="12632256"></label>
      <span id="backColorState" class="muted"></span></p>
    <p><button id="kopf">KopfzeileGedrueckt</button> <button id="werteLesen">WerteLesen</button></p>
  </fieldset>
  <fieldset id="failure"><legend>Failures</legend>
    <p><label>the host's <select id="failOp"><option>ReadVariable</option><option>WriteVariable</option>
      <option>ResolvePath</option><option>ChangePicture</option><option>ErrMessage</option><option>CloseMe</option>
      <option>CreateObject</option><option>LookupText</option><option>LoadPicture</option></select></label>
      <label>of <input id="failName" type="text" placeholder="any name"></label></p>
    <p><label>fails with <input id="failNumber" type="number" value="-2147467259"></label>
      <label><input id="failDescription" type="text" value="Variable server busy"></label></p>
    <p><label><input id="failCount" type="number" value="1" min="1"> times</label> <button id="inject">inject</button></p>
  </fieldset>
</section>
<section class="pane" id="log" aria-labelledby="logHead">
  <h2 id="logHead">Trace <small>what happened, newest last</small></h2>
  <div class="filters" id="filters">
    <label><input type="checkbox" data-who="operator" checked> operator</label>
    <label><input type="checkbox" data-who="host" checked> host</label>
    <label><input type="checkbox" data-who="line" checked> line</label>
    <label><input type="checkbox" data-who="control" checked> control</label>
    <label><input type="checkbox" data-who="program" checked> programs</label>
    <label><input type="checkbox" data-who="problem" checked> problems</label>
    <label><input type="checkbox" id="routine"> routine lines</label>
    <label><input type="checkbox" id="raw"> raw lines</label>
    <input id="find" type="search" placeholder="find" aria-label="find in the trace">
  </div>
  <ol id="trace" tabindex="0" aria-label="the trace"></ol>
</section>
</main>
)PAGE";

// Clicks that change the world go through one promise queue, which runs the next step even after a
// failed one; the look-up stays outside it and drops an answer that a later query has overtaken. A
// step code is machine times 1000 plus step: machine 3, step 42 is sent as 3042 and split back the
// same way, while 999 or less shows as no active step. In the trace, with ten lines held from 0,
// an answer from 9 keeps nine and replaces the last; an answer from 30 leaves a gap, so the list
// starts again at 30.
constexpr const char* kServeScript = R"JS(
'use strict';
const token = new URLSearchParams(location.search).get('token') || '';
// The routine the report only counts: ticks, reads and runs of quiet ticks.
const routineKinds = new Set(['tick', 'read', 'idle', 'textWidth']);
const kPanelHidden = '@HIDDEN@', kPanelAsking = '@ASKING@', kYellow = 0xFFFF;
let traceNext = 0, lines = [], words = [], actions = [], lineBase = 0, lastPanel = '', timer = null, state = null;
// As many as the server keeps: the page's memory stays flat however long it plays.
const kShownLines = 2000;
const $ = (id) => document.getElementById(id);
// One request after the other, in the order of the clicks: the world is one run.
let queue = Promise.resolve();
const serial = (f) => (queue = queue.then(f, f));
const seconds = (ms) => (ms / 1000).toFixed(3) + ' s';
const say = (text) => { $('message').textContent = text; };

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
    say('');
    show(await api('POST', '/api/event', typeof event === 'function' ? event() : event));
    await pullTrace();
  } catch (e) { say(e.message); }
});
const advance = (ms) => serial(async () => {
  try { show(await api('POST', '/api/advance', {ms})); await pullTrace(); }
  catch (e) { say(e.message); stop(); }
});
function item(list, text, button) {
  const li = document.createElement('li'), span = document.createElement('span');
  span.textContent = text;
  li.appendChild(span);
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
         (w.minimized ? ' (minimised)' : ''), w.host ? null : desktopButton('close', 'close', w.title));
  if (!d.windows.length) item($('windows'), 'none');
  $('programs').textContent = '';
  for (const p of d.programs)
    item($('programs'), seconds(p.startedAt) + ' ' + p.cmdline + (p.ended ? ' (ended)' : ' (running)'),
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
    $('designation').textContent = l.designation ? 'designated ' + l.designation : 'no designation';
    $('stepText').textContent = l.stepKey ? (l.stepText === null ? 'no text for ' + l.stepKey : l.stepText) : '';
    // The section's first entry in view, the whole section a click away.
    const def = $('functionDef');
    def.textContent = !l.section ? '' : l.definition === null ? 'no section [' + l.section + ']' : '';
    if (l.section && l.definition) {
      const details = document.createElement('details'), summary = document.createElement('summary');
      summary.textContent = '[' + l.section + ']' + (l.definition.length ? ' ' + l.definition[0].key + '=' +
                                                     l.definition[0].value : '');
      details.appendChild(summary);
      for (const e of l.definition.slice(1)) {
        const span = document.createElement('span');
        span.textContent = e.key + '=' + e.value;
        details.append(span, ' ');
      }
      def.appendChild(details);
    }
  } catch (e) { say(e.message); }
}
// The panel as the operator sees it: hidden while no step is active, yellow while it asks them to act.
function showPanel(s) {
  const panel = JSON.stringify(s.panel);
  if (panel !== lastPanel) {
    lastPanel = panel;
    if (s.alive) $('panel').src = '/api/panel.png?token=' + encodeURIComponent(token) + '&at=' + s.now;
    else $('panel').removeAttribute('src');
  }
  const hidden = !s.panel || !s.panel.visible;
  $('panelBox').className = hidden ? 'panel-hidden' : 'panel-frame';
  $('panelBox').dataset.label = s.alive ? kPanelHidden : 'the control is destroyed';
  $('panelNote').textContent = !s.alive ? 'the control is destroyed'
      : hidden ? kPanelHidden + ': no step is active'
      : s.panel.backColor === kYellow ? kPanelAsking : 'shown: the operator is not asked to act';
  const badge = $('controlState');
  badge.textContent = s.ended ? 'session ended' : s.alive ? 'control running' : 'control destroyed';
  badge.className = 'badge ' + (s.ended || !s.alive ? 'problem' : 'fine');
}
function show(s) {
  state = s;
  $('area').textContent = s.area ? 'of ' + s.area : '';
  $('screen').textContent = 'screen ' + s.screen.widthPixels + ' \u00d7 ' + s.screen.heightPixels + ' pixels';
  fillForm(s);
  $('clock').textContent = seconds(s.now);
  $('recState').textContent = s.recording ? 'recording' : 'recording stopped';
  $('recState').className = 'badge ' + (s.recording ? 'asking' : '');
  $('recEnd').textContent = s.recording ? '' : 'save writes up to ' + seconds(s.recordingEnd);
  $('record').textContent = s.recording ? 'stop recording' : 'record';
  // An ended session takes no more actions: every control but Save and the trace's filters is disabled.
  for (const e of document.querySelectorAll('button, input, select'))
    if (s.ended && !['save', 'saveName'].includes(e.id) && !e.closest('#filters')) e.disabled = true;
  showDesktop(s.desktop);
  showPanel(s);
}
async function pullTrace() {
  const t = await api('GET', '/api/trace?from=' + traceNext);
  traceNext = t.next;
  // The last line may come again, counted up; lines the server no longer keeps are only counted.
  if (t.from > lineBase + lines.length) { lines = []; words = []; lineBase = t.from; }
  const keep = Math.max(0, Math.min(lines.length, t.from - lineBase));
  lines.length = keep;
  words.length = keep;
  lines.push(...t.lines);
  words.push(...t.words);
  // What was done comes with the line it stands before; those before lines still to settle come again.
  actions = actions.filter((a) => a.before < t.from).concat(t.actions);
  if (lines.length > kShownLines) {
    const drop = lines.length - kShownLines;
    lineBase += drop;
    lines.splice(0, drop);
    words.splice(0, drop);
  }
  actions = actions.filter((a) => a.before >= lineBase);
  drawTrace();
}
const whoShown = () => new Set([...document.querySelectorAll('[data-who]')].filter((b) => b.checked).map((b) => b.dataset.who));
// The log in the report's words, filtered by who acted; routine lines are counted unless asked for.
function drawTrace() {
  const list = $('trace'), who = whoShown(), routine = $('routine').checked, raw = $('raw').checked;
  const find = $('find').value.trim().toLowerCase();
  const atEnd = list.scrollTop + list.clientHeight >= list.scrollHeight - 4;
  list.textContent = '';
  let folded = 0;
  const note = (text) => {
    const li = document.createElement('li');
    li.className = 'folded';
    li.textContent = text;
    list.appendChild(li);
  };
  const flush = () => { if (folded) note('\u2026 ' + folded + (folded === 1 ? ' line' : ' lines') + ' not shown'); folded = 0; };
  if (lineBase) note(lineBase + ' earlier lines are not kept here (a run of the saved scenario writes them all)');
  const entry = (t, ev, w, rawText) => {
    const actor = w.problem ? 'problem' : w.actor;
    const shown = (routine || !routineKinds.has(ev)) && who.has(actor) &&
                  (!find || (w.text + ' ' + rawText).toLowerCase().includes(find));
    if (!shown) { folded++; return; }
    flush();
    const li = document.createElement('li'), time = document.createElement('span'), by = document.createElement('span');
    li.className = actor;
    li.dataset.ev = ev;
    time.className = 't';
    time.textContent = seconds(t);
    by.className = 'who';
    by.textContent = actor;
    li.append(time, by, w.text);
    if (raw && rawText) { const c = document.createElement('code'); c.textContent = rawText; li.appendChild(c); }
    list.appendChild(li);
  };
  let next = 0;
  const actionsBefore = (position) => {
    for (; next < actions.length && actions[next].before <= position; ++next)
      entry(actions[next].t, 'scenario', actions[next].words, '');
  };
  lines.forEach((l, i) => {
    actionsBefore(lineBase + i);
    entry(l.t, l.ev, words[i] || {text: l.ev, actor: 'control', problem: false}, JSON.stringify(l));
  });
  actionsBefore(Infinity);
  flush();
  if (atEnd) list.scrollTop = list.scrollHeight;
}
for (const box of document.querySelectorAll('#filters input')) box.addEventListener(box.type === 'search' ? 'input' : 'change', drawTrace);
const kSchrittAm = 'Ch1.T_zyk_linie<.mw_schritt_am>', kHandEin = 'Ch1.T_zyk_linie<.mw_handein>',
      kHandEin2 = 'Ch1.T_zyk_linie<.mw_handein2>', kCustomer = 'Ch1.T_zyk_linie<.mw_schritt_customer>',
      kFunktion = 'Ch1.T_zyk_linie<.mw_funktion>', kFunctionOffered = 512, kAcknowledged = 8;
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
  $('stepCode').textContent = 'step code ' + code + (code > 999 ? '' : ', no step active');
  const hand = variable(kHandEin);
  $('handWord').textContent = '(word ' + hand + ')';
  for (const b of handBits()) fill(b.id, (e) => { e.checked = (hand & Number(e.dataset.bit)) !== 0; });
  fill('funcOffered', (e) => { e.checked = (variable(kHandEin2) & kFunctionOffered) !== 0; });
  fill('customer', (e) => { e.value = variable(kCustomer); });
  fill('function', (e) => { e.value = variable(kFunktion); });
  const ack = ackName(Number($('machine').value));
  $('ackName').textContent = ack || 'machine ' + $('machine').value + ' has no designation';
  fill('ack', (e) => { e.value = ack ? variable(ack) : 0; e.disabled = !ack || s.ended; });
  fill('ackBit', (e) => { e.checked = ack ? (variable(ack) & kAcknowledged) !== 0 : false; e.disabled = !ack || s.ended; });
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
$('ackBit').onchange = () => {
  const n = ackName(Number($('machine').value));
  if (n) setVariable(n, () => (variable(n) & ~kAcknowledged) | ($('ackBit').checked ? kAcknowledged : 0));
};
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
// Only the file's name: the output folder is the one serve was started with.
const fileName = (path) => path.split(/[\\/]/).pop();
$('save').onclick = () => serial(async () => {
  try {
    const r = await api('POST', '/api/save', {name: $('saveName').value});
    $('saved').textContent = 'saved ' + fileName(r.file) + ' in the output folder';
  } catch (e) { say(e.message); }
});
// The container closes: the control terminates and the trace is written. Nothing more can be played.
$('end').onclick = () => serial(async () => {
  if (!confirm('End the session? The control terminates and nothing more can be played.')) return;
  stop();
  try {
    const r = await api('POST', '/api/end', {});
    show(r);
    $('ended').textContent = 'ended at ' + seconds(r.now) + ': ' + fileName(r.trace) + ' written in the output folder';
    await pullTrace();
  } catch (e) { say(e.message); }
});
$('record').onclick = () => serial(async () => {
  try { show(await api('POST', '/api/record', {on: !state.recording})); }
  catch (e) { say(e.message); }
});
for (const id of ['machine', 'step', 'function']) $(id).addEventListener('input', lookUp);
for (const b of document.querySelectorAll('[data-ms]')) b.onclick = () => { stop(); advance(Number(b.dataset.ms)); };
function run() {
  stop();
  const speed = Number($('speed').value);
  let busy = false;
  timer = setInterval(async () => { if (busy) return; busy = true; await advance(speed ? 100 * speed : 5000); busy = false; }, 100);
}
$('run').onclick = run;
$('pause').onclick = stop;
// The keys of the page, where no field takes the typing: the operator's two keys and the clock.
const kShortcuts = {o: 'pressOk', f: 'pressFunc', 1: '[data-ms="100"]', 2: '[data-ms="1000"]', 3: '[data-ms="10000"]'};
document.addEventListener('keydown', (ev) => {
  if (ev.ctrlKey || ev.altKey || ev.metaKey) return;
  if (ev.target.closest('input:not([type=checkbox]):not([type=radio]), select, textarea')) return;
  if (ev.key === 'r') { ev.preventDefault(); if (timer) stop(); else if (!$('run').disabled) run(); return; }
  const target = kShortcuts[ev.key];
  if (!target) return;
  const button = target.startsWith('[') ? document.querySelector(target) : $(target);
  if (button && !button.disabled) { ev.preventDefault(); button.click(); }
});
// A click is the key's mouse-up: the keys are found by their left edge and width, in twips.
$('panel').onclick = (ev) => {
  if (!state || !state.panel) return;
  const img = $('panel'), scale = img.naturalWidth / img.clientWidth, tpp = state.twipsPerPixel || 15;
  const x = ev.offsetX * scale * tpp;
  for (const [name, key] of [['SchrittOkKey', state.panel.okKey], ['SchrittFunkKey', state.panel.funcKey]])
    if (key.visible && x >= key.left && x < key.left + key.width) return act({press: name});
};
api('GET', '/api/state').then(show).then(pullTrace).catch((e) => say(e.message));
)JS";

// The words shared with the report, put where the page's text and script name them.
std::string Worded(std::string text) {
  // Each mark is paired with the word that takes its place. The first two stand in the page body
  // and the last two in the script, but both texts go through the whole table, since a mark that
  // does not occur changes nothing. The words go in without escaping: in the body they become
  // HTML, and in the script they land between single quotes, so a word holding an apostrophe, a
  // backslash or a line break would break the script. The page's stylesheet does not pass through
  // here, so a mark written there would stay as it is.
  const std::pair<const char*, const char*> words[] = {{"@OK@", kOkKeyWord},
                                                       {"@FUNC@", kFunctionKeyWord},
                                                       {"@HIDDEN@", kPanelHiddenWord},
                                                       {"@ASKING@", kPanelAskingWord}};
  // The condition both searches and assigns, so the position is set before it is used, and the
  // inner loop ends when the mark is no longer found. For "hand @OK@ x" the mark is found at 5 and
  // its four characters give way to the word, whatever its length. Each search starts again from
  // the beginning, so a word must not contain its own mark, or the loop would not end. A word that
  // holds a mark from further down the table would have that mark replaced in a later pass.
  for (const auto& [mark, word] : words)
    for (std::size_t at; (at = text.find(mark)) != std::string::npos;)
      text.replace(at, std::char_traits<char>::length(mark), word);
  // The text was taken by value, so the replacements worked on a copy and the constant it came
  // from still holds its marks. A text without marks comes back unchanged.
  return text;
}

}  // namespace

// The whole page is one string with style, markup and script inside it, and it holds nothing that
// belongs to a session. The script takes the token from the query of the page's own address and
// asks for the state and the trace once it runs, so the same text fits each request. Anything that
// differs between runs, such as the area, the screen size or the clock, therefore belongs in the
// answer to /api/state and not in this text, which is fixed at the first call.
const std::string& ServePageHtml() {
  // Built on the first call and kept; the language guarantees that a local static is initialised
  // once even when several threads arrive together, so no lock is needed. The order of the parts
  // matters. The page's own style follows the shared one, so that between rules of equal
  // specificity the page's rule wins. The script comes after the markup because it attaches its
  // handlers as soon as it runs, and the elements must exist by then. Neither the script nor its
  // inserted words may contain a closing script tag, even within a string, since the browser would
  // end the script there.
  static const std::string kPage =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>Live dry run: schrittleiste-sim serve</title>\n" +
      PageStyleElement() + "<style>" + kServeStyle + "</style>\n</head>\n<body>" + Worded(kServeBody) + "<script>" +
      Worded(kServeScript) + "</script>\n</body>\n</html>\n";
  // The reference points to the static string, so it stays valid until the program's static
  // objects are destroyed, and a caller can hold it without copying the page. It is const, so one
  // caller cannot change what the next one gets; whoever needs a response with headers around it
  // has to build that in a string of its own.
  return kPage;
}

}  // namespace ovrelt::simtool
