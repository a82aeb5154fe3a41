// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// Upload safety: names that leave the library folder, bodies over the limit,
// wrong keys, wrong hashes, damaged copies found and repaired.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const crypto = require('node:crypto');
const { startService, request, uploadFile, pair, waitFor, mediaFiles, tmpDir } = require('./helpers');
const hub = require('./hub-readers');

const LIMIT = 1024 * 1024;

test('uploads refuse escaping names, oversize bodies, wrong keys and wrong hashes', async (t) => {
  const svc = await startService({ libraries: [{ name: 'Ana' }], env: { PELORIN_MAX_UPLOAD_BYTES: String(LIMIT) } });
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const ana = svc.libs[0];
  const port = svc.main.port;
  const p = await pair(port, ana.key, 'Phone');
  const other = await pair(port, ana.key, 'Other phone');
  const run = (await request(port, 'POST', '/phone/v1/runs', { key: p.device_key, json: {} })).data.run_id;
  const body = crypto.randomBytes(2048);

  await t.test('path traversal and unsafe names', async () => {
    const names = ['../evil.jpg', '..', '.', '../../etc/passwd', 'a/b.jpg', 'a\\b.jpg', '/abs.jpg', '.hidden.jpg',
      'nul\u0000.jpg', 'x.jpg.', '', 'con:.jpg', `${'a'.repeat(250)}.jpg`, '%2e%2e%2fevil.jpg'.replace(/%2e/g, '.').replace('%2f', '/')];
    for (const name of names) {
      const r = await uploadFile(port, p.device_key, run, { name, body });
      assert.equal(r.status, 400, `name ${JSON.stringify(name)}: ${JSON.stringify(r.data)}`);
      assert.equal(r.data.error, 'bad_name');
    }
    assert.ok(!fs.existsSync(path.join(svc.root, 'evil.jpg')));
    assert.deepEqual(mediaFiles(ana.folder), []);
  });

  await t.test('bodies over the limit are refused before they are read', async () => {
    const big = crypto.randomBytes(LIMIT + 1);
    const r = await uploadFile(port, p.device_key, run, { name: 'BIG.MOV', body: big });
    assert.equal(r.status, 413);
    assert.equal(r.data.error, 'too_large');
    assert.equal(r.data.max_upload_bytes, LIMIT);
    const exact = crypto.randomBytes(LIMIT);
    assert.equal((await uploadFile(port, p.device_key, run, { name: 'EXACT.MOV', body: exact })).status, 201);
    assert.equal((await request(port, 'POST', '/phone/v1/pair', { key: ana.key, body: 'x'.repeat(65 * 1024) })).status, 413);
  });

  await t.test('wrong keys', async () => {
    const wrong = `${p.device_key.slice(0, -1)}${p.device_key.endsWith('0') ? '1' : '0'}`;
    assert.equal((await uploadFile(port, wrong, run, { name: 'A.JPG', body })).status, 401);
    assert.equal((await uploadFile(port, ana.key, run, { name: 'A.JPG', body })).status, 401, 'a library key is no device key');
    assert.equal((await uploadFile(port, svc.main.key, run, { name: 'A.JPG', body })).status, 401);
    // Another phone's key cannot upload into this phone's run.
    assert.equal((await uploadFile(port, other.device_key, run, { name: 'A.JPG', body })).status, 404);
  });

  await t.test('a body that does not match its hash is not kept', async () => {
    const r = await uploadFile(port, p.device_key, run, { name: 'B.JPG', body, sha256: 'b'.repeat(64) });
    assert.equal(r.status, 422);
    assert.equal(r.data.error, 'hash_mismatch');
    const r2 = await uploadFile(port, p.device_key, run, { name: 'B.JPG', body, sha256: 'xyz' });
    assert.equal(r2.status, 400);
    assert.deepEqual(mediaFiles(ana.folder).map((f) => path.basename(f)), ['EXACT.MOV']);
    assert.deepEqual(fs.readdirSync(path.join(ana.folder, '.pelorin', '.parts')), []);
  });

  await t.test('uploads without Expect: 100-continue work too', async () => {
    const r = await uploadFile(port, p.device_key, run, { name: 'C.JPG', body, expect: false });
    assert.equal(r.status, 201);
    const d = await uploadFile(port, p.device_key, run, { name: 'C.JPG', body, expect: false });
    assert.deepEqual([d.status, d.data.status], [200, 'duplicate']);
  });

  await t.test('the run counts what was stored', async () => {
    const fin = await request(port, 'POST', `/phone/v1/runs/${run}/finish`, { key: p.device_key, json: { outcome: 'done', failed: 1 } });
    assert.equal(fin.data.added, 2);
    assert.equal(fin.data.added_videos, 1);
    assert.equal(fin.data.failed, 1);
    assert.equal(fin.data.duplicates, 1);
    assert.equal((await uploadFile(port, p.device_key, run, { name: 'D.JPG', body: crypto.randomBytes(5) })).status, 409);
  });
});

