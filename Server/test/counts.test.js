// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// The totals the Hub reads on every pass (phones, stats, damaged copies, the
// phone's count, the gallery's day headings) are kept as files come and go;
// they must always equal a full recount of the files.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const crypto = require('node:crypto');
const Database = require('better-sqlite3');
const { Store, iso, OVERDUE_MS } = require('../lib/store');
const { HubAnswers } = require('../lib/hub-answers');
const { PreviewRecords } = require('../lib/preview-records');
const { tmpDir } = require('./helpers');
const recount = require('./recount');

const DAY = 86400_000;
const startOfLocalDay = (ms) => { const d = new Date(ms); return new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime(); };

function answers(store, now) {
  const { days } = store.galleryPage({}, { maxTiles: 10_000, maxDays: 10_000 });
  return {
    all: { devices: store.devices(now), stats: store.stats(), damaged: store.damagedCounts(now), mediaCount: store.mediaCount() },
    days: Object.fromEntries(days.map((d) => [d.day, d.total])),
  };
}

// The Hub's answers of each store, kept from one step to the next as the service keeps them.
const hubAnswers = new WeakMap();

function assertSameAsRecount(store, what) {
  const now = Date.now();
  const got = answers(store, now);
  const full = recount.all(store.db, now);
  assert.deepEqual(got.all, full, what);
  assert.deepEqual(got.days, recount.dayCounts(store.db), `${what}: day headings`);
  for (const id of store.db.prepare('SELECT DISTINCT device_id FROM files WHERE device_id IS NOT NULL').pluck().all()) {
    assert.equal(store.addedToday(id, now), recount.addedSince(store.db, id, iso(startOfLocalDay(now))), `${what}: ${id} added today`);
  }
  if (!hubAnswers.has(store)) hubAnswers.set(store, new HubAnswers(store));
  const hub = hubAnswers.get(store);
  assert.equal(hub.devices(now).toString(), JSON.stringify(full.devices), `${what}: the Hub's phones`);
  assert.equal(hub.stats().toString(), JSON.stringify(full.stats), `${what}: the Hub's stats`);
}

test('kept totals equal a full recount through inserts, removals, damage and repairs', (t) => {
  const dir = tmpDir();
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const file = path.join(dir, 'app.db');
  let store = new Store(file);
  const now = Date.now();
  const phones = ['ana', 'bea', 'cai'].map((n, i) => store.addDevice({
    id: `dev-${n}`, reported_name: `${n} phone`, phone_tag: `tag-${n}`, model: null, key_hash: '0'.repeat(64),
    key_tag: `K${i}`, created_at: iso(now - (10 - i) * DAY),
  }));
  assertSameAsRecount(store, 'empty library');

  let n = 0;
  const add = (deviceId, media, daysAgo) => {
    n++;
    const taken = iso(now - daysAgo * DAY - n * 1000);
    store.addFile({
      sha256: crypto.createHash('sha256').update(`file ${n}`).digest('hex'), rel_path: `2024/05/F_${n}`, size: 1000 + n * 7,
      media, device_id: deviceId, run_id: null, original_name: `F_${n}`, taken_at: taken, day: taken.slice(0, 10),
    });
    return store.fileBySha(crypto.createHash('sha256').update(`file ${n}`).digest('hex'));
  };
  const pause = () => Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 3); // arrival times apart
  const files = [add('dev-ana', 'photo', 0)]; // Ana's first arrival, before Bea's: it decides the order of the stats
  pause();
  for (const [i, p] of [...phones.entries()].reverse()) { // Ana's other files come last
    for (let k = 0; k < 12 + i * 5; k++) files.push(add(p.id, k % 4 === 0 ? 'video' : 'photo', k % 5));
    pause();
  }
  files.push(add(null, 'photo', 1)); // a file without a phone
  assertSameAsRecount(store, 'after uploads');

  store.markMissing(files[0].id); // the first file of a phone: its first arrival moves on
  store.markMissing(files[1].id);
  store.markMissing(files[20].id);
  store.markMissing(files[0].id); // twice: no change
  assertSameAsRecount(store, 'after files went missing');

  store.markDamaged(files[5].id);
  store.markDamaged(files[6].id);
  store.markDamaged(files[25].id);
  store.markDamaged(files[1].id); // missing and damaged: neither waiting nor gone
  store.check([files[5].sha256, files[25].sha256]);
  assertSameAsRecount(store, 'after damage');

  store.repaired(files[6].id, null);
  store.rename('dev-bea', 'Bea');
  store.markMoved('dev-bea');
  store.remove('dev-cai');
  assertSameAsRecount(store, 'after a repair, a rename, a move and a removal');

  for (const f of files.filter((x) => x.device_id === 'dev-cai')) store.markMissing(f.id);
  store.db.prepare('DELETE FROM files WHERE id = ?').run(files[10].id);
  assertSameAsRecount(store, 'after a phone lost every file and a record was deleted');

  // Lost files sent again, by another phone and on another day: they count where they arrived.
  const back = (f, deviceId) => store.restoreFile(f.id, {
    rel_path: `${f.rel_path}.back`, size: f.size + 1, media: 'video', device_id: deviceId, run_id: null,
    original_name: f.original_name, taken_at: iso(now), day: iso(now).slice(0, 10),
  });
  back(files[0], 'dev-bea');
  back(files[1], 'dev-ana'); // missing and damaged: stored whole again
  back(files[2], 'dev-ana'); // not missing: left as it is
  assertSameAsRecount(store, 'after lost files were restored');

  store.close();
  store = new Store(file);
  assertSameAsRecount(store, 'after reopening');
  store.close();
});

