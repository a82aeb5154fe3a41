// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// Previews made in the background from real photos and videos: every file gets
// its tile and view, upright and of the right size; a video the browser cannot
// play gets an H.264 copy; a damaged file is recorded and skipped; the work
// waits while a phone backs up and while the drive is below its reserve; the
// originals stay byte for byte as they were; the gallery and viewer use them.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const crypto = require('node:crypto');
const { execFileSync } = require('node:child_process');
const { startService, request, pair, uploadFile, waitFor, tmpDir, mediaFiles } = require('./helpers');
const tools = require('../lib/preview-tools');
const media = require('./media');

const FAST = { PELORIN_PREVIEW_START_MS: '0', PELORIN_PREVIEW_IDLE_MS: '100' };
const missingTools = ['vipsthumbnail', 'vips', 'ffmpeg', 'ffprobe'].filter((c) => !tools.available(c));

async function openGallery(lib) {
  const open = await request(lib.port, 'GET', `/gallery?lang=en&token=${encodeURIComponent(lib.key)}`);
  const cookie = open.headers['set-cookie'][0].split(';')[0];
  return (p, more = {}) => request(lib.port, 'GET', p, { headers: { Cookie: cookie, ...more } });
}

const status = async (lib) => (await request(lib.port, 'GET', '/gallery/preview-status', { key: lib.key })).data;