test('damaged copies: found by the slow check, waiting while the phone has them, repaired by a new upload', async (t) => {
  const svc = await startService({
    libraries: [{ name: 'Ana' }],
    env: { PELORIN_VERIFY_START_MS: '0', PELORIN_VERIFY_INTERVAL_MS: '20', PELORIN_VERIFY_AGE_MS: '0' },
  });
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const ana = svc.libs[0];
  const port = svc.main.port;
  const get = async (p) => (await request(ana.port, 'GET', p, { key: ana.key })).text;
  const p = await pair(port, ana.key, 'Phone');
  const run = (await request(port, 'POST', '/phone/v1/runs', { key: p.device_key, json: {} })).data.run_id;
  const files = [0, 1, 2].map(() => crypto.randomBytes(3000));
  for (const [i, body] of files.entries()) {
    assert.equal((await uploadFile(port, p.device_key, run, { name: `IMG_${i}.JPG`, body })).status, 201);
  }
  await request(port, 'POST', `/phone/v1/runs/${run}/finish`, { key: p.device_key, json: { outcome: 'done' } });
  assert.deepEqual(hub.damaged(await get('/gallery/damaged')), { waiting: 0, gone: 0 });

  // Flip bytes of one copy; delete another (a file the user removed is not "damaged").
  const [f0, f1] = mediaFiles(ana.folder);
  const file0 = path.join(ana.folder, f0);
  const bad = Buffer.from(files[0]);
  bad[100] ^= 0xff;
  fs.writeFileSync(file0, bad);
  fs.unlinkSync(path.join(ana.folder, f1));
  await waitFor(async () => hub.damaged(await get('/gallery/damaged')).waiting === 1, { what: 'damaged copy found' });
  assert.deepEqual(hub.damaged(await get('/gallery/damaged')), { waiting: 1, gone: 0 });
  await waitFor(async () => hub.stats(await get('/gallery/devices/stats')).mediaCount === 2, { what: 'missing file dropped' });

  // The phone asks what is needed: the damaged copy and the removed one are, the intact one is not.
  const sha = (b) => crypto.createHash('sha256').update(b).digest('hex');
  const check = await request(port, 'POST', '/phone/v1/check', { key: p.device_key, json: { sha256: files.map(sha) } });
  assert.deepEqual(check.data.need, [sha(files[0]), sha(files[1])]);
  const run2 = (await request(port, 'POST', '/phone/v1/runs', { key: p.device_key, json: {} })).data.run_id;
  const rep = await uploadFile(port, p.device_key, run2, { name: 'IMG_0.JPG', body: files[0] });
  assert.deepEqual([rep.status, rep.data.status], [200, 'repaired']);
  assert.deepEqual(fs.readFileSync(file0), files[0]);
  assert.deepEqual(hub.damaged(await get('/gallery/damaged')), { waiting: 0, gone: 0 });
  const fin = await request(port, 'POST', `/phone/v1/runs/${run2}/finish`, { key: p.device_key, json: { outcome: 'done' } });
  assert.equal(fin.data.repaired, 1);
  assert.equal(fin.data.added, 0);

  // A damaged copy of a phone that was removed can no longer be repaired: "gone".
  const bad2 = Buffer.from(files[2]);
  bad2[5] ^= 0xff;
  fs.writeFileSync(path.join(ana.folder, mediaFiles(ana.folder)[1]), bad2);
  await request(ana.port, 'DELETE', `/gallery/devices/${p.device_id}`, { key: ana.key });
  await waitFor(async () => hub.damaged(await get('/gallery/damaged')).gone === 1, { what: 'gone copy' });
});

