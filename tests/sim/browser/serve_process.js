// Starts `schrittleiste-sim serve` as a process and finds its address in the line it prints.
'use strict';
const {spawn} = require('node:child_process');
const readline = require('node:readline');

function startServe(sim, area, out, more = []) {
  const child = spawn(sim, ['serve', area, '--out', out, ...more], {stdio: ['ignore', 'pipe', 'pipe']});
  let stderr = '', stdout = '';
  child.stderr.on('data', (d) => { stderr += d; });
  const closed = new Promise((resolve) => child.on('close', resolve));
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({code, signal, stderr})))
      .then(async (e) => { await closed; return Object.assign(e, {stderr, stdout}); });
  return new Promise((resolve, reject) => {
    const lines = readline.createInterface({input: child.stdout});
    lines.on('line', (line) => {
      stdout += line + '\n';
      const m = /^serving (http:\/\/\S+)$/.exec(line);
      if (m) resolve({child, url: m[1], token: new URL(m[1]).searchParams.get('token'), exited});
    });
    exited.then((e) => reject(new Error('serve ended before it served, exit ' + e.code + ': ' + e.stderr)));
  });
}

module.exports = {startServe};