test('every photo and video gets upright previews of the right size; originals are untouched', { skip: missingTools.length ? `missing ${missingTools}` : false }, async (t) => {
  const dir = tmpDir('pelorin-media-');
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  // name, file, what the view and tile must be: [width, height], and for a video what plays.
  const cases = [
    { name: 'UPRIGHT.JPG', file: media.orientedJpeg(dir, 'UPRIGHT.JPG', 1), view: [1600, 800], tile: [480, 240], left: 'red' },
    { name: 'UPSIDE.JPG', file: media.orientedJpeg(dir, 'UPSIDE.JPG', 3), view: [1600, 800], tile: [480, 240], left: 'blue' },
    { name: 'TURNED.JPG', file: media.orientedJpeg(dir, 'TURNED.JPG', 6), view: [800, 1600], tile: [240, 480], top: 'red' },
    { name: 'SCREEN.PNG', file: media.png(dir, 'SCREEN.PNG'), view: [600, 400], tile: [480, 320] },
    { name: 'IMG_0001.HEIC', file: media.heic(dir, 'IMG_0001.HEIC'), view: [1200, 800], tile: [480, 320] },
    { name: 'CLIP.MP4', file: media.video(dir, 'CLIP.MP4', 'libx264'), view: [320, 240], tile: [320, 240], plays: 'original' },
    { name: 'IMG_0002.MOV', file: media.video(dir, 'IMG_0002.MOV', 'libx265'), view: [320, 240], tile: [320, 240], plays: 'copy' },
  ].filter((c) => {
    if (!c.file) t.diagnostic(`${c.name}: no tool here to make it, left out`);
    return c.file;
  });
  const broken = { name: 'BROKEN.JPG', body: Buffer.concat([Buffer.from([0xff, 0xd8, 0xff, 0xe0]), crypto.randomBytes(5000)]) };

  const svc = await startService({ libraries: [{ name: 'Ana' }], env: FAST });
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const ana = svc.libs[0];
  const p = await pair(ana.port, ana.key, 'Phone');
  const run = (await request(ana.port, 'POST', '/phone/v1/runs', { key: p.device_key, json: {} })).data.run_id;
  const sent = new Map();
  for (const c of [...cases, broken]) {
    const body = c.body || fs.readFileSync(c.file);
    sent.set(c.name, crypto.createHash('sha256').update(body).digest('hex'));
    const r = await uploadFile(ana.port, p.device_key, run, { name: c.name, body, takenAt: '2024-05-01T10:00:00+02:00' });
    assert.equal(r.status, 201, c.name);
  }

  // While the phone backs up, nothing is made.
  const waiting = cases.length + 1;
  assert.deepEqual(await status(ana), { remaining: waiting, automatic: true, diskFull: false });
  await new Promise((r) => setTimeout(r, 600));
  assert.equal((await status(ana)).remaining, waiting, 'paused during the backup');
  await request(ana.port, 'POST', `/phone/v1/runs/${run}/finish`, { key: p.device_key, json: { outcome: 'caught_up', detail: '' } });
  await waitFor(async () => (await status(ana)).remaining === 0, { timeout: 120_000, interval: 200, what: 'previews made' });

  const get = await openGallery(ana);
  const grid = (await get('/gallery?lang=en')).text;
  const idOf = new Map([...grid.matchAll(/id="f(\d+)" href="[^"]*">(?:<img[^>]* alt="([^"]*)"|<span class="name">([^<]*))/g)]
    .map((m) => [m[2] || m[3], Number(m[1])]));
  const shot = path.join(dir, 'shot.jpg');
  for (const c of cases) {
    const id = idOf.get(c.name);
    // The grid's square tiles are cut from the view's middle, never enlarged.
    const square = (px) => [Math.min(px, c.view[0]), Math.min(px, c.view[1])];
    for (const [kind, size] of [['view', c.view], ['tile', c.tile], ['grid', square(240)], ['grid2x', square(360)]]) {
      const r = await get(`/gallery/preview/${id}/${kind}`);
      assert.equal(r.status, 200, `${c.name} ${kind}`);
      assert.equal(r.headers['content-type'], 'image/jpeg');
      assert.equal(r.headers['cache-control'], 'private, max-age=604800');
      const { width, height } = tools.jpegSize(r.raw);
      assert.deepEqual([width, height], size, `${c.name} ${kind} size`);
      if (kind === 'tile' && (c.left || c.top)) {
        fs.writeFileSync(shot, r.raw);
        const [x, y] = c.left ? [10, c.tile[1] / 2] : [c.tile[0] / 2, 10];
        const [red, , blue] = media.pixel(shot, x, y);
        assert.equal(red > blue ? 'red' : 'blue', c.left || c.top, `${c.name} upright`);
      }
    }
    // A first screen's tiles are asked for at once, not when layout finds them near the window.
    assert.match(grid, new RegExp(`id="f${id}"[^>]*><img fetchpriority="high" [^>]*src="/gallery/preview/${id}/grid" srcset="/gallery/preview/${id}/grid2x 2x"`),
      `${c.name}: the tile is its preview`);
    const viewer = (await get(`/gallery/view/${id}?lang=en`)).text;
    if (!c.plays) assert.match(viewer, new RegExp(`<img src="/gallery/preview/${id}/view" width="${c.view[0]}" height="${c.view[1]}"`));
    else {
      const src = c.plays === 'copy' ? `/gallery/preview/${id}/video` : `/gallery/file/${id}`;
      assert.match(viewer, new RegExp(`<video [^>]*poster="/gallery/preview/${id}/view" src="${src}"`), c.name);
      assert.match(grid, new RegExp(`id="f${id}"[^>]*>.*?<span class="mark" title="Video">▶ 0:01</span>`));
    }
    if (c.plays === 'copy') {
      const copy = await get(`/gallery/preview/${id}/video`);
      assert.equal(copy.headers['content-type'], 'video/mp4');
      const part = await get(`/gallery/preview/${id}/video`);
      fs.writeFileSync(path.join(dir, 'copy.mp4'), part.raw);
      const codec = execFileSync('ffprobe', ['-v', 'error', '-select_streams', 'v:0', '-show_entries', 'stream=codec_name',
        '-of', 'csv=p=0', path.join(dir, 'copy.mp4')], { encoding: 'utf8' }).trim();
      assert.equal(codec, 'h264');
    }
  }
  // A part of a tile, or of the video's copy, is the part asked for.
  for (const [kind, name] of [['grid', cases[0].name], ['video', 'IMG_0002.MOV']]) {
    if (!idOf.has(name)) continue;
    const whole = (await get(`/gallery/preview/${idOf.get(name)}/${kind}`)).raw;
    for (const [range, from, to] of [['bytes=2-9', 2, 10], ['bytes=-5', whole.length - 5, whole.length], [`bytes=${whole.length - 3}-`, whole.length - 3, whole.length]]) {
      const part = await get(`/gallery/preview/${idOf.get(name)}/${kind}`, { Range: range });
      assert.equal(part.status, 206, `${kind} ${range}`);
      assert.ok(part.raw.equals(whole.subarray(from, to)), `${kind} ${range}`);
      assert.equal(part.headers['content-range'], `bytes ${from}-${to - 1}/${whole.length}`);
    }
  }

  // The damaged file: recorded, not retried, still listed, its previews absent.
  const bad = idOf.get('BROKEN.JPG');
  assert.equal((await get(`/gallery/preview/${bad}/tile`)).status, 404);
  assert.match(svc.output(), /no preview for .*BROKEN\.JPG/);
  await new Promise((r) => setTimeout(r, 400));
  assert.equal(svc.output().match(/no preview for .*BROKEN\.JPG/g).length, 1, 'tried once');

  // Previews live in the data folder; the photos' folders hold the originals only, byte for byte.
  const files = mediaFiles(ana.folder);
  assert.equal(files.length, sent.size);
  for (const rel of files) {
    const sha = crypto.createHash('sha256').update(fs.readFileSync(path.join(ana.folder, rel))).digest('hex');
    assert.equal(sha, sent.get(path.basename(rel)), rel);
  }
  assert.ok(fs.readdirSync(path.join(ana.folder, '.pelorin', 'previews')).length > 0);

  // Previews go to the library's own session only.
  const someone = idOf.get(cases[0].name);
  assert.equal((await request(ana.port, 'GET', `/gallery/preview/${someone}/tile`)).status, 401);
  assert.equal((await request(ana.port, 'GET', `/gallery/view/${someone}?lang=en`)).status, 401);
  for (const wrong of [`/gallery/preview/${someone}`, `/gallery/preview/${someone}/original`, `/gallery/file/${someone}/tile`, '/gallery/view/0']) {
    assert.equal((await get(wrong)).status, 404, wrong);
  }
});

