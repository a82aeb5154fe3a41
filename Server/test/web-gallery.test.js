// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// The web gallery: the key in the address is exchanged for a cookie, the page
// lists the library by day in English or Spanish, files go only to that session.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const crypto = require('node:crypto');
const { Store } = require('../lib/store');
const { startService, request, sim, tmpDir } = require('./helpers');

test('web gallery', async (t) => {
  const svc = await startService({ libraries: [{ name: 'Ana' }, { name: 'Bea' }] });
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const [ana, bea] = svc.libs;
  const r = await sim(['--payload', svc.payload(ana.key), '--name', 'Ana phone', '--count', '3', '--videos', '1', '--days', '2']);
  assert.equal(r.code, 0);

  const open = await request(ana.port, 'GET', `/gallery?lang=es&token=${encodeURIComponent(ana.key)}`);
  assert.equal(open.status, 303);
  assert.equal(open.headers.location, '/gallery?lang=es');
  const setCookie = open.headers['set-cookie'][0];
  assert.match(setCookie, /HttpOnly/);
  assert.match(setCookie, /SameSite=Strict/);
  assert.ok(!setCookie.includes(ana.key), 'the cookie is not the key');
  const cookie = setCookie.split(';')[0];

  const page = await request(ana.port, 'GET', '/gallery?lang=es', { headers: { Cookie: cookie } });
  assert.equal(page.status, 200);
  assert.match(page.headers['content-type'], /text\/html/);
  assert.match(page.headers['content-security-policy'], /default-src 'none'/);
  assert.match(page.text, /<html lang="es">/);
  assert.match(page.text, /<h1>Ana<\/h1>/);
  assert.match(page.text, /elemento/);
  assert.equal((page.text.match(/<section>/g) || []).length, 2, 'two days');
  assert.equal((page.text.match(/class="tile"/g) || []).length, 3);
  // No previews yet: the originals, each only when it comes near the window, however few.
  assert.equal((page.text.match(/<img loading="lazy" /g) || []).length, 2);
  // The page's own style sheet, and only it, is what the policy lets through.
  const style = /<style>([^<]*)<\/style>/.exec(page.text)[1];
  const styleHash = crypto.createHash('sha256').update(style).digest('base64');
  assert.ok(page.headers['content-security-policy'].includes(`style-src 'sha256-${styleHash}';`));
  assert.equal((page.text.match(/<style/g) || []).length, 1);
  assert.equal((page.text.match(/class="mark"/g) || []).length, 1, 'the video is marked');
  assert.ok(!page.text.includes(ana.key));

  const en = await request(ana.port, 'GET', '/gallery?lang=en', { headers: { Cookie: cookie } });
  assert.match(en.text, /<html lang="en">/);
  assert.match(en.text, /items?</);

  const ids = [...page.text.matchAll(/\/gallery\/file\/(\d+)/g)].map((m) => m[1]);
  const file = await request(ana.port, 'GET', `/gallery/file/${ids[0]}`, { headers: { Cookie: cookie } });
  assert.equal(file.status, 200);
  assert.ok(file.raw.length > 0);
  const part = await request(ana.port, 'GET', `/gallery/file/${ids[0]}`, { headers: { Cookie: cookie, Range: 'bytes=0-9' } });
  assert.equal(part.status, 206);
  assert.equal(part.raw.length, 10);

  // Without the cookie, with a wrong key, or on another library's port: refused.
  assert.equal((await request(ana.port, 'GET', '/gallery?lang=en')).status, 401);
  assert.equal((await request(ana.port, 'GET', `/gallery/file/${ids[0]}`)).status, 401);
  assert.equal((await request(ana.port, 'GET', `/gallery?lang=en&token=${bea.key}`)).status, 401);
  assert.equal((await request(bea.port, 'GET', `/gallery/file/${ids[0]}`, { headers: { Cookie: cookie } })).status, 401);
  assert.equal((await request(bea.port, 'GET', '/gallery?lang=en', { headers: { Cookie: `pelorin_gallery_${bea.port}=${cookie.split('=')[1]}` } })).status, 401);
  // Bea's own gallery is empty.
  const beaOpen = await request(bea.port, 'GET', `/gallery?lang=en&token=${bea.key}`);
  const beaPage = await request(bea.port, 'GET', '/gallery?lang=en', { headers: { Cookie: beaOpen.headers['set-cookie'][0].split(';')[0] } });
  assert.match(beaPage.text, /No photos or videos yet/);
  // The main port's gallery takes API_TOKEN.
  assert.equal((await request(svc.main.port, 'GET', `/gallery?lang=en&token=${svc.main.key}`)).status, 303);
});