test('a file removed from the folder is asked for again and restored by a new upload', async (t) => {
  const svc = await startService({
    libraries: [{ name: 'Ana' }],
    env: { PELORIN_VERIFY_START_MS: '0', PELORIN_VERIFY_INTERVAL_MS: '20', PELORIN_VERIFY_AGE_MS: '0' },
  });
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const ana = svc.libs[0];
  const port = svc.main.port;
  const get = async (p) => (await request(ana.port, 'GET', p, { key: ana.key })).text;
  const sha = (b) => crypto.createHash('sha256').update(b).digest('hex');
  const check = async (key, bodies) =>
    (await request(port, 'POST', '/phone/v1/check', { key, json: { sha256: bodies.map(sha) } })).data.need;
  const p = await pair(port, ana.key, 'Phone');
  const run = (await request(port, 'POST', '/phone/v1/runs', { key: p.device_key, json: {} })).data.run_id;
  const files = [0, 1].map(() => crypto.randomBytes(3000));
  for (const [i, body] of files.entries()) {
    assert.equal((await uploadFile(port, p.device_key, run, { name: `IMG_${i}.JPG`, body, takenAt: '2024-05-01T10:00:00Z' })).status, 201);
  }
  await request(port, 'POST', `/phone/v1/runs/${run}/finish`, { key: p.device_key, json: { outcome: 'done' } });

  const gone = path.join(ana.folder, '2024', '05', 'IMG_1.JPG');
  fs.unlinkSync(gone);
  await waitFor(async () => hub.stats(await get('/gallery/devices/stats')).mediaCount === 1, { what: 'missing file dropped' });
  assert.deepEqual(await check(p.device_key, files), [sha(files[1])], 'the missing copy is needed again');
  // A long list (looked up in slices) answers in its own order.
  const unknown = Array.from({ length: 1200 }, (_, i) => sha(`unknown ${i}`));
  const long = [sha(files[0]), ...unknown.slice(0, 600), sha(files[1]), ...unknown.slice(600)];
  const longNeed = (await request(port, 'POST', '/phone/v1/check', { key: p.device_key, json: { sha256: long } })).data.need;
  assert.deepEqual(longNeed, long.slice(1));

  const run2 = (await request(port, 'POST', '/phone/v1/runs', { key: p.device_key, json: {} })).data.run_id;
  const back = await uploadFile(port, p.device_key, run2, { name: 'IMG_1.JPG', body: files[1], takenAt: '2024-05-01T10:00:00Z' });
  assert.deepEqual([back.status, back.data.status, back.data.path], [201, 'stored', path.join('2024', '05', 'IMG_1.JPG')]);
  assert.deepEqual(fs.readFileSync(gone), files[1]);
  assert.equal(hub.stats(await get('/gallery/devices/stats')).mediaCount, 2);
  assert.deepEqual(await check(p.device_key, files), [], 'restored: nothing is needed');
  const again = await uploadFile(port, p.device_key, run2, { name: 'IMG_1.JPG', body: files[1] });
  assert.deepEqual([again.status, again.data.status], [200, 'duplicate']);
  const fin = await request(port, 'POST', `/phone/v1/runs/${run2}/finish`, { key: p.device_key, json: { outcome: 'done' } });
  assert.deepEqual([fin.data.added, fin.data.duplicates], [1, 1]);

  // Its place taken meanwhile by another file of the user: the restored copy takes a new name beside it.
  fs.unlinkSync(path.join(ana.folder, '2024', '05', 'IMG_0.JPG'));
  await waitFor(async () => hub.stats(await get('/gallery/devices/stats')).mediaCount === 1, { what: 'second missing file dropped' });
  fs.writeFileSync(path.join(ana.folder, '2024', '05', 'IMG_0.JPG'), 'the user\'s own file');
  const run3 = (await request(port, 'POST', '/phone/v1/runs', { key: p.device_key, json: {} })).data.run_id;
  const beside = await uploadFile(port, p.device_key, run3, { name: 'IMG_0.JPG', body: files[0], takenAt: '2024-05-01T10:00:00Z' });
  assert.deepEqual([beside.status, beside.data.path], [201, path.join('2024', '05', 'IMG_0 (1).JPG')]);
  assert.equal(fs.readFileSync(path.join(ana.folder, '2024', '05', 'IMG_0.JPG'), 'utf8'), 'the user\'s own file');
  assert.equal(hub.stats(await get('/gallery/devices/stats')).mediaCount, 2);
});