test('a library previewed without square tiles still shows its gallery; a tile gets them when first asked for, no other', { skip: missingTools.length ? `missing ${missingTools}` : false }, async (t) => {
  const dir = tmpDir('pelorin-media-');
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const first = await startService({ libraries: [{ name: 'Ana' }], env: FAST });
  t.after(async () => { await first.stop(); first.cleanup(); });
  const { folder, key, port } = first.libs[0];
  const p = await pair(port, key, 'Phone');
  const run = (await request(port, 'POST', '/phone/v1/runs', { key: p.device_key, json: {} })).data.run_id;
  for (const [i, orientation] of [1, 3, 6].entries()) {
    const body = fs.readFileSync(media.orientedJpeg(dir, `P${i}.JPG`, orientation));
    assert.equal((await uploadFile(port, p.device_key, run, { name: `P${i}.JPG`, body, takenAt: `2024-05-01T1${i}:00:00Z` })).status, 201);
  }
  await request(port, 'POST', `/phone/v1/runs/${run}/finish`, { key: p.device_key, json: { outcome: 'caught_up', detail: '' } });
  await waitFor(async () => (await status(first.libs[0])).remaining === 0, { timeout: 60_000, interval: 100, what: 'previews made' });
  await first.stop();

  // The library as an earlier release left it: tiles and views, no square tiles.
  const previews = path.join(folder, '.pelorin', 'previews');
  const squares = () => fs.readdirSync(previews, { recursive: true }).filter((f) => /\.grid(2x)?\.jpg$/.test(f)).map((f) => path.basename(f)).sort();
  for (const f of squares()) fs.rmSync(path.join(previews, fs.readdirSync(previews).find((d) => fs.existsSync(path.join(previews, d, f))), f));
  assert.deepEqual(squares(), []);
  const tileBytes = new Map(fs.readdirSync(previews, { recursive: true }).filter((f) => f.endsWith('.tile.jpg'))
    .map((f) => [Number(path.basename(f).split('.')[0]), fs.readFileSync(path.join(previews, f))]));
  assert.equal(tileBytes.size, 3);

  const svc = await startService({ libraries: [{ name: 'Ana', folder, key }], env: FAST });
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const ana = svc.libs[0];
  await new Promise((r) => setTimeout(r, 800));
  assert.deepEqual(squares(), [], 'nothing is made again at start-up');
  const get = await openGallery(ana);
  const ids = [...(await get('/gallery?lang=en')).text.matchAll(/src="\/gallery\/preview\/(\d+)\/grid"/g)].map((m) => Number(m[1]));
  assert.deepEqual(ids.sort(), [...tileBytes.keys()].sort(), 'every tile still has its picture');
  // Until its square tiles are made, the tile stands in, and the browser asks again next time.
  const [asked, ...others] = ids;
  for (const kind of ['grid', 'grid2x']) {
    const r = await get(`/gallery/preview/${asked}/${kind}`);
    assert.equal(r.status, 200, kind);
    assert.ok(r.raw.equals(tileBytes.get(asked)), `${kind}: the tile`);
    assert.equal(r.headers['cache-control'], 'no-cache');
  }
  await waitFor(() => squares().length === 2, { timeout: 20_000, what: 'the square tiles of the file asked for' });
  assert.deepEqual(squares(), [`${asked}.grid.jpg`, `${asked}.grid2x.jpg`]);
  for (const [kind, size] of [['grid', 240], ['grid2x', 360]]) {
    const r = await get(`/gallery/preview/${asked}/${kind}`);
    assert.deepEqual(tools.jpegSize(r.raw), { width: size, height: size }, kind);
    assert.equal(r.headers['cache-control'], 'private, max-age=604800');
  }
  for (const id of others) {
    assert.ok((await get(`/gallery/preview/${id}/tile`)).raw.equals(tileBytes.get(id)), 'an old tile is still served');
  }
  await new Promise((r) => setTimeout(r, 400));
  assert.equal(squares().length, 2, 'only the files asked for');
  assert.doesNotMatch(svc.output(), /no square tiles/);
});

