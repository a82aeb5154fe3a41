'use strict';
// The first screen of the gallery in a real browser: from navigation until
// every tile in the first viewport has drawn, and the bytes that took, on a
// library whose previews are made (the one bench/gallery-previews.sh leaves
// in BENCH_DIR). A new browser each run, warmed on the service's /health
// (a user's browser is already running) and with an empty cache.
//
//   BENCH_DIR=/tmp/pgbench node bench/gallery-paint.js [runs]

const fs = require('node:fs');
const path = require('node:path');
const { startService, request } = require('../Server/test/helpers');
const { Chromium } = require('../Server/test/chromium');

const DIR = process.env.BENCH_DIR;
const RUNS = Number(process.argv[2] || 5);

// Resolves when every tile image that meets the viewport has loaded.
const FIRST_SCREEN = `new Promise((done) => {
  const check = () => {
    const shown = [...document.images].filter((i) => i.getBoundingClientRect().top < innerHeight);
    if (document.readyState !== 'loading' && shown.length && shown.every((i) => i.complete && i.naturalWidth > 0)) {
      const bytes = performance.getEntriesByType('resource').concat(performance.getEntriesByType('navigation'))
        .reduce((a, e) => a + (e.transferSize || 0), 0);
      const nav = performance.getEntriesByType('navigation')[0];
      const tileEnd = Math.max(...performance.getEntriesByType('resource').map((e) => e.responseEnd));
      done({ ms: Math.round(performance.now()), tiles: shown.length, bytes,
        pageMs: Math.round(nav.responseEnd), readyMs: Math.round(nav.domContentLoadedEventEnd), tilesMs: Math.round(tileEnd) });
    } else setTimeout(check, 10);
  };
  check();
})`;

async function main() {
  const folder = path.join(DIR, 'library');
  const key = JSON.parse(fs.readFileSync(path.join(folder, '.pelorin', 'server-secrets.json'), 'utf8')).apiToken;
  const svc = await startService({ libraries: [{ name: 'Ana', folder, key }] });
  const lib = svc.libs[0];
  const runs = [];
  for (let i = 0; i < RUNS; i++) {
    const browser = new Chromium({ width: 1280, height: 800 });
    try {
      const tab = await browser.tab();
      await browser.send('Page.navigate', { url: `http://127.0.0.1:${lib.port}/health` }, tab);
      await new Promise((r) => setTimeout(r, 500));
      await browser.send('Network.clearBrowserCache', {}, tab);
      const ticket = (await request(lib.port, 'POST', '/hub/gallery-ticket', { key: lib.key })).data.ticket;
      await browser.send('Page.navigate', { url: `http://127.0.0.1:${lib.port}/gallery?lang=en&ticket=${ticket}` }, tab);
      await new Promise((r) => setTimeout(r, 50));
      runs.push(await browser.eval(tab, FIRST_SCREEN));
    } finally {
      await browser.close();
    }
  }
  await svc.stop();
  const ms = runs.map((r) => r.ms).sort((a, b) => a - b);
  console.log(JSON.stringify({ runs, medianMs: ms[Math.floor(ms.length / 2)] }));
}

main().catch((e) => { console.error(e); process.exit(1); });
