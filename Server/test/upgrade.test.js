// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// Library databases made by earlier versions of the service open in this
// version, are upgraded in place and answer as they did; one that cannot be
// written is still shown. test/fixtures/library-v1.db was made by the first
// version (schema 1: three phones, photos and videos, missing, damaged and
// repaired files); library-v3.db is that library opened by the schema-3
// version and used by it (a check of every hash, a preview made and one
// failed).

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const Database = require('better-sqlite3');
const keys = require('../lib/keys');
const { Store } = require('../lib/store');
const migrate = require('../lib/migrate');
const { startService, request, token, tmpDir, waitFor } = require('./helpers');
const recount = require('./recount');

const FIXTURE = path.join(__dirname, 'fixtures', 'library-v1.db');
const FIXTURE_V3 = path.join(__dirname, 'fixtures', 'library-v3.db');
const FIXTURES_MADE = Date.parse('2026-12-13T00:00:00Z');

/** Recount on a copy of the untouched fixture, as the version that made it answered. */
function before(file, madeBy = 1) {
  const db = new Database(file, { readonly: true });
  try {
    assert.equal(migrate.version(db), madeBy);
    return recount.all(db);
  } finally { db.close(); }
}

/** A library folder holding a copy of the fixture, with a device key for Ana's phone. */
function libraryFromFixture(root, fixture = FIXTURE) {
  const folder = path.join(root, 'upgraded');
  fs.mkdirSync(path.join(folder, '.pelorin'), { recursive: true });
  const dbFile = path.join(folder, '.pelorin', 'app.db');
  fs.copyFileSync(fixture, dbFile);
  const secret = token();
  const db = new Database(dbFile);
  db.prepare("UPDATE devices SET key_hash = ? WHERE id = 'dev-ana'").run(keys.hashSecret(secret));
  // The offered marks moved forward by the days since the fixtures were made: a damaged copy
  // offered in the last 30 days ("waiting") stays one on any later day the test runs.
  const days = Math.max(0, Math.floor((Date.now() - FIXTURES_MADE) / 86400_000));
  db.prepare("UPDATE files SET offered_at = strftime('%Y-%m-%dT%H:%M:%fZ', offered_at, ?)").run(`+${days} days`);
  if (migrate.version(db) >= 2) db.prepare('UPDATE offers SET at = at + ?').run(days * 86400);
  db.close();
  return { folder, dbFile, deviceKey: `dev-ana.${secret}` };
}

async function hubAnswers(port, key, deviceKey) {
  const get = async (p, k = key) => {
    const r = await request(port, 'GET', p, { key: k });
    assert.equal(r.status, 200, `${p}: ${r.text}`);
    return r.data;
  };
  return {
    devices: await get('/gallery/devices'),
    stats: await get('/gallery/devices/stats'),
    damaged: await get('/gallery/damaged'),
    me: deviceKey ? (await get('/phone/v1/me', deviceKey)).photo_count : undefined,
  };
}

test('a library of the first version upgrades in place and answers the same', async (t) => {
  const root = tmpDir();
  t.after(() => fs.rmSync(root, { recursive: true, force: true }));
  const lib = libraryFromFixture(root);
  const expected = before(lib.dbFile);
  assert.ok(expected.damaged.waiting > 0 && expected.damaged.gone > 0, 'the fixture has both kinds of damaged copies');

  const svc = await startService({ libraries: [{ name: 'Old', folder: lib.folder }], env: { PELORIN_PREVIEW_START_MS: '600000' } });
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const { port, key } = svc.libs[0];
  const got = await hubAnswers(port, key, lib.deviceKey);
  assert.deepEqual({ devices: got.devices, stats: got.stats, damaged: got.damaged, mediaCount: got.me }, expected);
  // Every file the library shows now waits for its previews.
  const shown = new Database(lib.dbFile, { readonly: true });
  const waiting = shown.prepare('SELECT COUNT(*) AS n FROM files WHERE missing_at IS NULL').get().n;
  shown.close();
  assert.equal((await request(port, 'GET', '/gallery/preview-status', { key })).data.remaining, waiting);

  await svc.stop();
  const db = new Database(lib.dbFile, { readonly: true });
  t.after(() => db.close());
  assert.equal(migrate.version(db), migrate.LATEST);
  assert.deepEqual(db.prepare('SELECT COUNT(*) AS n FROM runs').get(), { n: 4 }, 'runs kept');
  const names = db.prepare("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'files'").all().map((r) => r.name);
  assert.ok(names.includes('files_damaged') && !names.includes('files_verified'), names.join());
});