test('the Hub\'s answers, made once per change, follow every change of the database and the clock', (t) => {
  const dir = tmpDir();
  const store = new Store(path.join(dir, 'app.db'));
  const other = new Database(path.join(dir, 'app.db'));
  t.after(() => { other.close(); store.close(); fs.rmSync(dir, { recursive: true, force: true }); });
  const records = new PreviewRecords(store.db);
  const worker = { automatic: true, diskFull: false, status() { return { remaining: records.remaining(), automatic: this.automatic, diskFull: this.diskFull }; } };
  const hub = new HubAnswers(store);
  const now = Date.now();
  // Each answer as it is made from the database at `at`, against the one the Hub is sent.
  const same = (what, at = now) => {
    assert.equal(hub.devices(at).toString(), JSON.stringify(store.devices(at)), `${what}: phones`);
    assert.equal(hub.stats().toString(), JSON.stringify(store.stats()), `${what}: stats`);
    for (const days of [1, 30]) assert.equal(hub.activity(days, at).toString(), JSON.stringify(store.activity(days, at)), `${what}: ${days} days`);
    assert.equal(hub.previewStatus(worker).toString(), JSON.stringify(worker.status()), `${what}: previews`);
  };
  const phone = store.addDevice({ id: 'dev', reported_name: 'Phone', phone_tag: null, model: null, key_hash: '0'.repeat(64),
    key_tag: 'K', created_at: iso(now - 20 * DAY) });
  same('one phone');
  let n = 0;
  const add = () => {
    n++;
    store.addFile({ sha256: crypto.createHash('sha256').update(`f${n}`).digest('hex'), rel_path: `F_${n}.JPG`, size: 10 * n,
      media: 'photo', device_id: phone.id, run_id: null, original_name: `F_${n}.JPG`, taken_at: iso(now), day: iso(now).slice(0, 10) });
  };
  add();
  same('a file');
  const run = store.openRun({ id: 'r1', device: phone, trigger: 'test' });
  add();
  store.closeRun(run.id, { outcome: 'done', detail: '' });
  same('a run ended');
  records.drop(1);
  same('a file\'s previews made');
  worker.diskFull = true;
  same('previews paused');

  // The clock alone: the phone becomes overdue 7 days after its last backup, the run leaves the last day.
  const lastBackup = Date.parse(store.device(phone.id).last_backup_at);
  same('at the last moment before overdue', lastBackup + OVERDUE_MS);
  assert.equal(JSON.parse(hub.devices(lastBackup + OVERDUE_MS + 1))[0].backup_overdue, true);
  same('just after', lastBackup + OVERDUE_MS + 1);
  same('a day and a moment after the run', Date.parse(store.run(run.id).ended_at) + DAY + 1);
  same('the clock set back');

  // Written by another connection (a tool, another process): seen by the next answer as well.
  other.prepare("UPDATE devices SET custom_name = 'Ana' WHERE id = 'dev'").run();
  same('renamed by another connection');
  other.prepare("UPDATE runs SET added = 99 WHERE id = 'r1'").run();
  same('a run changed by another connection');
});

