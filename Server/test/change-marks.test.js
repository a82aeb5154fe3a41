// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// The Hub reads a library again only when its change mark moved: every
// change a gallery answer shows must move it, and reading must not.

const test = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const { startService, request, pair, uploadFile } = require('./helpers');

test('a library\'s change mark moves with what the Hub reads, and only then', async (t) => {
  const svc = await startService({ libraries: [{ name: 'Ana' }, { name: 'Bea' }] });
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const [ana, bea] = svc.libs;
  const port = svc.main.port;
  const marks = async () => {
    const r = await request(port, 'GET', '/hub/changes', { key: svc.main.key });
    assert.equal(r.status, 200);
    return r.data.libraries;
  };

  assert.equal((await request(port, 'GET', '/hub/changes')).status, 401);
  assert.equal((await request(port, 'GET', '/hub/changes', { key: ana.key })).status, 401);
  assert.equal((await request(ana.port, 'GET', '/hub/changes', { key: svc.main.key })).status, 404, 'main port only');

  const first = await marks();
  assert.deepEqual(Object.keys(first).sort(), [port, ana.port, bea.port].map(String).sort());

  // The Hub's own reads change nothing.
  for (const p of ['/gallery/devices', '/gallery/devices/stats', '/gallery/activity', '/gallery/damaged']) {
    assert.equal((await request(ana.port, 'GET', p, { key: ana.key })).status, 200);
  }
  assert.deepEqual(await marks(), first);

  // Pairing, a run, a file and a rename each move Ana's mark and leave Bea's.
  const steps = [];
  const phone = await pair(port, ana.key, 'Phone');
  steps.push(await marks());
  const run = (await request(port, 'POST', '/phone/v1/runs', { key: phone.device_key, json: {} })).data.run_id;
  steps.push(await marks());
  const body = crypto.randomBytes(2048);
  const up = await uploadFile(port, phone.device_key, run, { name: 'IMG_1.JPG', body });
  assert.equal(up.status, 201);
  steps.push(await marks());
  assert.equal((await request(ana.port, 'PATCH', `/gallery/devices/${phone.device_id}`, { key: ana.key, json: { name: 'Ana phone' } })).status, 200);
  steps.push(await marks());
  let before = first;
  for (const now of steps) {
    assert.notEqual(now[ana.port], before[ana.port]);
    assert.equal(now[bea.port], first[bea.port]);
    before = now;
  }
});