test('a library of version 3 upgrades in place, answers the same and checks hashes from one index', async (t) => {
  const root = tmpDir();
  t.after(() => fs.rmSync(root, { recursive: true, force: true }));
  const lib = libraryFromFixture(root, FIXTURE_V3);
  // Some of Ana's files arrived today, before the upgrade: finishing her next run counts them.
  const arrived = new Database(lib.dbFile);
  const today = arrived.prepare("UPDATE files SET added_at = ? WHERE device_id = 'dev-ana' AND id % 2 = 0").run(new Date().toISOString()).changes;
  arrived.close();
  const expected = before(lib.dbFile, 3);
  const old = new Database(lib.dbFile, { readonly: true });
  const hashes = old.prepare('SELECT sha256 FROM files ORDER BY id').pluck().all();
  const unknown = 'ab'.repeat(32);
  // What the check answers: unknown files, and the damaged or lost ones the library has.
  const need = [...old.prepare('SELECT sha256 FROM files WHERE damaged_at IS NOT NULL OR missing_at IS NOT NULL ORDER BY id')
    .pluck().all(), unknown];
  const queued = old.prepare('SELECT COUNT(*) AS n FROM preview_queue').get().n;
  const made = old.prepare('SELECT * FROM previews ORDER BY file_id').all();
  old.close();
  assert.ok(need.length > 1 && made.length === 2, 'the fixture has damaged or lost files and previews');

  const svc = await startService({ libraries: [{ name: 'Old', folder: lib.folder }], env: { PELORIN_PREVIEW_START_MS: '600000' } });
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const { port, key } = svc.libs[0];
  const got = await hubAnswers(port, key, lib.deviceKey);
  assert.deepEqual({ devices: got.devices, stats: got.stats, damaged: got.damaged, mediaCount: got.me }, expected);
  const check = await request(port, 'POST', '/phone/v1/check', { key: lib.deviceKey, json: { sha256: [...hashes, unknown] } });
  assert.equal(check.status, 200, check.text);
  assert.deepEqual([...check.data.need].sort(), [...need].sort());
  assert.equal((await request(port, 'GET', '/gallery/preview-status', { key })).data.remaining, queued);
  const run = (await request(port, 'POST', '/phone/v1/runs', { key: lib.deviceKey, json: {} })).data.run_id;
  const finished = await request(port, 'POST', `/phone/v1/runs/${run}/finish`, { key: lib.deviceKey, json: { outcome: 'done', detail: '' } });
  assert.ok(today > 0 && finished.data.added_today === today, `${today} added today: ${finished.text}`);
  await svc.stop();

  const store = new Store(lib.dbFile);
  t.after(() => store.close());
  assert.equal(migrate.version(store.db), migrate.LATEST);
  assert.deepEqual(store.db.prepare('SELECT * FROM previews ORDER BY file_id').all(), made, 'previews kept');
  // The check's lookup reads the one index that holds all it needs, never the files' rows.
  const plan = store.db.prepare(`EXPLAIN QUERY PLAN ${store.q.offeredState.source}`).all('x').map((r) => r.detail).join('; ');
  assert.match(plan, /USING COVERING INDEX files_check/, plan);
});