test('phones uploading at the same time each store their own bytes', async (t) => {
  const svc = await startService({ libraries: [{ name: 'Ana' }] });
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const ana = svc.libs[0];
  const port = svc.main.port;
  // Five bodies of 12 MiB and a bit at once hold more buffers than the service keeps for uploads, so some are made
  // on the spot, and each buffer goes back to be filled again while other uploads are under way.
  const phones = await Promise.all([1, 2, 3, 4, 5].map(async (i) => {
    const p = await pair(port, ana.key, `Phone ${i}`);
    const run = (await request(port, 'POST', '/phone/v1/runs', { key: p.device_key, json: {} })).data.run_id;
    return { p, run, body: crypto.randomBytes((12 << 20) + 1000 * i) };
  }));
  const answers = await Promise.all(phones.map(({ p, run, body }, i) =>
    uploadFile(port, p.device_key, run, { name: `VID_${i}.MOV`, body, takenAt: '2024-05-01T10:00:00Z' })));
  for (const [i, r] of answers.entries()) {
    assert.equal(r.status, 201, JSON.stringify(r.data));
    assert.ok(fs.readFileSync(path.join(ana.folder, r.data.path)).equals(phones[i].body), `VID_${i}.MOV holds its own bytes`);
  }
  assert.deepEqual(fs.readdirSync(path.join(ana.folder, '.pelorin', '.parts')), [], 'no part file stays');
});

test('a hashing thread that cannot start fails the upload with 500, at once, and keeps nothing', { timeout: 30_000 }, async (t) => {
  // Loaded into every thread of the service: the hashing thread ends as it starts.
  const dir = tmpDir('pelorin-preload-');
  const preload = path.join(dir, 'no-hashing-thread.js');
  fs.writeFileSync(preload, "if (!require('node:worker_threads').isMainThread) throw new Error('no thread here');\n");
  const svc = await startService({ libraries: [{ name: 'Ana' }], env: { NODE_OPTIONS: `--require ${preload}` } });
  t.after(async () => { await svc.stop(); svc.cleanup(); fs.rmSync(dir, { recursive: true, force: true }); });
  const ana = svc.libs[0];
  const p = await pair(ana.port, ana.key, 'Phone');
  const run = (await request(ana.port, 'POST', '/phone/v1/runs', { key: p.device_key, json: {} })).data.run_id;
  for (const expect of [true, false]) {
    const r = await uploadFile(ana.port, p.device_key, run, { name: `IMG_${expect}.JPG`, body: Buffer.from('a small photo'), expect });
    assert.equal(r.status, 500, JSON.stringify(r.data));
    assert.equal(r.data.error, 'server_error');
  }
  assert.deepEqual(fs.readdirSync(path.join(ana.folder, '.pelorin', '.parts')), [], 'no part file stays');
});
