// What the browser tests share: headless chromium through puppeteer-core, and the pixels of a PNG as the
// browser decodes them.
'use strict';
const fs = require('node:fs');
const path = require('node:path');

let puppeteer;
try {
  puppeteer = require('puppeteer-core');
} catch (e) {
  console.error('puppeteer-core is not installed here: scripts/setup installs it (npm ci in ' + __dirname + ')');
  process.exit(1);
}

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser'])
    for (const dir of (process.env.PATH || '').split(':')) {
      const file = path.join(dir || '.', name);
      try {
        fs.accessSync(file, fs.constants.X_OK);
        return file;
      } catch (e) { /* next */ }
    }
  throw new Error('no chromium on PATH (set CHROMIUM to its path)');
}

// Headless chromium with a profile under `work` and a viewport of `size` CSS pixels at scale 1.
function launch(work, size) {
  const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
                '--disable-sync', '--disable-quic'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({executablePath: findChromium(), headless: true, args,
                           userDataDir: path.join(work, 'profile'),
                           defaultViewport: {width: size.width, height: size.height, deviceScaleFactor: 1}});
}

// The RGBA pixels of a PNG, decoded by the browser on a page of its own.
async function pixels(browser, png) {
  const page = await browser.newPage();
  try {
    return await page.evaluate(async (b64) => {
      const img = new Image();
      img.src = 'data:image/png;base64,' + b64;
      await img.decode();
      const c = document.createElement('canvas');
      c.width = img.naturalWidth;
      c.height = img.naturalHeight;
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      return {width: c.width, height: c.height, data: Array.from(g.getImageData(0, 0, c.width, c.height).data)};
    }, Buffer.from(png).toString('base64'));
  } finally {
    await page.close();
  }
}

// The share of pixels in columns [x0, x1) that are yellow.
function yellowShare(p, x0, x1) {
  let yellow = 0, all = 0;
  for (let y = 0; y < p.height; ++y)
    for (let x = Math.max(0, x0); x < Math.min(p.width, x1); ++x) {
      const i = (y * p.width + x) * 4;
      ++all;
      if (p.data[i] > 230 && p.data[i + 1] > 230 && p.data[i + 2] < 40) ++yellow;
    }
  return all ? yellow / all : 0;
}

// The share of pixels that are near black (text, frames).
function darkShare(p) {
  let dark = 0;
  for (let i = 0; i < p.data.length; i += 4)
    if (p.data[i] < 60 && p.data[i + 1] < 60 && p.data[i + 2] < 60) ++dark;
  return p.data.length ? dark / (p.data.length / 4) : 0;
}

module.exports = {puppeteer, findChromium, launch, pixels, yellowShare, darkShare};
