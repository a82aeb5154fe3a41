'use strict';
// The web gallery: the key in the address is exchanged for a cookie, the page
// lists the library by day in English or Spanish, files go only to that session.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startService, request, sim } = require('./helpers');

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
  assert.equal((page.text.match(/<img /g) || []).length, 2);
  assert.equal((page.text.match(/<video /g) || []).length, 1);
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