test('an upgrade that fails changes nothing; a read-only library is shown as it is', async (t) => {
  const root = tmpDir();
  t.after(() => fs.rmSync(root, { recursive: true, force: true }));
  const lib = libraryFromFixture(root);
  const expected = before(lib.dbFile);
  // Write format 3: SQLite opens the file but refuses to write it, as on a read-only drive.
  const fd = fs.openSync(lib.dbFile, 'r+');
  fs.writeSync(fd, Buffer.from([3]), 0, 1, 18);
  fs.closeSync(fd);
  const bytes = fs.readFileSync(lib.dbFile);

  const store = new Store(lib.dbFile);
  assert.match(store.readOnlyReason, /SQLITE_READONLY/);
  assert.deepEqual(recount.all(store.db), { devices: store.devices(), stats: store.stats(), damaged: store.damagedCounts(), mediaCount: store.mediaCount() });
  store.close();

  const svc = await startService({ libraries: [{ name: 'Old', folder: lib.folder }] });
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const { port, key } = svc.libs[0];
  const got = await hubAnswers(port, key, null);
  assert.deepEqual(got, { devices: expected.devices, stats: expected.stats, damaged: expected.damaged, me: undefined });
  const me = await request(port, 'GET', '/phone/v1/me', { key: lib.deviceKey });
  assert.equal(me.status, 503, 'a phone is asked to come back later, not told its key is wrong');
  await waitFor(() => /read-only.*SQLITE_READONLY/.test(svc.output()), { what: 'the reason in the log' });
  assert.equal((await request(port, 'GET', '/health')).data.library, 'ready');
  assert.deepEqual((await request(port, 'GET', '/gallery/preview-status', { key })).data, { remaining: 0, automatic: false, diskFull: false },
    'no previews are made in a library that cannot be written');
  await svc.stop();
  assert.ok(fs.readFileSync(lib.dbFile).equals(bytes), 'the database is untouched');
});

test('values earlier versions took from phones as they came are put in their documented form', (t) => {
  const root = tmpDir();
  t.after(() => fs.rmSync(root, { recursive: true, force: true }));
  const file = path.join(root, 'app.db');
  const made = new Store(file);
  const run = (id, startedAt, counts) => made.db.prepare(`INSERT INTO runs (id, device_name, started_at, ended_at, last_activity_at,
      failed, daily_limit, added_today, still_pending) VALUES (?, 'Phone', ?, '2024-05-01T10:00:00.000Z', '2024-05-01T10:00:00.000Z', ?, ?, ?, ?)`)
    .run(id, startedAt, ...counts);
  run('far', '+275760-09-13T00:00:00.000Z', [1e308, -3, 2.5, 7]);
  run('before', '-000001-01-01T00:00:00.000Z', [0, 0, null, 0]);
  run('fine', '2024-05-01T09:00:00.000Z', [1, 2, 3, 4]);
  const stored = (sha, day, taken) => made.addFile({ sha256: sha, rel_path: `${sha}.JPG`, size: 1, media: 'photo', device_id: null,
    run_id: null, original_name: 'a.JPG', taken_at: taken, day });
  stored('a'.repeat(64), '2024-02-30', '2024-03-01T10:00:00.000Z');
  stored('b'.repeat(64), '2024-03-01', '2024-03-01T09:00:00.000Z');
  made.db.prepare("UPDATE meta SET value = '4' WHERE key = 'schema'").run();
  made.close();

  const store = new Store(file);
  t.after(() => store.close());
  const runs = store.db.prepare('SELECT id, started_at, failed, daily_limit, added_today, still_pending FROM runs ORDER BY id').all();
  assert.deepEqual(runs.map((r) => Object.values(r)), [
    ['before', '2024-05-01T10:00:00.000Z', 0, 0, null, 0],
    ['far', '2024-05-01T10:00:00.000Z', 2147483647, 0, 2, 7],
    ['fine', '2024-05-01T09:00:00.000Z', 1, 2, 3, 4],
  ]);
  const page = store.galleryPage({}, { maxTiles: 10, maxDays: 10 });
  assert.deepEqual(page.days.map((d) => [d.day, d.files.length, d.total]), [['2024-03-01', 2, 2]], 'one heading for the day');
});