test('the viewer steps through the gallery in order, in English and Spanish', async (t) => {
  const svc = await startService({ libraries: [{ name: 'Ana' }], env: { PELORIN_PREVIEW_START_MS: '600000' } });
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const ana = svc.libs[0];
  const p = await pair(ana.port, ana.key, 'Phone');
  const run = (await request(ana.port, 'POST', '/phone/v1/runs', { key: p.device_key, json: {} })).data.run_id;
  const taken = ['2024-05-02T09:00:00Z', '2024-05-01T18:00:00Z', '2024-05-01T08:00:00Z'];
  for (const [i, at] of taken.entries()) {
    await uploadFile(ana.port, p.device_key, run, { name: `P${i}.HEIC`, body: crypto.randomBytes(100), takenAt: at });
  }
  const get = await openGallery(ana);
  const grid = (await get('/gallery?lang=es')).text;
  const order = [...grid.matchAll(/id="f(\d+)"/g)].map((m) => Number(m[1]));
  assert.equal(order.length, 3);
  for (const [lang, first, newer, older, noPreview] of [
    ['en', 'Thursday, May 2, 2024', 'Newer', 'Older', 'Preview not ready yet'],
    ['es', 'Jueves, 2 de mayo de 2024', 'Más reciente', 'Más antigua', 'La vista previa aún no está lista'],
  ]) {
    const pages = [];
    for (const id of order) pages.push((await get(`/gallery/view/${id}?lang=${lang}`)).text);
    assert.match(pages[0], new RegExp(`<strong>${first}</strong><small>P0.HEIC</small>`));
    assert.match(pages[0], /<script defer src="\/gallery\/viewer.js">/);
    assert.match(pages[1], new RegExp(noPreview), 'a HEIC without its preview yet says so');
    const link = (html, rel) => Number((new RegExp(`rel="${rel}" href="/gallery/view/(\\d+)\\?lang=${lang}">`).exec(html) || [])[1]);
    assert.deepEqual(pages.map((h) => link(h, 'next')), [order[1], order[2], NaN], `${lang}: ${older}`);
    assert.deepEqual(pages.map((h) => link(h, 'prev')), [NaN, order[0], order[1]], `${lang}: ${newer}`);
    assert.match(pages[2], new RegExp(`href="/gallery\\?lang=${lang}&amp;before=2024-05-02#f${order[2]}"`), 'back to its day');
  }
  // A video the browser cannot play, without a playable copy: its original, to download.
  await uploadFile(ana.port, p.device_key, run, { name: 'CLIP.MKV', body: crypto.randomBytes(100), takenAt: '2024-04-30T08:00:00Z' });
  const mkv = Number(/id="f(\d+)" href="[^"]*"><span class="name">CLIP.MKV/.exec((await get('/gallery?lang=en')).text)[1]);
  const stuck = (await get(`/gallery/view/${mkv}?lang=es`)).text;
  assert.match(stuck, /Descárgalo para verlo/);
  assert.match(stuck, new RegExp(`<a href="/gallery/file/${mkv}" download="CLIP.MKV">Descargar original</a>`));
  assert.doesNotMatch(stuck, /<video/);
  const script = await get('/gallery/viewer.js');
  assert.match(script.headers['content-type'], /javascript/);
  assert.match(script.text, /ArrowLeft/);
});

/** The processes the service started that still run (a preview tool at work). */
function childrenOf(pid) {
  return fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d)).map(Number).filter((d) => {
    try {
      const stat = fs.readFileSync(`/proc/${d}/stat`, 'utf8');
      return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]) === pid;
    } catch { return false; }
  });
}

/** True once process `pid` is ended: gone, a zombie, exiting, or SIGKILL sent and not yet acted on. */
function ended(pid) {
  let status;
  let stat;
  try {
    status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
    stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  } catch { return true; }
  const field = (k) => new RegExp(`^${k}:\\s*(\\S+)`, 'm').exec(status)[1];
  if (/^[ZX]/.test(field('State'))) return true;
  const PF_EXITING = 0x4; // a dying process can take a while to free its memory
  if (Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[6]) & PF_EXITING) return true;
  return ((BigInt(`0x${field('SigPnd')}`) | BigInt(`0x${field('ShdPnd')}`)) & (1n << 8n)) !== 0n;
}

