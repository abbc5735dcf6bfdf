// Stops serve with SIGINT and SIGTERM while saves and snapshots are under way: it exits 0, the output
// folder holds only whole files, and the session ended as a container ends: its trace is written, the
// control's closing of the error-report object its last line.
// usage: node serve_stop_test.js SIM FILEAREA
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {startServe} = require('./serve_process');

const [sim, area] = process.argv.slice(2);
if (!sim || !area) {
  console.error('usage: node serve_stop_test.js SIM FILEAREA');
  process.exit(2);
}

const kPngEnd = Buffer.from([0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82]);

function post(served, route, body) {
  return fetch(new URL(route, served.url), {
    method: 'POST', headers: {'X-Token': served.token, 'Content-Type': 'application/json'}, body: JSON.stringify(body),
  });
}

async function stopWhileWriting(signal) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'serve-stop-'));
  const out = path.join(work, 'out');
  try {
    const served = await startServe(sim, area, out);
    const first = await post(served, '/api/save', {name: 'first.json'});
    assert.equal(first.status, 200);
    // A failed read is reported, so the control's end has an error-report object to close.
    const failing = await post(served, '/api/event', {fail: {op: 'ReadVariable', number: -2147467259, description: 'busy'}});
    assert.equal(failing.status, 200);
    assert.equal((await post(served, '/api/advance', {ms: 600})).status, 200);
    // Four clients saving and snapshotting until the server stops taking them; the signal comes after the
    // tenth answer, while the others are under way.
    let answered = 0;
    const worker = async (w) => {
      for (let i = 0; i < 200; ++i) {
        try {
          const r = i % 2 ? await post(served, '/api/event', {snapshot: 'shot-' + w + '-' + i})
                          : await post(served, '/api/save', {name: 'save-' + w + '-' + i + '.json'});
          await r.arrayBuffer();
        } catch (e) {
          return;
        }
        if (++answered === 10) served.child.kill(signal);
      }
    };
    await Promise.all([0, 1, 2, 3].map(worker));
    const end = await served.exited;
    assert.deepEqual({code: end.code, signal: end.signal}, {code: 0, signal: null}, signal + ': ' + end.stderr);

    const files = fs.readdirSync(out);
    assert.ok(files.includes('first.json'), files.join(' '));
    assert.ok(files.includes('trace.jsonl'), 'the session\'s trace is written: ' + files.join(' '));
    assert.match(end.stdout, /ended at \d+ ms of virtual time: the trace is .*trace\.jsonl/);
    for (const f of files) {
      const bytes = fs.readFileSync(path.join(out, f));
      if (f === 'trace.jsonl') {
        const lines = bytes.toString('utf8').trimEnd().split('\n').map((l) => JSON.parse(l));
        assert.ok(lines.some((l) => l.ev === 'report'), 'the failed read was reported');
        assert.equal(lines[lines.length - 1].ev, 'closeReport', signal + ': the end closed the report object');
      } else if (f.endsWith('.json')) {
        assert.doesNotThrow(() => JSON.parse(bytes.toString('utf8')), f + ' is whole JSON');
      } else if (f.endsWith('.png')) {
        assert.ok(bytes.subarray(bytes.length - kPngEnd.length).equals(kPngEnd), f + ' ends with its IEND chunk');
      } else {
        assert.fail(signal + ': a file that no write should leave: ' + f);
      }
    }
    await assert.rejects(fetch(served.url), 'nothing listens after the stop');
    return files.length;
  } finally {
    fs.rmSync(work, {recursive: true, force: true});
  }
}

async function main() {
  for (const signal of ['SIGINT', 'SIGTERM']) {
    const written = await stopWhileWriting(signal);
    console.log(signal + ': exit 0, ' + written + ' whole files, nothing half-written');
  }
}

main().catch((e) => {
  console.error(e && e.stack || e);
  process.exit(1);
});
