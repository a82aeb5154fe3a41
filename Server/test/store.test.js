// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// What keeps the store's work independent of the library's size: the check's
// offered marks, the queue of the damaged-copy check and its pace, and the
// query plans of the requests the Hub makes on every pass.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const crypto = require('node:crypto');
const { Store, iso, OFFERED_FRESH_MS } = require('../lib/store');
const { verifyDelay, MIN_GAP_MS } = require('../lib/verify-pace');
const { tmpDir } = require('./helpers');

const DAY = 86400_000;
const sha = (s) => crypto.createHash('sha256').update(s).digest('hex');

function storeWithFiles(t, count) {
  const dir = tmpDir();
  const store = new Store(path.join(dir, 'app.db'));
  t.after(() => { store.close(); fs.rmSync(dir, { recursive: true, force: true }); });
  store.addDevice({ id: 'dev', reported_name: 'Phone', phone_tag: null, model: null, key_hash: '0'.repeat(64), key_tag: 'K', created_at: iso() });
  for (let i = 0; i < count; i++) {
    store.addFile({ sha256: sha(`f${i}`), rel_path: `F_${i}.JPG`, size: 10, media: 'photo', device_id: 'dev', run_id: null,
      original_name: `F_${i}.JPG`, taken_at: iso(), day: iso().slice(0, 10) });
  }
  return store;
}

const changes = (store) => store.db.prepare('SELECT total_changes() AS n').get().n;
const offeredAt = (store, i) => {
  const f = store.q.offeredState.get(sha(`f${i}`));
  return Math.max(Date.parse(f.offered_at), (f.offered_sec || 0) * 1000);
};

test('the check answers what is needed and writes only stale offered marks', (t) => {
  const store = storeWithFiles(t, 4);
  const unknown = sha('new');
  store.markDamaged(store.fileBySha(sha('f3')).id);
  const old = Date.now() - OFFERED_FRESH_MS - 60_000;
  store.db.prepare('UPDATE files SET offered_at = ? WHERE sha256 IN (?, ?)').run(iso(old), sha('f1'), sha('f3'));
  const fresh = offeredAt(store, 0);

  const before = changes(store);
  const need = store.check([sha('f0'), sha('f1'), sha('f3'), unknown]);
  assert.deepEqual(need, [sha('f3'), unknown], 'the damaged copy and the unknown file');
  assert.equal(changes(store) - before, 2, 'the stale mark and the damaged copy\'s mark are written');
  assert.equal(offeredAt(store, 0), fresh, 'a fresh mark is left as it is');
  assert.ok(offeredAt(store, 1) > old);

  const again = changes(store);
  store.check([sha('f0'), sha('f1'), sha('f2')]);
  assert.equal(changes(store) - again, 0, 'a second check the same day writes nothing');
});

test('a check taken a piece at a time answers and marks as one check does', (t) => {
  // Two alike libraries: fresh, stale, damaged and missing marks, and hashes the library does not hold, mixed.
  const offers = (store) => store.db.prepare('SELECT file_id FROM offers ORDER BY file_id').pluck().all();
  const [whole, pieces] = [storeWithFiles(t, 40), storeWithFiles(t, 40)];
  const list = [];
  for (let i = 0; i < 50; i++) list.push(i % 5 === 4 ? sha(`unknown ${i}`) : sha(`f${i % 40}`));
  for (const store of [whole, pieces]) {
    store.db.prepare("UPDATE files SET offered_at = ? WHERE id % 3 = 0").run(iso(Date.now() - OFFERED_FRESH_MS - 60_000));
    store.markDamaged(store.fileBySha(sha('f7')).id);
    store.markMissing(store.fileBySha(sha('f12')).id);
  }

  const need = whole.check(list);
  // The clock long past: each piece takes the least it may.
  const inPieces = (fn) => {
    let count = 0;
    for (let i = 0; i < list.length; count++) {
      const taken = fn(i);
      assert.ok(taken > 0 && taken < 10, `a piece of ${taken}`);
      i += taken;
    }
    return count;
  };
  const pieceNeed = [];
  const mark = [];
  assert.ok(inPieces((i) => {
    const part = pieces.lookUpUntil(list.slice(i), 0n);
    pieceNeed.push(...part.need);
    mark.push(...part.mark);
    return part.taken;
  }) > 5);
  assert.deepEqual(pieceNeed, need);
  assert.deepEqual(need.slice(0, 3), [sha('unknown 4'), sha('f7'), sha('unknown 9')]);
  assert.equal(offers(pieces).length, 0, 'looking up writes nothing');
  mark.sort((a, b) => a - b);
  for (let i = 0; i < mark.length;) i += pieces.markOfferedUntil(mark.slice(i), 0n);
  assert.deepEqual(offers(pieces), offers(whole), 'the same marks written');
  assert.ok(offers(whole).length > 10);
});