test('the Hub opens the gallery with a one-time ticket, never the key', async (t) => {
  const svc = await startService({ libraries: [{ name: 'Ana' }, { name: 'Bea' }], env: { PELORIN_TICKET_MS: '1500' } });
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const [ana, bea] = svc.libs;
  const ticketFor = (lib) => request(lib.port, 'POST', '/hub/gallery-ticket', { key: lib.key });

  const issued = await ticketFor(ana);
  assert.equal(issued.status, 201);
  assert.match(issued.data.ticket, /^[A-Za-z0-9_-]{43}$/);
  assert.equal(issued.data.expires_in, 2);
  assert.equal((await request(ana.port, 'POST', '/hub/gallery-ticket', { key: bea.key })).status, 401);
  assert.equal((await request(ana.port, 'POST', '/hub/gallery-ticket', {})).status, 401);

  const open = await request(ana.port, 'GET', `/gallery?lang=es&ticket=${issued.data.ticket}`);
  assert.equal(open.status, 303);
  assert.equal(open.headers.location, '/gallery?lang=es');
  const cookie = open.headers['set-cookie'][0].split(';')[0];
  assert.equal((await request(ana.port, 'GET', '/gallery?lang=es', { headers: { Cookie: cookie } })).status, 200);

  // Used once; not on another port; not after it expired.
  assert.equal((await request(ana.port, 'GET', `/gallery?ticket=${issued.data.ticket}`)).status, 401);
  const forAna = (await ticketFor(ana)).data.ticket;
  assert.equal((await request(bea.port, 'GET', `/gallery?ticket=${forAna}`)).status, 401);
  assert.equal((await request(ana.port, 'GET', `/gallery?ticket=${forAna}`)).status, 401, 'a ticket tried elsewhere is spent');
  const late = (await ticketFor(ana)).data.ticket;
  await new Promise((r) => setTimeout(r, 1700));
  assert.equal((await request(ana.port, 'GET', `/gallery?ticket=${late}`)).status, 401);
});

test('gallery pages hold at most 500 tiles and 30 days; a larger day continues on the next page', async (t) => {
  const root = tmpDir();
  const folder = path.join(root, 'big');
  fs.mkdirSync(path.join(folder, '.pelorin'), { recursive: true });
  const store = new Store(path.join(folder, '.pelorin', 'app.db'));
  let n = 0;
  const add = (day, time) => {
    n++;
    store.addFile({ sha256: crypto.createHash('sha256').update(`f${n}`).digest('hex'), rel_path: `x/F_${n}.JPG`, size: 1,
      media: 'photo', device_id: null, run_id: null, original_name: `F_${n}.JPG`, taken_at: `${day}T${time}.000Z`, day });
  };
  for (let i = 0; i < 1200; i++) add('2024-05-01', `10:${String(Math.floor(i / 60) % 60).padStart(2, '0')}:${String(Math.floor(i / 3) % 60).padStart(2, '0')}`);
  for (let i = 0; i < 3; i++) add('2024-04-30', '09:00:00');
  for (let d = 1; d <= 40; d++) add(new Date(Date.UTC(2024, 2, d)).toISOString().slice(0, 10), '08:00:00');
  store.markMissing(n); // not shown, not counted
  store.close();

  const svc = await startService({ libraries: [{ name: 'Big', folder }] });
  t.after(async () => { await svc.stop(); svc.cleanup(); fs.rmSync(root, { recursive: true, force: true }); });
  const lib = svc.libs[0];
  const open = await request(lib.port, 'GET', `/gallery?lang=en&token=${encodeURIComponent(lib.key)}`);
  const cookie = open.headers['set-cookie'][0].split(';')[0];
  const get = async (p) => (await request(lib.port, 'GET', p, { headers: { Cookie: cookie } })).text;
  const headings = (html) => [...html.matchAll(/<h2>([^<]*)<small>([^<]*)<\/small>/g)].map((m) => `${m[1]} | ${m[2]}`);
  const tiles = (html) => [...html.matchAll(/src="\/gallery\/file\/(\d+)"/g)].map((m) => Number(m[1]));
  const older = (html) => (/href="([^"]*)">(Older days|Días anteriores)/.exec(html) || [])[1]?.replaceAll('&amp;', '&');

  for (const [lang, big, continued] of [
    ['en', 'Wednesday, May 1, 2024 | 1,200 items', 'Wednesday, May 1, 2024 (continued) | 1,200 items'],
    ['es', 'Miércoles, 1 de mayo de 2024 | 1200 elementos', 'Miércoles, 1 de mayo de 2024 (continuación) | 1200 elementos'],
  ]) {
    const pages = [];
    for (let next = `/gallery?lang=${lang}`; next; next = older(pages[pages.length - 1])) pages.push(await get(next));
    assert.deepEqual(pages.map((p) => tiles(p).length), [500, 500, 231, 11], lang);
    assert.deepEqual(pages.map((p) => headings(p).length), [1, 1, 30, 11]);
    assert.deepEqual([headings(pages[0])[0], headings(pages[1])[0], headings(pages[2])[0]], [big, continued, continued]);
    assert.ok(pages.every((p) => Buffer.byteLength(p) < 1_000_000));
    const shown = pages.flatMap(tiles);
    assert.equal(new Set(shown).size, n - 1, 'every file once, the missing one never');
    // Ids were given in taking order within each day, and days come newest first.
    assert.deepEqual(shown.slice(0, 1200), [...Array(1200).keys()].map((i) => 1200 - i).sort((a, b) => {
      const at = (id) => Math.floor((id - 1) / 60) % 60 * 60 + Math.floor((id - 1) / 3) % 60;
      return at(b) - at(a) || b - a;
    }));
  }
  // An old link by date seeks straight to the days before it.
  const byDate = await get('/gallery?lang=en&before=2024-03-10');
  assert.deepEqual(headings(byDate).map((h) => h.split(' | ')[0]).slice(0, 2), ['Saturday, March 9, 2024', 'Friday, March 8, 2024']);
});
