// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// Several libraries on several ports: health everywhere, each port refusing
// every key but its own library's, the gallery answers in the Hub's shapes.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startService, request, pair, sim } = require('./helpers');
const hub = require('./hub-readers');
const tools = require('../lib/preview-tools');

test('several libraries on several ports', async (t) => {
  const svc = await startService({
    libraries: [
      { name: 'Ana' },
      { name: 'Bea', keyPlace: '.tessaly', dbPlace: '.tessaly' },
      { name: 'Flat', keyPlace: '' },
    ],
  });
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const all = [svc.main, ...svc.libs];

  await t.test('health on every port, with storage flags', async () => {
    for (const l of all) {
      const r = await request(l.port, 'GET', '/health');
      const h = hub.health(r.status, r.text);
      assert.ok(h, `health of port ${l.port}: ${r.text}`);
      assert.equal(r.data.library, 'ready');
      assert.equal(typeof r.data.storage.full, 'boolean');
      assert.equal(typeof r.data.storage.low, 'boolean');
    }
  });

  await t.test('busy on the main port is false while no run is open', async () => {
    const r = await request(svc.main.port, 'GET', '/hub/busy');
    assert.equal(hub.busy(r.status, r.text), false);
  });

  await t.test("each port refuses another library's key and no key", async () => {
    for (const l of all) {
      for (const other of all) {
        const r = await request(l.port, 'GET', '/gallery/devices', { key: other.key });
        if (other === l) assert.equal(r.status, 200, `own key on ${l.port}`);
        else assert.equal(r.status, 401, `key of ${other.port} on ${l.port}`);
      }
      assert.equal((await request(l.port, 'GET', '/gallery/devices')).status, 401);
      assert.equal((await request(l.port, 'GET', '/gallery/devices', { key: `${l.key}x` })).status, 401);
      assert.equal((await request(l.port, 'GET', '/gallery/devices', { headers: { Authorization: l.key } })).status, 401);
    }
  });

  await t.test('empty libraries answer every gallery request in the shapes the Hub reads', async () => {
    for (const l of all) {
      const get = (p) => request(l.port, 'GET', p, { key: l.key });
      assert.deepEqual(hub.phones((await get('/gallery/devices')).text), []);
      assert.deepEqual(hub.activity((await get('/gallery/activity?days=30')).text), []);
      assert.deepEqual(hub.damaged((await get('/gallery/damaged')).text), { waiting: 0, gone: 0 });
      // Previews are made automatically where the preview tools are installed.
      const automatic = ['vipsthumbnail', 'ffmpeg', 'ffprobe'].every(tools.available);
      assert.deepEqual(hub.preview((await get('/gallery/preview-status')).text), { remaining: 0, automatic, diskFull: false });
      assert.deepEqual(hub.pairing((await get('/gallery/devices/pairing')).text), []);
      assert.equal(hub.stats((await get('/gallery/devices/stats')).text).mediaCount, 0);
    }
  });

  await t.test('a phone pairs on the main port with a profile key and its photos land in that folder only', async () => {
    const [ana, bea] = svc.libs;
    const r = await sim(['--payload', svc.payload(bea.key), '--name', 'Bea phone', '--count', '2']);
    assert.equal(r.code, 0, JSON.stringify(r.result));
    assert.equal(r.result.uploaded, 2);
    const beaPhones = hub.phones((await request(bea.port, 'GET', '/gallery/devices', { key: bea.key })).text);
    assert.deepEqual(beaPhones.map((p) => p.name), ['Bea phone']);
    assert.equal(beaPhones[0].mediaCount, 2);
    const anaPhones = hub.phones((await request(ana.port, 'GET', '/gallery/devices', { key: ana.key })).text);
    assert.deepEqual(anaPhones, []);
    // Bea's database stays where it already was, in ".tessaly".
    assert.ok(fs.statSync(path.join(bea.folder, '.tessaly', 'app.db')).size > 0);
    assert.ok(!fs.existsSync(path.join(bea.folder, '.pelorin')));
    // The flat layout's key file sits in the folder itself; its database goes to ".pelorin".
    assert.ok(fs.existsSync(path.join(svc.libs[2].folder, '.pelorin', 'app.db')));
  });

  await t.test("a profile's own port pairs only with its own key", async () => {
    const [ana, bea] = svc.libs;
    const bad = await request(ana.port, 'POST', '/phone/v1/pair', { key: bea.key, json: { name: 'x' } });
    assert.equal(bad.status, 401);
    const good = await pair(ana.port, ana.key, 'Ana phone');
    assert.match(good.device_key, /^d[0-9a-f]+\./);
    // The device key works on the main port too, and reaches Ana's library.
    const me = await request(svc.main.port, 'GET', '/phone/v1/me', { key: good.device_key });
    assert.equal(me.status, 200);
    assert.equal(me.data.device_id, good.device_id);
    // ...but not on another profile's port.
    assert.equal((await request(bea.port, 'GET', '/phone/v1/me', { key: good.device_key })).status, 401);
  });

  await t.test('the service never printed a key', () => {
    for (const l of all) assert.ok(!svc.output().includes(l.key), 'a key appears in the output');
    const log = fs.readFileSync(path.join(svc.main.folder, '.pelorin', '.logs', 'server.log'), 'utf8');
    assert.match(log, /listening on/);
    // The log starts with the version.
    assert.match(log.split('\n')[0], new RegExp(` \\[Server\\] Pelorin backup service ${require('../package.json').version} on Node `));
    for (const l of all) assert.ok(!log.includes(l.key));
  });
});

test('the main library folder listed as a profile is one library with two keys', async (t) => {
  const svc0 = { libraries: [] };
  const probe = await startService(svc0);
  const folder = probe.main.folder;
  const mainKey = probe.main.key;
  await probe.stop();
  // Reuse that main folder as a listed library with the same key (the first profile case).
  const { writeKey } = require('./helpers');
  writeKey(folder, mainKey);
  const svc = await startService({ libraries: [{ name: 'Ana', folder, key: null }], env: { UPLOAD_DIR: folder,
    DB_PATH: `${folder}/.pelorin/app.db`, API_TOKEN: mainKey } });
  t.after(async () => { await svc.stop(); svc.cleanup(); probe.cleanup(); });
  const profilePort = svc.libs[0].port;
  const p = await pair(svc.main.port, mainKey, 'Shared phone');
  assert.ok(p.device_key);
  const a = hub.phones((await request(profilePort, 'GET', '/gallery/devices', { key: mainKey })).text);
  const b = hub.phones((await request(svc.main.port, 'GET', '/gallery/devices', { key: mainKey })).text);
  assert.deepEqual(a.map((x) => x.id), [p.device_id]);
  assert.deepEqual(b.map((x) => x.id), [p.device_id]);
});
