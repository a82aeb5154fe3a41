// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// The gallery in a real browser (headless Chromium): every tile of every format
// shows a picture, the viewer steps through the day by keys, and a video the
// browser cannot play itself (HEVC) plays from its copy, in both languages.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { startService, request, pair, uploadFile, waitFor, tmpDir } = require('./helpers');
const tools = require('../lib/preview-tools');
const media = require('./media');
const { Chromium } = require('./chromium');

const missing = ['chromium', 'vipsthumbnail', 'vips', 'ffmpeg', 'ffprobe', 'heif-enc'].filter((c) => !tools.available(c));

test('in Chromium every tile is a picture, the viewer steps by keys and the HEVC video plays', { skip: missing.length ? `missing ${missing}` : false }, async (t) => {
  const dir = tmpDir('pelorin-media-');
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const files = [
    ['TURNED.JPG', media.orientedJpeg(dir, 'TURNED.JPG', 6)],
    ['IMG_0001.HEIC', media.heic(dir, 'IMG_0001.HEIC')],
    ['IMG_0002.MOV', media.video(dir, 'IMG_0002.MOV', 'libx265')],
    ['SCREEN.PNG', media.png(dir, 'SCREEN.PNG')],
  ];
  if (files.some(([, f]) => !f)) { t.skip('a fixture could not be made here'); return; }

  const svc = await startService({ libraries: [{ name: 'Ana' }], env: { PELORIN_PREVIEW_START_MS: '0', PELORIN_PREVIEW_IDLE_MS: '100' } });
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const ana = svc.libs[0];
  const p = await pair(ana.port, ana.key, 'Phone');
  const run = (await request(ana.port, 'POST', '/phone/v1/runs', { key: p.device_key, json: {} })).data.run_id;
  for (const [i, [name, file]] of files.entries()) {
    const at = `2024-05-01T1${i}:00:00Z`;
    assert.equal((await uploadFile(ana.port, p.device_key, run, { name, body: fs.readFileSync(file), takenAt: at })).status, 201);
  }
  await request(ana.port, 'POST', `/phone/v1/runs/${run}/finish`, { key: p.device_key, json: { outcome: 'caught_up', detail: '' } });
  await waitFor(async () => (await request(ana.port, 'GET', '/gallery/preview-status', { key: ana.key })).data.remaining === 0,
    { timeout: 120_000, interval: 200, what: 'previews made' });

  for (const [lang, width, height, scale, heading] of [['en', 1280, 800, 1, 'Wednesday, May 1, 2024'], ['es', 390, 844, 2, 'Miércoles, 1 de mayo de 2024']]) {
    const browser = new Chromium({ width, height, scale });
    t.after(() => browser.close());
    const tab = await browser.tab();
    const at = (where) => browser.eval(tab, `document.readyState === 'complete' && location.pathname + location.search === ${JSON.stringify(where)}`);
    const ticket = (await request(ana.port, 'POST', '/hub/gallery-ticket', { key: ana.key })).data.ticket;
    await browser.send('Page.navigate', { url: `http://127.0.0.1:${ana.port}/gallery?lang=${lang}&ticket=${ticket}` }, tab);
    await waitFor(() => at(`/gallery?lang=${lang}`), { what: `${lang} gallery` });
    await waitFor(() => browser.eval(tab, "[...document.images].length === 4 && [...document.images].every((i) => i.complete && i.naturalWidth > 0)"),
      { what: `${lang}: every tile a picture` });
    // Each tile is drawn from a picture as sharp as its place on this screen, and not much larger.
    const pictures = await browser.eval(tab, `Promise.all([...document.images].map(async (i) => {
      const alone = new Image(); // its pixels, whatever the density it was chosen for
      alone.src = i.currentSrc;
      await alone.decode();
      return { src: i.currentSrc, w: alone.naturalWidth, h: alone.naturalHeight, shown: i.getBoundingClientRect().width * devicePixelRatio };
    }))`);
    for (const p of pictures) {
      assert.ok(Math.min(p.w, p.h) >= Math.floor(p.shown), `${lang} @${scale}x: ${p.src} (${p.w}×${p.h}) is sharp at ${p.shown} px`);
      assert.ok(p.w * p.h <= 4.5 * p.shown ** 2, `${lang} @${scale}x: ${p.src} (${p.w}×${p.h}) is no larger than needed for ${p.shown} px`);
    }
    assert.equal(await browser.eval(tab, "document.querySelector('h2').firstChild.textContent"), heading);
    // The style sheet inside the page is let through by the page's policy.
    assert.equal(await browser.eval(tab, "getComputedStyle(document.querySelector('.grid')).display"), 'grid');
    // The count stays on one line, whatever the width.
    const count = await browser.eval(tab, "(() => { const s = document.querySelector('h2 small'); return s.getClientRects().length; })()");
    assert.equal(count, 1, `${lang}: the count does not wrap`);

    // Newest first: the PNG, the video, the HEIC, the turned JPEG.
    const ids = await browser.eval(tab, "[...document.querySelectorAll('.tile')].map((a) => a.id.slice(1))");
    await browser.eval(tab, "document.querySelector('.tile').click()");
    await waitFor(() => at(`/gallery/view/${ids[0]}?lang=${lang}`), { what: 'the viewer' });
    await browser.key(tab, 'ArrowRight');
    await waitFor(() => at(`/gallery/view/${ids[1]}?lang=${lang}`), { what: 'the next file by key' });
    await waitFor(() => browser.eval(tab, "(() => { const v = document.querySelector('video'); return !!v && v.readyState >= 2 && v.videoWidth === 320; })()"),
      { timeout: 20_000, what: `${lang}: the HEVC video's copy decodes` });
    await browser.key(tab, 'ArrowRight');
    await waitFor(() => at(`/gallery/view/${ids[2]}?lang=${lang}`), { what: 'the HEIC' });
    await browser.key(tab, 'ArrowRight');
    await waitFor(() => at(`/gallery/view/${ids[3]}?lang=${lang}`), { what: 'the JPEG' });
    const shown = await waitFor(async () => {
      const s = await browser.eval(tab, "(() => { const i = document.querySelector('.stage img'); return i && i.complete && i.naturalWidth ? [i.naturalWidth, i.naturalHeight] : null; })()");
      return s;
    }, { what: 'the photo in the viewer' });
    assert.deepEqual(shown, [800, 1600], 'upright');
    assert.equal(await browser.eval(tab, "getComputedStyle(document.body).backgroundColor"), 'rgb(17, 17, 17)', 'the viewer is styled');
    await browser.key(tab, 'ArrowLeft');
    await waitFor(() => at(`/gallery/view/${ids[2]}?lang=${lang}`), { what: 'back by key' });
    await browser.key(tab, 'Escape');
    await waitFor(() => browser.eval(tab, `location.pathname === '/gallery' && location.hash === '#f${ids[2]}'`), { what: 'back to the day' });
    await browser.close();
  }
});