test('a phone\'s files added today are counted as they arrive, from the first moment of the local day', (t) => {
  const dir = tmpDir();
  const store = new Store(path.join(dir, 'app.db'));
  t.after(() => { store.close(); fs.rmSync(dir, { recursive: true, force: true }); });
  const now = Date.now();
  const midnight = startOfLocalDay(now);
  for (const id of ['dev', 'other']) {
    store.addDevice({ id, reported_name: 'Phone', phone_tag: null, model: null, key_hash: '0'.repeat(64), key_tag: id, created_at: iso(now - 9 * DAY) });
  }
  // Files that arrived at these moments (relative to the last local midnight), by Dev unless said.
  const arrivals = [
    ['three days before', -3 * DAY], ['the day before', -DAY], ['the last moment of the day before', -1], ['midnight', 0],
    ['the last moment of the first quarter hour', 15 * 60_000 - 1], ['the first of the second', 15 * 60_000],
    ['by the other phone', 1000, 'other'], ['without a phone', 2000, null], ['now', now - midnight],
  ];
  const ids = arrivals.map(([name, at, deviceId = 'dev'], n) => {
    const sha = crypto.createHash('sha256').update(name).digest('hex');
    store.addFile({ sha256: sha, rel_path: `F_${n}.JPG`, size: 1, media: 'photo', device_id: deviceId, run_id: null,
      original_name: `F_${n}.JPG`, taken_at: iso(now), day: iso(now).slice(0, 10) });
    const { id } = store.fileBySha(sha);
    store.db.prepare('UPDATE files SET added_at = ? WHERE id = ?').run(iso(midnight + at), id);
    return id;
  });
  const same = (what, at = now) => {
    for (const id of ['dev', 'other']) {
      assert.equal(store.addedToday(id, at), recount.addedSince(store.db, id, iso(startOfLocalDay(at))), `${what}: ${id} at ${iso(at)}`);
    }
  };
  assert.equal(store.addedToday('dev', now), 4);
  same('today');
  same('the last moment of the day before', midnight - 1);
  same('an hour before midnight', midnight - 3600_000);
  same('the next day', midnight + DAY);

  store.db.prepare("UPDATE files SET device_id = 'other' WHERE id = ?").run(ids[3]);
  store.markMissing(ids[4]);
  store.db.prepare('DELETE FROM files WHERE id = ?').run(ids[5]);
  same('after a file changed phones, one went missing and one was deleted');

  // Finishing a run records the count, and forgets the quarters too old for any day it reads.
  const run = store.openRun({ id: 'r1', device: store.device('dev'), trigger: 'test' });
  assert.equal(store.closeRun(run.id, { outcome: 'done', detail: '' }).added_today, store.addedToday('dev', now));
  assert.deepEqual(store.db.prepare("SELECT quarter FROM device_arrivals WHERE device_id = 'dev' AND quarter < ?").pluck()
    .all(iso(now - 2 * DAY)), [], 'old quarters dropped');
  store.db.prepare('UPDATE files SET added_at = ? WHERE id = ?').run(iso(now), ids[0]); // a dropped quarter's file arrives again
  same('after an old file arrived again');
});
