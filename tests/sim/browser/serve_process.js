// Starts `schrittleiste-sim serve` as a process and finds its address in the line it prints.
'use strict';
const {spawn} = require('node:child_process');
const readline = require('node:readline');

function startServe(sim, area, out, more = []) {
  const child = spawn(sim, ['serve', area, '--out', out, ...more], {stdio: ['ignore', 'pipe', 'pipe']});
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({code, signal, stderr})));
  return new Promise((resolve, reject) => {
    const lines = readline.createInterface({input: child.stdout});
    lines.on('line', (line) => {
      const m = /^serving (http:\/\/\S+)$/.exec(line);
      if (m) resolve({child, url: m[1], token: new URL(m[1]).searchParams.get('token'), exited});
    });
    exited.then((e) => reject(new Error('serve ended before it served, exit ' + e.code + ': ' + e.stderr)));
  });
}

module.exports = {startServe};
