// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// A folder unplugged and plugged back, a stop during an upload, a malformed
// libraries file, a missing main folder, bad requests.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const http = require('node:http');
const net = require('node:net');
const crypto = require('node:crypto');
const { startService, request, pair, sim, waitFor, mediaFiles, freePort } = require('./helpers');
const hub = require('./hub-readers');

const FAST = { PELORIN_WATCH_MS: '100', PELORIN_STORAGE_MS: '200' };

test('a folder unplugged and plugged back', async (t) => {
  const svc = await startService({ libraries: [{ name: 'Ana' }, { name: 'Bea' }], env: FAST });
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const [ana, bea] = svc.libs;
  const state = path.join(svc.root, 'phone.json');
  const r1 = await sim(['--payload', svc.payload(ana.key), '--state', state, '--name', 'Ana phone', '--count', '2']);
  assert.equal(r1.code, 0);

  // "Unplug": the folder disappears from its path.
  const away = `${ana.folder}.unplugged`;
  fs.renameSync(ana.folder, away);
  await waitFor(async () => (await request(ana.port, 'GET', '/health')).data.library === 'unavailable', { what: 'unavailable' });
  const h = await request(ana.port, 'GET', '/health');
  assert.ok(hub.health(h.status, h.text), 'health still answers');
  assert.equal((await request(ana.port, 'GET', '/gallery/devices', { key: ana.key })).status, 503);
  assert.equal((await request(ana.port, 'GET', '/gallery/activity?days=30', { key: ana.key })).status, 503);
  // Bea's library and the main port are not affected.
  assert.equal((await request(bea.port, 'GET', '/gallery/devices', { key: bea.key })).status, 200);
  assert.equal((await request(svc.main.port, 'GET', '/health')).status, 200);
  // The phone cannot back up meanwhile, and is told why (not that its key is wrong); a new phone cannot pair.
  const r2 = await sim(['--payload', svc.payload(ana.key), '--state', state, '--name', 'Ana phone', '--count', '1']);
  assert.deepEqual([r2.code, r2.result.status, r2.result.error], [1, 503, 'library_unavailable']);
  const r2b = await sim(['--payload', svc.payload(ana.key), '--name', 'Ana phone 2', '--count', '1']);
  assert.deepEqual([r2b.code, r2b.result.error], [1, 'library_unavailable']);
  assert.ok(!fs.existsSync(ana.folder), 'the service must not create a missing library folder');

  // "Plug back": the library opens again with its records.
  fs.renameSync(away, ana.folder);
  await waitFor(async () => (await request(ana.port, 'GET', '/health')).data.library === 'ready', { what: 'ready again' });
  const phones = hub.phones((await request(ana.port, 'GET', '/gallery/devices', { key: ana.key })).text);
  assert.deepEqual(phones.map((p) => [p.name, p.mediaCount]), [['Ana phone', 2]]);
  const r3 = await sim(['--payload', svc.payload(ana.key), '--state', state, '--name', 'Ana phone', '--count', '1']);
  assert.equal(r3.code, 0, JSON.stringify(r3.result));
  assert.equal(mediaFiles(ana.folder).length, 3);
});

test('a library whose folder is missing at start opens when it appears', async (t) => {
  const svc = await startService({ libraries: [{ name: 'Ana', missing: true }], env: FAST });
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const ana = svc.libs[0];
  assert.equal((await request(ana.port, 'GET', '/health')).data.library, 'unavailable');
  assert.equal((await request(ana.port, 'GET', '/gallery/devices', { key: ana.key })).status, 401);
  const { writeKey } = require('./helpers');
  fs.mkdirSync(ana.folder);
  writeKey(ana.folder, ana.key);
  await waitFor(async () => (await request(ana.port, 'GET', '/gallery/devices', { key: ana.key })).status === 200, { what: 'open' });
});

test('SIGTERM during an upload leaves no half file and ends cleanly', async (t) => {
  const svc = await startService({ libraries: [{ name: 'Ana' }] });
  t.after(() => svc.cleanup());
  const ana = svc.libs[0];
  const p = await pair(svc.main.port, ana.key, 'Phone');
  const run = await request(svc.main.port, 'POST', '/phone/v1/runs', { key: p.device_key, json: {} });
  const size = 64 * 1024 * 1024;
  const q = new URLSearchParams({ name: 'BIG.MOV', sha256: 'a'.repeat(64) });
  const req = http.request({
    host: '127.0.0.1', port: svc.main.port, method: 'PUT', path: `/phone/v1/runs/${run.data.run_id}/files?${q}`,
    headers: { Authorization: `Bearer ${p.device_key}`, 'Content-Length': size }, agent: false,
  });
  req.on('error', () => {});
  req.write(crypto.randomBytes(4 * 1024 * 1024)); // a part of the body, then the stop
  const parts = path.join(ana.folder, '.pelorin', '.parts');
  await waitFor(() => fs.readdirSync(parts).length > 0 && fs.statSync(path.join(parts, fs.readdirSync(parts)[0])).size > 0,
    { what: 'a part file being written' });
  svc.proc.kill('SIGTERM');
  const ended = await Promise.race([svc.exited, new Promise((r) => setTimeout(() => r('timeout'), 5000))]);
  assert.deepEqual(ended, { code: 0, signal: null });
  req.destroy();
  assert.deepEqual(mediaFiles(ana.folder), []);
  assert.deepEqual(fs.readdirSync(parts), []);
  assert.match(svc.output(), /SIGTERM received/);
});

