// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// Phones that drop the connection in the middle of an upload: whatever the
// moment, the part file goes, its descriptor is closed and the run is released.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const net = require('node:net');
const crypto = require('node:crypto');
const { startService, request, pair, waitFor, uploadFile } = require('./helpers');

function openFds(pid) {
  return fs.readdirSync(`/proc/${pid}/fd`).length;
}

/** Sends an upload's head and `sent` bytes of its body on a raw socket, then drops the connection. */
function dropUpload(port, deviceKey, runId, { size, sent, how }) {
  const body = crypto.randomBytes(size);
  const sha = crypto.createHash('sha256').update(body).digest('hex');
  const q = new URLSearchParams({ name: `DROP_${crypto.randomUUID()}.JPG`, sha256: sha });
  const head = `PUT /phone/v1/runs/${runId}/files?${q} HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer ${deviceKey}\r\n` +
    `Content-Length: ${size}\r\n\r\n`;
  return new Promise((resolve) => {
    const s = net.connect(port, '127.0.0.1', () => {
      s.write(Buffer.concat([Buffer.from(head), body.subarray(0, sent)]), () => {
        if (how === 'reset') s.resetAndDestroy();
        else if (how === 'fin') s.end();
        else s.destroy();
      });
    });
    s.on('data', () => {});
    s.on('error', () => {});
    s.on('close', resolve);
  });
}

test('an upload cut at any moment leaves no part file, no open descriptor and no busy run', async (t) => {
  const svc = await startService({ libraries: [{ name: 'Ana' }], env: { PELORIN_RUN_IDLE_MS: '1000' } });
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const ana = svc.libs[0];
  const port = svc.main.port;
  const parts = path.join(ana.folder, '.pelorin', '.parts');
  const p = await pair(port, ana.key, 'Phone');
  // Warm up every lazily opened descriptor (database, log) with one real upload.
  const warm = (await request(port, 'POST', '/phone/v1/runs', { key: p.device_key, json: {} })).data.run_id;
  assert.equal((await uploadFile(port, p.device_key, warm, { name: 'W.JPG', body: crypto.randomBytes(100) })).status, 201);
  await request(port, 'POST', `/phone/v1/runs/${warm}/finish`, { key: p.device_key, json: { outcome: 'done' } });
  const fdsBefore = openFds(svc.proc.pid);

  const cases = [
    // whole body sent, the answer never read: the phone's app suspended
    { size: 20_000, sent: 20_000, how: 'destroy' },
    { size: 20_000, sent: 20_000, how: 'fin' },
    { size: 20_000, sent: 20_000, how: 'reset' },
    // part of the body, then the Wi-Fi gone
    { size: 2_000_000, sent: 500_000, how: 'destroy' },
    { size: 2_000_000, sent: 500_000, how: 'reset' },
    // only the request's head
    { size: 20_000, sent: 0, how: 'destroy' },
  ];
  const run = (await request(port, 'POST', '/phone/v1/runs', { key: p.device_key, json: {} })).data.run_id;
  for (let round = 0; round < 4; round++) {
    await Promise.all(cases.map((c) => dropUpload(port, p.device_key, run, c)));
  }
  await waitFor(() => fs.readdirSync(parts).length === 0, { what: 'part files removed', timeout: 5000 });
  await waitFor(() => openFds(svc.proc.pid) <= fdsBefore, { what: `descriptors closed (${fdsBefore} before)`, timeout: 5000 });
  // The run is released: the idle sweep ends it, and the Hub hears that nobody backs up.
  await waitFor(async () => (await request(port, 'GET', '/hub/busy')).data.backing_up === false,
    { what: 'busy false', timeout: 6000 });
  const ended = (await request(ana.port, 'GET', '/gallery/activity?days=1', { key: ana.key })).data.find((r) => r.id === run);
  // A whole body followed by a half close may be stored: every byte came, and matched its hash.
  assert.deepEqual([ended.outcome, ended.detail], ['interrupted', 'server_unreachable']);
});
