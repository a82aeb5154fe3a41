'use strict';
// The totals the Hub reads on every pass (phones, stats, damaged copies, the
// phone's count, the gallery's day headings) are kept as files come and go;
// they must always equal a full recount of the files.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const crypto = require('node:crypto');
const { Store, iso } = require('../lib/store');
const { tmpDir } = require('./helpers');
const recount = require('./recount');

const DAY = 86400_000;

function answers(store, now) {
  const { days } = store.galleryPage({}, { maxTiles: 10_000, maxDays: 10_000 });
  return {
    all: { devices: store.devices(now), stats: store.stats(), damaged: store.damagedCounts(now), mediaCount: store.mediaCount() },
    days: Object.fromEntries(days.map((d) => [d.day, d.total])),
  };
}

function assertSameAsRecount(store, what) {
  const now = Date.now();
  const got = answers(store, now);
  assert.deepEqual(got.all, recount.all(store.db, now), what);
  assert.deepEqual(got.days, recount.dayCounts(store.db), `${what}: day headings`);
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
