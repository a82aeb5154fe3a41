// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// The first screen of the gallery in a real browser: from navigation until
// every tile in the first viewport has drawn, and the bytes that took, on a
// library whose previews are made (the one bench/gallery-previews.sh leaves
// in BENCH_DIR). A new browser each run with an empty cache, warmed the way a
// user's browser is: already running and done with its own start-up work (a
// fresh headless Chromium spends its first seconds building its own pages,
// which would otherwise compete for the CPU), and the service has answered
// the Hub's requests.
//
// Besides the time a user sees, each run gives the tiles' own timeline from the
// browser's network events, which the machine's load inflates less: when the
// first tile was asked for, how long tiles queued in the browser and waited for
// the service, on how many connections, and the time from the first tile's
// request until the last tile in view was decoded and drawn.
//
//   BENCH_DIR=/tmp/pgbench node bench/gallery-paint.js [runs]
//   BENCH_TRACE=1 ...   also records a performance trace and reports the
//                       browser's image decoding time and each of its processes'
//                       busy time (the trace slows it).
//   BENCH_WIDTH=390 BENCH_HEIGHT=844 ...   a narrow window.

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { startService, request } = require('../Server/test/helpers');
const { Chromium } = require('../Server/test/chromium');

const DIR = process.env.BENCH_DIR;
const RUNS = Number(process.argv[2] || 5);
const TRACE = process.env.BENCH_TRACE === '1';
const WIDTH = Number(process.env.BENCH_WIDTH || 1280);
const HEIGHT = Number(process.env.BENCH_HEIGHT || 800);
const SCALE = Number(process.env.BENCH_SCALE || 1);
const SHOTS = process.env.BENCH_SHOTS;

// Marks every image for the browser's element timing as the parser adds it, so
// that the page reports when each one was drawn (run in the page before its own
// content, by the browser, not by the page).
const MARK_IMAGES = `new MutationObserver((changes) => {
  for (const c of changes) for (const n of c.addedNodes) if (n.tagName === 'IMG') n.setAttribute('elementtiming', 'tile');
}).observe(document, { childList: true, subtree: true });
window.__drawn = new Map();
new PerformanceObserver((l) => {
  for (const e of l.getEntries()) window.__drawn.set(e.element, e.renderTime || e.loadTime);
  if (window.__check) window.__check();
}).observe({ type: 'element', buffered: true });`;

// Resolves when every tile image that meets the viewport has been drawn: looks
// again as each image is drawn (and every 100 ms, for the layout), so that the
// looking costs the page little.
const FIRST_SCREEN = `new Promise((done) => {
  let finished = false;
  const check = () => {
    if (finished) return;
    const shown = [...document.images].filter((i) => i.getBoundingClientRect().top < innerHeight);
    if (document.readyState === 'loading' || !shown.length || !shown.every((i) => window.__drawn.has(i))) {
      if (performance.now() < 30000) return;
      finished = true;
      done({ error: 'not drawn in 30 s', tiles: shown.length, drawn: shown.filter((i) => window.__drawn.has(i)).length,
        loaded: shown.filter((i) => i.complete && i.naturalWidth > 0).length });
      return;
    }
    finished = true;
    const drawn = Math.max(...shown.map((i) => window.__drawn.get(i)));
    const resources = performance.getEntriesByType('resource');
    const tiles = resources.filter((e) => e.name.includes('/gallery/preview/'));
    const shownTiles = tiles.filter((e) => shown.some((i) => i.currentSrc === e.name));
    const bytes = resources.concat(performance.getEntriesByType('navigation')).reduce((a, e) => a + (e.transferSize || 0), 0);
    const nav = performance.getEntriesByType('navigation')[0];
    const firstTile = Math.min(...tiles.map((e) => e.startTime));
    done({ ms: Math.round(drawn), loadedMs: Math.round(Math.max(...shownTiles.map((e) => e.responseEnd))),
      tiles: shown.length, requested: tiles.length, bytes,
      pageMs: Math.round(nav.responseEnd), readyMs: Math.round(nav.domContentLoadedEventEnd),
      firstTileMs: Math.round(firstTile), tilesToDrawnMs: Math.round(drawn - firstTile) });
  };
  window.__check = check;
  const poll = () => { check(); if (!finished) setTimeout(poll, 100); };
  poll();
})`;

/** CPU time (ms) used so far by process `pid`, or with `group`, by every process of that group. */
function cpuMs(pid, group = false) {
  let ticks = 0;
  for (const p of group ? fs.readdirSync('/proc') : [String(pid)]) {
    if (!/^\d+$/.test(p)) continue;
    let stat;
    try { stat = fs.readFileSync(`/proc/${p}/stat`, 'utf8'); } catch { continue; }
    const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    if (!group || Number(f[2]) === pid) ticks += Number(f[11]) + Number(f[12]);
  }
  return ticks * 10; // USER_HZ is 100 on Linux
}