test('a file removed between the check\'s look-up and its mark gets none', (t) => {
  const store = storeWithFiles(t, 3);
  store.db.prepare('UPDATE files SET offered_at = ?').run(iso(Date.now() - 2 * DAY));
  const { mark } = store.lookUpUntil([sha('f0'), sha('f1')], null);
  store.db.prepare('DELETE FROM files WHERE sha256 = ?').run(sha('f1'));
  assert.equal(store.markOfferedUntil(mark, null), 2);
  assert.deepEqual(store.db.prepare('SELECT file_id FROM offers').pluck().all(), [store.fileBySha(sha('f0')).id]);
});

test('missing files leave the verification queue', (t) => {
  const store = storeWithFiles(t, 3);
  const ids = [0, 1, 2].map((i) => store.fileBySha(sha(`f${i}`)).id);
  ids.forEach((id, i) => store.db.prepare('UPDATE files SET verified_at = ? WHERE id = ?').run(iso(Date.now() - (40 - i) * DAY), id));
  assert.equal(store.nextToVerify(30 * DAY).id, ids[0]);
  store.markMissing(ids[0]);
  assert.equal(store.nextToVerify(30 * DAY).id, ids[1]);
  store.markVerified(ids[1]);
  store.markMissing(ids[2]);
  assert.equal(store.nextToVerify(30 * DAY), null);
});

test('the pace of the damaged-copy check follows the library size up to the byte budget', () => {
  const timing = { verifyIntervalMs: 2000, verifyAgeMs: 30 * DAY, verifyBytesPerSec: 16 * 2 ** 20 };
  const cases = [
    // [what, files, size of the last file, expected delay in ms]
    ['a small library keeps the slow rate', 1000, 1e6, 2000],
    ['at 648,000 files two cycles still fit', 648_000, 1e6, 2000],
    ['a million files: every file twice in 30 days', 1_000_000, 1e6, 30 * DAY / 2e6],
    ['a hundred million files: never closer than the minimum gap', 1e8, 1e3, MIN_GAP_MS],
    ['a large video: the byte budget', 1_000_000, 64 * 2 ** 20, 4000],
    ['an empty library', 0, 0, 2000],
  ];
  for (const [what, fileCount, size, expected] of cases) {
    assert.equal(verifyDelay({ fileCount, size, spentMs: 0 }, timing), expected, what);
  }
  assert.equal(verifyDelay({ fileCount: 1e8, size: 0, spentMs: 0 }, { ...timing, verifyIntervalMs: 10 }), 10, 'a shorter interval set for tests wins');
  // Every file is due within its age: the delay at any size covers the library within verifyAgeMs.
  for (const n of [1, 1e4, 1e5, 1e6, 1e7]) {
    assert.ok(n * verifyDelay({ fileCount: n, size: 0, spentMs: 0 }, timing) <= timing.verifyAgeMs, `${n} files`);
  }
});

test('the requests of a Hub pass, the check, a run\'s end and the gallery seek instead of scanning files', (t) => {
  const store = storeWithFiles(t, 1);
  const params = { day: 'x', taken_at: 'x', id: 1, limit: 1, since: 'x', sinceSec: 1 };
  for (const name of ['listDevices', 'stats', 'damagedCounts', 'mediaCount', 'fileBySha', 'offeredState', 'addedSince', 'nextToVerify',
    'shownFirst', 'shownAfter', 'shownOnDay']) {
    const stmt = store.q[name];
    const named = stmt.source.includes('@');
    const args = named ? [Object.fromEntries(Object.entries(params).filter(([k]) => stmt.source.includes(`@${k}`)))]
      : Array((stmt.source.match(/\?/g) || []).length).fill('x');
    const plan = store.db.prepare(`EXPLAIN QUERY PLAN ${stmt.source}`).all(...args).map((r) => r.detail).join(' | ');
    assert.doesNotMatch(plan, /SCAN (files|f)\b(?! USING INDEX files_shown)/, `${name}: ${plan}`);
  }
});
