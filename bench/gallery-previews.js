// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// Web gallery and preview benchmark (see gallery-previews.sh). With a day of
// 30 phone-sized photos (12 MP JPEG), 3 HEIC photos and 3 videos (H.264, HEVC),
// and a day five years before it of 30 more photos (for the gallery's jump back):
//  1. bytes and time to fetch every tile image of the day's page on loopback,
//     before the previews are made (tiles are the originals) and after;
//  2. the tools' cost per file: CPU ms (median) and peak memory of a 12 MP
//     JPEG, a HEIC, a video poster, and an H.264 copy per minute of HEVC video;
//  3. the time the service takes to prepare the whole day;
//  4. upload throughput of 10 photos into a library with previews waiting
//     against one with previews off;
//  5. screenshots of the gallery and viewer in Chromium, 1280 × 800 and
//     390 × 844, English and Spanish, under <work>/shots.
// BENCH_ONLY=library makes the library with its previews (in <work>/library,
// for gallery-paint.js) and nothing else.
// Prints a human summary and, last, one line of JSON.

const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const http = require('node:http');
const { startService, request, pair, uploadFile, waitFor, token } = require('../Server/test/helpers');

const WORK = process.env.BENCH_DIR || fs.mkdtempSync(path.join(os.tmpdir(), 'pelorin-gallery-bench-'));
const MEDIA = path.join(WORK, 'media');
const SHOTS = path.join(WORK, 'shots');
const DAY = '2026-12-12';
const OLD_DAY = '2021-12-12'; // five years before DAY
const median = (a) => { const s = [...a].sort((x, y) => x - y); return s[Math.floor((s.length - 1) / 2)]; };
const run = (cmd, args) => execFileSync(cmd, args, { stdio: 'pipe', maxBuffer: 1 << 26 });

function makeMedia() {
  fs.mkdirSync(MEDIA, { recursive: true });
  const photo = path.join(MEDIA, 'base.jpg');
  if (!fs.existsSync(photo)) {
    run('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'testsrc2=s=4000x3000,noise=alls=25:allf=t', '-frames:v', '1', '-q:v', '3', photo]);
  }
  const base = fs.readFileSync(photo);
  const files = [];
  // Thirty distinct files (a different trailer after the image) of one 12 MP picture.
  for (let i = 0; i < 30; i++) files.push({ name: `IMG_${1000 + i}.JPG`, body: Buffer.concat([base, Buffer.from(`photo ${i}`)]) });
  const old = [];
  for (let i = 0; i < 30; i++) old.push({ name: `OLD_${1000 + i}.JPG`, body: Buffer.concat([base, Buffer.from(`old photo ${i}`)]) });
  for (const q of [40, 50, 60]) {
    const heic = path.join(MEDIA, `q${q}.heic`);
    if (!fs.existsSync(heic)) run('heif-enc', ['-q', String(q), photo, '-o', heic]);
    files.push({ name: `IMG_${2000 + q}.HEIC`, body: fs.readFileSync(heic) });
  }
  const h264 = path.join(MEDIA, 'h264.mp4');
  const hevc = path.join(MEDIA, 'hevc.mov');
  if (!fs.existsSync(h264)) {
    run('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'testsrc2=s=1920x1080:r=30', '-f', 'lavfi', '-i', 'sine', '-t', '10',
      '-c:v', 'libx264', '-preset', 'veryfast', '-pix_fmt', 'yuv420p', '-c:a', 'aac', h264]);
  }
  if (!fs.existsSync(hevc)) {
    run('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'testsrc2=s=1920x1080:r=30', '-f', 'lavfi', '-i', 'sine', '-t', '10',
      '-c:v', 'libx265', '-preset', 'ultrafast', '-tag:v', 'hvc1', '-pix_fmt', 'yuv420p', '-c:a', 'aac', hevc]);
  }
  files.push({ name: 'VID_3000.MP4', body: fs.readFileSync(h264) });
  files.push({ name: 'IMG_3001.MOV', body: fs.readFileSync(hevc) });
  files.push({ name: 'IMG_3002.MOV', body: Buffer.concat([fs.readFileSync(hevc), Buffer.from('second')]) });
  return { files, old, photo, heic: path.join(MEDIA, 'q50.heic'), hevc };
}