/** Waits until the browser has used under 20 ms of CPU in each of two half seconds (at most 20 s). */
async function settled(browser) {
  const end = Date.now() + 20_000;
  let last = cpuMs(browser.proc.pid, true);
  let quiet = 0;
  while (quiet < 2 && Date.now() < end) {
    await new Promise((r) => setTimeout(r, 500));
    const now = cpuMs(browser.proc.pid, true);
    quiet = now - last < 20 ? quiet + 1 : 0;
    last = now;
  }
}

/** The tiles' requests from the browser's network events. */
function tileRequests(events) {
  const reqs = new Map();
  for (const { method, params: p } of events) {
    if (method === 'Network.requestWillBeSent' && p.request.url.includes('/gallery/preview/')) {
      reqs.set(p.requestId, { sent: p.timestamp * 1000, priority: p.request.initialPriority });
    }
    const r = reqs.get(p && p.requestId);
    if (!r) continue;
    if (method === 'Network.responseReceived') {
      const t = p.response.timing;
      r.connection = p.response.connectionId;
      if (t) { r.sendStart = t.requestTime * 1000 + t.sendStart; r.headers = t.requestTime * 1000 + t.receiveHeadersEnd; }
    } else if (method === 'Network.loadingFinished') r.finished = p.timestamp * 1000;
  }
  return [...reqs.values()].filter((r) => r.headers !== undefined);
}

function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? s[Math.floor(s.length / 2)] : null;
}

/** From a trace: image decoding in the page's renderer (ms, count) and the busy time of each kind of browser process. */
function traced(trace) {
  const kinds = new Map();
  for (const e of trace) if (e.ph === 'M' && e.name === 'process_name') kinds.set(e.pid, e.args.name);
  const page = new Set(trace.filter((e) => e.name === 'ResourceSendRequest' && String(e.args.data.url).includes('/gallery/')).map((e) => e.pid));
  const decodes = trace.filter((e) => e.name === 'Decode Image' && page.has(e.pid) && e.ph === 'X');
  const busyMs = {};
  for (const e of trace) {
    if (e.name !== 'RunTask' || e.ph !== 'X') continue;
    const kind = page.has(e.pid) ? 'page renderer' : kinds.get(e.pid) || 'other';
    busyMs[kind] = Math.round((busyMs[kind] || 0) + e.dur / 1000);
  }
  return { decodeMs: Math.round(decodes.reduce((a, e) => a + e.dur, 0) / 1000), decodes: decodes.length, busyMs };
}

/** The day after the one five years before the library's newest: /gallery?before= that shows that day first. */
function jumpBefore(folder) {
  const Database = require('../Server/node_modules/better-sqlite3');
  const db = new Database(path.join(folder, '.pelorin', 'app.db'), { readonly: true, fileMustExist: true });
  try {
    const newest = new Date(`${db.prepare('SELECT max(day) AS d FROM files').get().d}T00:00:00Z`);
    newest.setUTCFullYear(newest.getUTCFullYear() - 5);
    newest.setUTCDate(newest.getUTCDate() + 1);
    return newest.toISOString().slice(0, 10);
  } finally { db.close(); }
}

async function shot(browser, tab, name) {
  if (!SHOTS) return;
  fs.mkdirSync(SHOTS, { recursive: true });
  const { data } = await browser.send('Page.captureScreenshot', { format: 'png' }, tab);
  fs.writeFileSync(path.join(SHOTS, `${name}-${WIDTH}x${HEIGHT}@${SCALE}x.png`), Buffer.from(data, 'base64'));
}