test('a malformed libraries file is logged and the main library still serves', async (t) => {
  const svc = await startService({ librariesFileText: '{"people": [ {"folder": "relative", "port": 1}, oops' });
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  assert.equal((await request(svc.main.port, 'GET', '/gallery/devices', { key: svc.main.key })).status, 200);
  assert.match(svc.output(), /libraries file is not JSON/);
});

test('libraries file entries that are not usable are skipped', async (t) => {
  const port = await freePort();
  const text = JSON.stringify({ people: [{ folder: 'relative/path', port }, { folder: '/abs', port: 'x' }, 7] });
  const svc = await startService({ librariesFileText: text });
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  assert.equal((await request(svc.main.port, 'GET', '/health')).status, 200);
  assert.match(svc.output(), /entry 0 of the libraries file is not usable/);
});

test('a main folder that is missing: health answers, the gallery refuses, nothing is created', async (t) => {
  const svc = await startService({ mainExists: false, env: FAST });
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const h = await request(svc.main.port, 'GET', '/health');
  assert.ok(hub.health(h.status, h.text));
  assert.equal(h.data.library, 'unavailable');
  assert.equal((await request(svc.main.port, 'GET', '/gallery/devices', { key: svc.main.key })).status, 503);
  assert.equal(hub.busy(200, (await request(svc.main.port, 'GET', '/hub/busy')).text), false);
  assert.ok(!fs.existsSync(svc.main.folder));
  fs.mkdirSync(svc.main.folder);
  await waitFor(async () => (await request(svc.main.port, 'GET', '/gallery/devices', { key: svc.main.key })).status === 200,
    { what: 'main library open' });
});

test('bad requests never crash the service', async (t) => {
  const svc = await startService({ libraries: [{ name: 'Ana' }] });
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const port = svc.main.port;
  const key = svc.main.key;
  const p = await pair(port, key, 'Phone');
  const cases = [
    ['POST', '/phone/v1/pair', { key, body: '{not json' }],
    ['POST', '/phone/v1/pair', { key, body: '[1,2]' }],
    ['POST', '/phone/v1/pair', { key, body: 'x'.repeat(200 * 1024) }],
    ['POST', '/phone/v1/runs', { key: p.device_key, body: 'null' }],
    ['POST', '/phone/v1/check', { key: p.device_key, json: { sha256: 'nope' } }],
    ['POST', '/phone/v1/runs/../../etc/finish', { key: p.device_key, json: {} }],
    ['POST', '/phone/v1/runs/nope/finish', { key: p.device_key, json: {} }],
    ['PUT', '/phone/v1/runs/nope/files?name=a.jpg&sha256=' + 'a'.repeat(64), { key: p.device_key, body: 'abc' }],
    ['PATCH', '/gallery/devices/%E0%A4%A', { key, json: { name: 'x' } }],
    ['PATCH', `/gallery/devices/${p.device_id}`, { key, json: { name: 42 } }],
    ['PATCH', `/gallery/devices/${p.device_id}`, { key, json: { name: 'x'.repeat(61) } }],
    ['GET', '/gallery/activity?days=abc', { key }],
    ['GET', '/gallery/activity?days=-5', { key }],
    ['GET', '/gallery/file/abc', {}],
    ['GET', '/gallery?lang=de&token=%ZZ', {}],
    ['DELETE', '/hub/busy', {}],
    ['GET', '/nothing/here', {}],
    ['POST', '/phone/v1/pair', { headers: { Authorization: 'Bearer' } }],
  ];
  for (const [m, u, o] of cases) {
    const r = await request(port, m, u, o);
    assert.ok(r.status >= 200 && r.status < 600, `${m} ${u}`);
    assert.notEqual(r.status, 500, `${m} ${u} gave 500: ${r.text}`);
  }
  // Garbage on the socket.
  await new Promise((resolve) => {
    const s = net.connect(port, '127.0.0.1', () => s.end('\x00\x01GARBAGE / HTTP/9.9\r\n\r\n'));
    s.on('data', () => {});
    s.on('close', resolve);
    s.on('error', resolve);
  });
  assert.deepEqual((await request(port, 'GET', '/gallery/activity?days=abc', { key })).status, 200);
  assert.equal((await request(port, 'GET', '/health')).status, 200);
  assert.equal(svc.proc.exitCode, null);
});