/** CPU ms and peak KB of one command, by GNU time. */
function cost(cmd, args) {
  const r = spawnSync('/usr/bin/time', ['-f', '%U %S %M', cmd, ...args], { encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`${cmd}: ${r.stderr}`);
  const [u, s, kb] = r.stderr.trim().split('\n').pop().split(' ').map(Number);
  return { cpuMs: Math.round((u + s) * 1000), peakMb: Math.round(kb / 1024) };
}

function toolCosts(m) {
  const out = path.join(WORK, 'out');
  fs.mkdirSync(out, { recursive: true });
  const rounds = (n, f) => { const r = [...Array(n)].map(f); return { cpuMs: median(r.map((x) => x.cpuMs)), peakMb: Math.max(...r.map((x) => x.peakMb)) }; };
  const thumb = (src, px, to) => cost('vipsthumbnail', [src, '--size', `${px}x${px}>`, '-o', `${to}[Q=82,strip,optimize_coding]`]);
  const view = path.join(out, 'v.jpg');
  return {
    jpeg12mp: rounds(5, () => { const a = thumb(m.photo, 1600, view); const b = thumb(view, 480, path.join(out, 't.jpg')); return { cpuMs: a.cpuMs + b.cpuMs, peakMb: Math.max(a.peakMb, b.peakMb) }; }),
    heic12mp: rounds(3, () => { const a = thumb(m.heic, 1600, view); const b = thumb(view, 480, path.join(out, 't.jpg')); return { cpuMs: a.cpuMs + b.cpuMs, peakMb: Math.max(a.peakMb, b.peakMb) }; }),
    videoPoster: rounds(3, () => cost('ffmpeg', ['-nostdin', '-v', 'error', '-y', '-ss', '1', '-i', m.hevc, '-frames:v', '1',
      '-vf', "scale='min(iw,1600)':'min(ih,1600)':force_original_aspect_ratio=decrease", '-q:v', '3', '-f', 'image2', path.join(out, 'p.jpg')])),
    hevcCopyPerMinute: (() => {
      const c = cost('ffmpeg', ['-nostdin', '-v', 'error', '-y', '-i', m.hevc, '-map', '0:v:0', '-map', '0:a:0?',
        '-vf', "scale=w='if(gt(iw,ih),min(1280,iw),-2)':h='if(gt(iw,ih),-2,min(1280,ih))'", '-c:v', 'libx264', '-preset', 'veryfast',
        '-crf', '26', '-pix_fmt', 'yuv420p', '-threads', '2', '-c:a', 'aac', '-b:a', '128k', '-movflags', '+faststart', '-f', 'mp4', path.join(out, 'c.mp4')]);
      return { cpuMs: c.cpuMs * 6, peakMb: c.peakMb, copyBytesPerMinute: fs.statSync(path.join(out, 'c.mp4')).size * 6 };
    })(),
  };
}

/** Every tile image of the page, fetched six at a time as a browser does: bytes and ms. */
async function tileLoad(port, cookie, html) {
  const srcs = [...html.matchAll(/<img [^>]*src="([^"]+)"/g)].map((x) => x[1]);
  const agent = new http.Agent({ keepAlive: true, maxSockets: 6 });
  const t0 = Date.now();
  const sizes = await Promise.all(srcs.map((s) => new Promise((resolve, reject) => {
    http.get({ host: '127.0.0.1', port, path: s, agent, headers: { Cookie: cookie } }, (res) => {
      let n = 0;
      res.on('data', (c) => { n += c.length; });
      res.on('end', () => resolve(n));
    }).on('error', reject);
  })));
  agent.destroy();
  return { tiles: srcs.length, bytes: sizes.reduce((a, b) => a + b, 0) + Buffer.byteLength(html), ms: Date.now() - t0 };
}

async function uploadAll(lib, files, day = DAY) {
  const p = await pair(lib.port, lib.key, 'Phone');
  const runId = (await request(lib.port, 'POST', '/phone/v1/runs', { key: p.device_key, json: {} })).data.run_id;
  const t0 = Date.now();
  let bytes = 0;
  for (const f of files) {
    const r = await uploadFile(lib.port, p.device_key, runId, { name: f.name, body: f.body, takenAt: `${day}T10:00:00+01:00` });
    if (r.status !== 201) throw new Error(`upload ${f.name}: ${r.status}`);
    bytes += f.body.length;
  }
  const ms = Date.now() - t0;
  await request(lib.port, 'POST', `/phone/v1/runs/${runId}/finish`, { key: p.device_key, json: { outcome: 'caught_up', detail: '' } });
  return { mbPerSec: Math.round((bytes / 1048576 / (ms / 1000)) * 10) / 10 };
}

async function session(lib) {
  const open = await request(lib.port, 'GET', `/gallery?lang=en&token=${encodeURIComponent(lib.key)}`);
  return open.headers['set-cookie'][0].split(';')[0];
}

async function screenshots(lib, html) {
  const idOf = (name) => Number(new RegExp(`id="f(\\d+)"[^>]*>(?:<img[^>]*alt="${name}"|<span class="name">${name})`).exec(html)[1]);
  const ids = { photo: idOf('IMG_1000.JPG'), heic: idOf('IMG_2050.HEIC'), hevc: idOf('IMG_3001.MOV') };
  fs.mkdirSync(SHOTS, { recursive: true });
  const shots = [];
  for (const lang of ['en', 'es']) {
    for (const [w, h] of [[1280, 800], [390, 844]]) {
      const profile = fs.mkdtempSync(path.join(WORK, 'chromium-'));
      const shoot = (url, name) => {
        const file = path.join(SHOTS, `${name}-${lang}-${w}x${h}.png`);
        const t0 = Date.now();
        spawnSync('chromium', ['--headless', '--no-sandbox', '--disable-gpu', '--hide-scrollbars', `--user-data-dir=${profile}`,
          `--window-size=${w},${h}`, '--virtual-time-budget=4000', `--screenshot=${file}`, url], { stdio: 'ignore', timeout: 60_000 });
        shots.push({ file: path.basename(file), ms: Date.now() - t0 });
      };
      const ticket = (await request(lib.port, 'POST', '/hub/gallery-ticket', { key: lib.key })).data.ticket;
      const base = `http://127.0.0.1:${lib.port}`;
      shoot(`${base}/gallery?lang=${lang}&ticket=${ticket}`, 'gallery');
      shoot(`${base}/gallery/view/${ids.photo}?lang=${lang}`, 'viewer-photo');
      shoot(`${base}/gallery/view/${ids.heic}?lang=${lang}`, 'viewer-heic');
      shoot(`${base}/gallery/view/${ids.hevc}?lang=${lang}`, 'viewer-video');
      fs.rmSync(profile, { recursive: true, force: true });
    }
  }
  return shots;
}

/** Uploads into a library with previews waiting (the work gives way to the backup) against previews off. */
async function uploadsWhilePreviewsWait(folder, m) {
  const ten = m.files.slice(0, 10).map((f, i) => ({ name: `UP_${i}.JPG`, body: Buffer.concat([f.body, Buffer.from(`again ${i}`)]) }));
  const uploads = {};
  for (const [label, env] of [['previewsOff', { PELORIN_PREVIEW_START_MS: String(3600_000) }],
    ['previewsWaiting', { PELORIN_PREVIEW_START_MS: '0', PELORIN_PREVIEW_IDLE_MS: '200' }]]) {
    const copy = path.join(WORK, `up-${label}`);
    fs.rmSync(copy, { recursive: true, force: true });
    fs.cpSync(folder, copy, { recursive: true });
    fs.rmSync(path.join(copy, '.pelorin', 'previews'), { recursive: true, force: true });
    fs.rmSync(path.join(copy, '.pelorin', 'service.lock'), { force: true });
    const s = await startService({ libraries: [{ name: 'Ana', folder: copy, key: token() }], env });
    const db = new (require('../Server/node_modules/better-sqlite3'))(path.join(copy, '.pelorin', 'app.db'));
    db.exec('DELETE FROM previews; INSERT OR IGNORE INTO preview_queue (file_id) SELECT id FROM files');
    db.close();
    await new Promise((r) => setTimeout(r, 1500)); // a preview job under way (the newest files are the videos)
    uploads[label] = await uploadAll(s.libs[0], ten);
    await s.stop();
    s.cleanup();
    fs.rmSync(copy, { recursive: true, force: true });
  }
  return uploads;
}

async function main() {
  const m = makeMedia();
  const folder = path.join(WORK, 'library');
  if (process.env.BENCH_ONLY === 'uploads') {
    console.log(JSON.stringify({ uploads: await uploadsWhilePreviewsWait(folder, m) }));
    return;
  }
  if (process.env.BENCH_ONLY === 'shots') {
    const svc = await startService({ libraries: [{ name: 'Ana', folder, key: token() }] });
    const lib = svc.libs[0];
    const cookie = await session(lib);
    const html = (await request(lib.port, 'GET', '/gallery?lang=en', { headers: { Cookie: cookie } })).text;
    console.log(JSON.stringify({ shots: await screenshots(lib, html) }));
    await svc.stop();
    svc.cleanup();
    return;
  }
  const libraryOnly = process.env.BENCH_ONLY === 'library';
  const tools = libraryOnly ? null : toolCosts(m);
  if (tools) console.log('tools', JSON.stringify(tools));

  const key = token();
  fs.rmSync(folder, { recursive: true, force: true });
  const off = { PELORIN_PREVIEW_START_MS: String(3600_000) };
  let svc = await startService({ libraries: [{ name: 'Ana', folder, key }], env: off });
  let lib = svc.libs[0];
  await uploadAll(lib, m.files);
  let cookie = await session(lib);
  const before = libraryOnly ? null : await tileLoad(lib.port, cookie, (await request(lib.port, 'GET', '/gallery?lang=en', { headers: { Cookie: cookie } })).text);
  if (before) console.log('page before previews', JSON.stringify(before));
  await svc.stop();

  svc = await startService({ libraries: [{ name: 'Ana', folder, key }], env: { PELORIN_PREVIEW_START_MS: '0', PELORIN_PREVIEW_IDLE_MS: '200' } });
  lib = svc.libs[0];
  const t0 = Date.now();
  await waitFor(async () => (await request(lib.port, 'GET', '/gallery/preview-status', { key: lib.key })).data.remaining === 0,
    { timeout: 1800_000, interval: 500, what: 'previews' });
  const prepareMs = Date.now() - t0;
  console.log('prepared the day in', prepareMs, 'ms');
  cookie = await session(lib);
  let html = (await request(lib.port, 'GET', '/gallery?lang=en', { headers: { Cookie: cookie } })).text;
  const after = libraryOnly ? null : await tileLoad(lib.port, cookie, html);
  if (after) console.log('page after previews', JSON.stringify(after));
  // The day five years back, with its previews.
  await uploadAll(lib, m.old, OLD_DAY);
  await waitFor(async () => (await request(lib.port, 'GET', '/gallery/preview-status', { key: lib.key })).data.remaining === 0,
    { timeout: 1800_000, interval: 500, what: 'previews' });
  if (libraryOnly) {
    await svc.stop();
    console.log(JSON.stringify({ library: folder }));
    return;
  }
  html = (await request(lib.port, 'GET', '/gallery?lang=en', { headers: { Cookie: cookie } })).text;
  const shots = await screenshots(lib, html);
  await svc.stop();

  const uploads = await uploadsWhilePreviewsWait(folder, m);
  svc.cleanup();
  const result = { tools, before, after, prepareMs, files: m.files.length, uploads, shots, shotsDir: SHOTS };
  console.log(JSON.stringify(result));
}

main().catch((e) => { console.error(e); process.exit(1); });