async function run(svc, lib, before, i) {
  const browser = new Chromium({ width: WIDTH, height: HEIGHT, scale: SCALE });
  const events = [];
  const trace = [];
  browser.onEvent((m) => {
    if (m.method === 'Tracing.dataCollected') trace.push(...m.params.value);
    else if (m.method.startsWith('Network.')) events.push(m);
    else if (m.method === 'Page.domContentEventFired' && parsed) parsed();
  });
  let parsed = null;
  try {
    const tab = await browser.tab();
    await browser.send('Network.enable', {}, tab);
    await browser.send('Page.enable', {}, tab);
    await browser.send('Page.addScriptToEvaluateOnNewDocument', { source: MARK_IMAGES }, tab);
    await browser.send('Page.navigate', { url: `http://127.0.0.1:${lib.port}/health` }, tab);
    await settled(browser);
    await browser.send('Network.clearBrowserCache', {}, tab);
    const ticket = (await request(lib.port, 'POST', '/hub/gallery-ticket', { key: lib.key })).data.ticket;
    if (TRACE) await browser.send('Tracing.start', { categories: 'devtools.timeline,disabled-by-default-devtools.timeline', transferMode: 'ReportEvents' });
    events.length = 0;
    const inPage = new Promise((res) => { parsed = res; });
    const cpu0 = [cpuMs(browser.proc.pid, true), cpuMs(svc.proc.pid)];
    await browser.send('Page.navigate', { url: `http://127.0.0.1:${lib.port}/gallery?lang=en&ticket=${ticket}` }, tab);
    await inPage;
    const r = await browser.eval(tab, FIRST_SCREEN);
    // Counted up to a little after the first screen (the answer's own round trip).
    r.browserCpuMs = cpuMs(browser.proc.pid, true) - cpu0[0];
    r.serviceCpuMs = cpuMs(svc.proc.pid) - cpu0[1];
    const tiles = tileRequests(events);
    if (i === 0) await shot(browser, tab, 'first-screen');
    Object.assign(r, {
      connections: new Set(tiles.map((t) => t.connection)).size,
      queuedMs: Math.round(median(tiles.map((t) => t.sendStart - t.sent))),
      waitMs: Math.round(median(tiles.map((t) => t.headers - t.sendStart))),
      fetchMs: Math.round(Math.max(...tiles.map((t) => t.finished || t.headers)) - Math.min(...tiles.map((t) => t.sent))),
      priority: [...new Set(tiles.map((t) => t.priority))].join('/'),
    });
    if (TRACE) {
      const complete = new Promise((res) => browser.onEvent((m) => { if (m.method === 'Tracing.tracingComplete') res(); }));
      await browser.send('Tracing.end');
      await complete;
      Object.assign(r, traced(trace));
    }
    // Five years back is many pages from the newest: none of its tiles were asked for yet.
    await browser.send('Network.clearBrowserCache', {}, tab);
    const jumped = new Promise((res) => { parsed = res; });
    await browser.send('Page.navigate', { url: `http://127.0.0.1:${lib.port}/gallery?lang=en&before=${before}` }, tab);
    await jumped;
    const jump = await browser.eval(tab, FIRST_SCREEN);
    if (jump.error) throw new Error(`the jump: ${JSON.stringify(jump)}`);
    Object.assign(r, { jumpMs: jump.ms, jumpTiles: jump.tiles, jumpBytes: jump.bytes });
    if (i === 0) await shot(browser, tab, 'jump');
    return r;
  } finally {
    await browser.close();
  }
}

async function main() {
  const folder = path.join(DIR, 'library');
  const key = JSON.parse(fs.readFileSync(path.join(folder, '.pelorin', 'server-secrets.json'), 'utf8')).apiToken;
  const svc = await startService({ libraries: [{ name: 'Ana', folder, key }] });
  const lib = svc.libs[0];
  const runs = [];
  const loadBefore = os.loadavg()[0];
  try {
    // The Hub has been asking the service for a while: its first page is not the first request it answers.
    const ticket = (await request(lib.port, 'POST', '/hub/gallery-ticket', { key: lib.key })).data.ticket;
    const opened = await request(lib.port, 'GET', `/gallery?ticket=${ticket}`);
    const cookie = String(opened.headers['set-cookie']).split(';')[0];
    for (let i = 0; i < 3; i++) {
      const page = await request(lib.port, 'GET', '/gallery', { headers: { cookie } });
      if (page.status !== 200) throw new Error(`the gallery answered ${page.status}:\n${svc.output()}`);
    }
    const before = jumpBefore(folder);
    for (let i = 0; i < RUNS; i++) runs.push(await run(svc, lib, before, i));
  } finally {
    await svc.stop();
  }
  const pick = (k) => { const xs = runs.map((r) => r[k]); return { median: median(xs), min: Math.min(...xs), max: Math.max(...xs) }; };
  console.log(JSON.stringify({
    window: `${WIDTH}x${HEIGHT}@${SCALE}x`,
    runs,
    drawnMs: pick('ms'),
    tilesToDrawnMs: pick('tilesToDrawnMs'),
    bytes: pick('bytes'),
    browserCpuMs: pick('browserCpuMs'),
    jumpMs: pick('jumpMs'),
    jumpBytes: pick('jumpBytes'),
    load: [loadBefore, os.loadavg()[0]].map((l) => Number(l.toFixed(2))),
  }));
}

main().catch((e) => { console.error(e); process.exit(1); });
