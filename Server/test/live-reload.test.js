// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// A changed libraries file is taken without a restart: a profile added or
// removed while a phone uploads to another one does not cut that upload.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const http = require('node:http');
const crypto = require('node:crypto');
const { startService, request, pair, waitFor, writeKey, token, freePort, tmpDir } = require('./helpers');
const { LibraryLock } = require('../lib/library-lock');

test('profiles added and removed while a phone uploads to another one', async (t) => {
  const svc = await startService({ libraries: [{ name: 'Ana' }] });
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const ana = svc.libs[0];
  const port = svc.main.port;
  const file = svc.env.LIBRARIES_FILE;
  const entry = (l, i) => ({ folder: l.folder, id: `p${i}`, name: l.name, port: l.port });
  const p = await pair(port, ana.key, 'Phone');
  const run = (await request(port, 'POST', '/phone/v1/runs', { key: p.device_key, json: {} })).data.run_id;

  // A 20 MB upload to Ana, half sent.
  const body = crypto.randomBytes(20 * 1024 * 1024);
  const q = new URLSearchParams({ name: 'BIG.MOV', sha256: crypto.createHash('sha256').update(body).digest('hex') });
  let answer;
  const answered = new Promise((resolve) => { answer = resolve; });
  const req = http.request({
    host: '127.0.0.1', port, method: 'PUT', path: `/phone/v1/runs/${run}/files?${q}`,
    headers: { Authorization: `Bearer ${p.device_key}`, 'Content-Length': body.length }, agent: false,
  }, (res) => { let s = ''; res.on('data', (c) => { s += c; }); res.on('end', () => answer({ status: res.statusCode, text: s })); });
  req.on('error', (e) => answer({ error: e.message }));
  req.write(body.subarray(0, 10 * 1024 * 1024));
  await waitFor(() => fs.readdirSync(path.join(ana.folder, '.pelorin', '.parts')).length === 1, { what: 'part file' });

  // The Hub adds Bea and signals the service.
  const bea = { name: 'Bea', folder: path.join(svc.root, 'bea'), key: token(), port: await freePort() };
  fs.mkdirSync(bea.folder);
  writeKey(bea.folder, bea.key);
  fs.writeFileSync(file, JSON.stringify({ version: 1, people: [entry(ana, 0), entry(bea, 1)] }));
  svc.proc.kill('SIGHUP');
  await waitFor(async () => (await request(bea.port, 'GET', '/health')).data.library === 'ready', { what: 'Bea served' });
  assert.equal((await request(bea.port, 'GET', '/gallery/devices', { key: bea.key })).status, 200);
  assert.equal((await pair(port, bea.key, 'Bea phone')).library, 'p1', 'the main port reaches the new library');

  req.end(body.subarray(10 * 1024 * 1024));
  const r = await answered;
  assert.equal(r.status, 201, JSON.stringify(r));

  // Ana removed, by a request this time: her port closes and her library is let go; the others serve on.
  fs.writeFileSync(file, JSON.stringify({ version: 1, people: [entry(bea, 1)] }));
  assert.equal((await request(port, 'POST', '/hub/reload', { key: ana.key })).status, 401);
  const reloaded = await request(port, 'POST', '/hub/reload', { key: svc.main.key });
  assert.deepEqual([reloaded.status, reloaded.data], [200, { libraries: 1 }]);
  await assert.rejects(request(ana.port, 'GET', '/health', { timeout: 1000 }));
  const lock = new LibraryLock(path.join(ana.folder, '.pelorin'));
  lock.release();
  assert.equal((await request(bea.port, 'GET', '/gallery/devices', { key: bea.key })).status, 200);
  assert.equal((await request(port, 'GET', '/health')).data.library, 'ready');
  assert.equal((await request(port, 'GET', '/phone/v1/me', { key: p.device_key })).status, 401, 'Ana is not served any more');
});

test('the main library that becomes the first profile is served on its own port with its key', async (t) => {
  const folder = path.join(tmpDir(), 'Dana');
  fs.mkdirSync(folder);
  const key = token();
  const data = path.join(folder, '.pelorin');
  const svc = await startService({
    mainKey: key,
    env: { UPLOAD_DIR: folder, DB_PATH: `${data}/app.db`, LOG_DIR: `${data}/.logs`, PARTS_DIR: `${data}/.parts`, UPLOADS_TMP_DIR: `${data}/.staging` },
  });
  t.after(async () => { await svc.stop(); svc.cleanup(); fs.rmSync(path.dirname(folder), { recursive: true, force: true }); });
  // The Hub writes the main key into the folder, then lists the folder on a port of its own.
  writeKey(folder, key, '.pelorin');
  const port = await freePort();
  fs.writeFileSync(svc.env.LIBRARIES_FILE, JSON.stringify({ version: 1, people: [{ folder, id: 'p1', name: 'Dana', port }] }));
  assert.equal((await request(svc.main.port, 'POST', '/hub/reload', { key })).status, 200);
  assert.equal((await request(port, 'GET', '/gallery/devices', { key })).status, 200);
  assert.equal((await request(svc.main.port, 'GET', '/gallery/devices', { key })).status, 200);
});
