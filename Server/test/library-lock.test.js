// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// One library, one service: a second service started on a library another one
// has open leaves it alone, says why, and takes it over once it is free.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const http = require('node:http');
const crypto = require('node:crypto');
const { startService, request, pair, waitFor } = require('./helpers');

const FAST = { PELORIN_WATCH_MS: '100', PELORIN_STORAGE_MS: '200' };

test('a second service on an open library leaves its uploads alone and waits for it', async (t) => {
  const first = await startService({ libraries: [{ name: 'Ana' }], env: FAST });
  t.after(async () => { await first.stop(); first.cleanup(); });
  const ana = first.libs[0];
  const p = await pair(first.main.port, ana.key, 'Phone');
  const run = (await request(first.main.port, 'POST', '/phone/v1/runs', { key: p.device_key, json: {} })).data.run_id;

  // Half of a 20 MB upload reaches the first service.
  const body = crypto.randomBytes(20 * 1024 * 1024);
  const q = new URLSearchParams({ name: 'BIG.MOV', sha256: crypto.createHash('sha256').update(body).digest('hex') });
  let answer;
  const answered = new Promise((resolve) => { answer = resolve; });
  const req = http.request({
    host: '127.0.0.1', port: first.main.port, method: 'PUT', path: `/phone/v1/runs/${run}/files?${q}`,
    headers: { Authorization: `Bearer ${p.device_key}`, 'Content-Length': body.length }, agent: false,
  }, (res) => { let t2 = ''; res.on('data', (c) => { t2 += c; }); res.on('end', () => answer({ status: res.statusCode, text: t2 })); });
  req.on('error', (e) => answer({ error: e.message }));
  req.write(body.subarray(0, 10 * 1024 * 1024));
  const parts = path.join(ana.folder, '.pelorin', '.parts');
  await waitFor(() => fs.readdirSync(parts).length === 1, { what: 'part file' });

  const second = await startService({ libraries: [{ name: 'Ana', folder: ana.folder, key: ana.key }], env: FAST });
  t.after(async () => { await second.stop(); second.cleanup(); });
  const mirror = second.libs[0];
  const h = await request(mirror.port, 'GET', '/health');
  assert.equal(h.data.library, 'unavailable');
  assert.match(h.data.reason, /another service/);
  assert.match(second.output(), /unavailable: .*another service/);
  assert.equal((await request(mirror.port, 'GET', '/gallery/devices', { key: ana.key })).status, 503);
  // Some watch rounds later the first service's upload is still whole.
  await new Promise((r) => setTimeout(r, 500));
  assert.equal(fs.readdirSync(parts).length, 1);
  req.end(body.subarray(10 * 1024 * 1024));
  const r = await answered;
  assert.equal(r.status, 201, JSON.stringify(r));
  assert.equal((await request(ana.port, 'GET', '/health')).data.library, 'ready');

  // The first service stops: the second one opens the library, with its records.
  await first.stop();
  await waitFor(async () => (await request(mirror.port, 'GET', '/health')).data.library === 'ready', { what: 'taken over' });
  const devices = (await request(mirror.port, 'GET', '/gallery/devices', { key: ana.key })).data;
  assert.deepEqual(devices.map((d) => [d.id, d.media_count]), [[p.device_id, 1]]);
});

test('a service killed outright does not keep its libraries locked', async (t) => {
  const first = await startService({ libraries: [{ name: 'Ana' }], env: FAST });
  t.after(() => first.cleanup());
  const ana = first.libs[0];
  first.proc.kill('SIGKILL');
  await first.exited;
  const second = await startService({ libraries: [{ name: 'Ana', folder: ana.folder, key: ana.key }], env: FAST });
  t.after(async () => { await second.stop(); second.cleanup(); });
  assert.equal((await request(second.libs[0].port, 'GET', '/health')).data.library, 'ready');
});

test('a file that cannot be placed fails its upload and leaves the library open', async (t) => {
  const svc = await startService({ libraries: [{ name: 'Ana' }] });
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const ana = svc.libs[0];
  const port = svc.main.port;
  const p = await pair(port, ana.key, 'Phone');
  const run = (await request(port, 'POST', '/phone/v1/runs', { key: p.device_key, json: {} })).data.run_id;
  const body = crypto.randomBytes(4 * 1024 * 1024);
  const q = new URLSearchParams({ name: 'A.JPG', sha256: crypto.createHash('sha256').update(body).digest('hex') });
  const answered = new Promise((resolve, reject) => {
    const req = http.request({
      host: '127.0.0.1', port, method: 'PUT', path: `/phone/v1/runs/${run}/files?${q}`,
      headers: { Authorization: `Bearer ${p.device_key}`, 'Content-Length': body.length }, agent: false,
    }, (res) => { let txt = ''; res.on('data', (c) => { txt += c; }); res.on('end', () => resolve({ status: res.statusCode, data: JSON.parse(txt) })); });
    req.on('error', reject);
    req.write(body.subarray(0, 1024 * 1024));
    // The parts folder vanishes under the upload (removed by hand, or by another program).
    const parts = path.join(ana.folder, '.pelorin', '.parts');
    waitFor(() => fs.readdirSync(parts).length === 1, { what: 'part file' }).then(() => {
      fs.rmSync(parts, { recursive: true });
      req.end(body.subarray(1024 * 1024));
    }, reject);
  });
  const r = await answered;
  assert.deepEqual([r.status, r.data.error, r.data.detail], [500, 'file_error', 'ENOENT']);
  assert.equal((await request(ana.port, 'GET', '/health')).data.library, 'ready');
  assert.equal((await request(ana.port, 'GET', '/gallery/devices', { key: ana.key })).status, 200);
});