test('a drive below its reserve pauses previews with diskFull, and they resume when room returns', async (t) => {
  if (missingTools.length) { t.skip(`missing ${missingTools}`); return; }
  const folder = tmpDir('pelorin-drive-');
  try {
    execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=48m', 'tmpfs', folder], { stdio: 'pipe' });
  } catch (e) {
    fs.rmSync(folder, { recursive: true, force: true });
    t.skip(`cannot mount a small drive here (needs root): ${e.message.split('\n')[0]}`);
    return;
  }
  t.after(() => {
    try { execFileSync('umount', [folder], { stdio: 'pipe' }); } catch { execFileSync('umount', ['-l', folder]); }
    fs.rmSync(folder, { recursive: true, force: true });
  });
  const dir = tmpDir('pelorin-media-');
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const reserve = 8 * 1024 * 1024;
  const svc = await startService({ libraries: [{ name: 'Ana', folder }], env: { ...FAST, PELORIN_DISK_RESERVE_BYTES: String(reserve) } });
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const ana = svc.libs[0];
  const p = await pair(ana.port, ana.key, 'Phone');
  const run = (await request(ana.port, 'POST', '/phone/v1/runs', { key: p.device_key, json: {} })).data.run_id;
  const photo = fs.readFileSync(media.png(dir, 'A.PNG'));
  assert.equal((await uploadFile(ana.port, p.device_key, run, { name: 'A.PNG', body: photo })).status, 201);
  // Another program leaves the drive 2 MiB free, below the reserve.
  const free = () => { const s = fs.statfsSync(folder); return s.bavail * s.bsize; };
  fs.writeFileSync(path.join(folder, 'filler.bin'), Buffer.alloc(free() - 2 * 1024 * 1024));
  await request(ana.port, 'POST', `/phone/v1/runs/${run}/finish`, { key: p.device_key, json: { outcome: 'caught_up', detail: '' } });
  await waitFor(async () => (await status(ana)).diskFull, { what: 'diskFull' });
  assert.deepEqual(await status(ana), { remaining: 1, automatic: true, diskFull: true });
  fs.unlinkSync(path.join(folder, 'filler.bin'));
  await waitFor(async () => (await status(ana)).remaining === 0, { timeout: 60_000, what: 'previews resumed' });
  assert.deepEqual(await status(ana), { remaining: 0, automatic: true, diskFull: false });
});

test('a backup that starts stops the preview job under way; the file is done afterwards, not failed', { skip: missingTools.length ? `missing ${missingTools}` : false }, async (t) => {
  const dir = tmpDir('pelorin-media-');
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const long = media.video(dir, 'LONG.MOV', 'libx265', { seconds: 20, size: '640x480' });
  if (!long) { t.skip('no HEVC encoder here'); return; }
  const svc = await startService({ libraries: [{ name: 'Ana' }], env: FAST });
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const ana = svc.libs[0];
  const p = await pair(ana.port, ana.key, 'Phone');
  const backup = async (files) => {
    const run = (await request(ana.port, 'POST', '/phone/v1/runs', { key: p.device_key, json: {} })).data.run_id;
    for (const [name, body] of files) await uploadFile(ana.port, p.device_key, run, { name, body });
    return () => request(ana.port, 'POST', `/phone/v1/runs/${run}/finish`, { key: p.device_key, json: { outcome: 'caught_up', detail: '' } });
  };
  await (await backup([['LONG.MOV', fs.readFileSync(long)]]))();
  const previews = path.join(ana.folder, '.pelorin', 'previews');
  const copying = () => fs.existsSync(previews) && fs.readdirSync(previews, { recursive: true }).some((f) => String(f).endsWith('.part.mp4'));
  await waitFor(copying, { timeout: 60_000, interval: 20, what: 'the playable copy under way' });
  const [tool] = childrenOf(svc.proc.pid);
  assert.ok(tool, 'the tool at work');
  const finish = await backup([]);
  assert.ok(ended(tool), 'the tool is ended by the time the phone is told its backup is open');
  await waitFor(() => !copying(), { timeout: 3000, what: 'the copy stopped' });
  assert.deepEqual(await status(ana), { remaining: 1, automatic: true, diskFull: false });
  await finish();
  await waitFor(async () => (await status(ana)).remaining === 0, { timeout: 120_000, interval: 200, what: 'the copy made after the backup' });
  const get = await openGallery(ana);
  const id = Number(/id="f(\d+)"/.exec((await get('/gallery?lang=en')).text)[1]);
  assert.equal((await get(`/gallery/preview/${id}/video`)).status, 200);
  assert.doesNotMatch(svc.output(), /no preview for/);
});
