// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// The road of one backup: pairing, upload, the run, and what the Hub then reads
// (phones, activity, stats, pairing devices, busy) agreeing with each other.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const crypto = require('node:crypto');
const { startService, request, uploadFile, pair, sim, libraryInfo, mediaFiles } = require('./helpers');
const hub = require('./hub-readers');

test('pairing, upload, run, activity and stats agree', async (t) => {
  const svc = await startService({ libraries: [{ name: 'Ana' }] });
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const ana = svc.libs[0];
  const get = (p) => request(ana.port, 'GET', p, { key: ana.key });
  const state = path.join(svc.root, 'phone.json');

  const before = Date.now();
  const first = await sim(['--payload', svc.payload(ana.key), '--state', state, '--name', "Ana's iPhone", '--tag', 'tag-ana',
    '--count', '4', '--videos', '1', '--days', '3', '--still-pending', '0']);
  assert.equal(first.code, 0, JSON.stringify(first.result));
  assert.equal(first.lines, 1);
  assert.equal(first.result.uploaded, 4);
  assert.equal(first.result.outcome, 'caught_up');

  const phones = hub.phones((await get('/gallery/devices')).text);
  assert.equal(phones.length, 1);
  const phone = phones[0];
  assert.equal(phone.id, first.result.device_id);
  assert.equal(phone.name, "Ana's iPhone");
  assert.equal(phone.reportedName, "Ana's iPhone");
  assert.equal(phone.hasCustomName, false);
  assert.equal(phone.mediaCount, 4);
  assert.equal(phone.phoneTag, 'tag-ana');
  assert.equal(phone.stillPending, 0);
  assert.ok(phone.pendingAt >= new Date(before - 1000));
  assert.ok(phone.lastBackupAt >= new Date(before - 1000));
  assert.ok(phone.lastSeenAt >= phone.createdAt);
  assert.equal(phone.backupOverdue, false);
  assert.equal(phone.movedAt, undefined);

  const runs = hub.activity((await get('/gallery/activity?days=30')).text);
  assert.equal(runs.length, 1);
  assert.equal(runs[0].kind, 'run');
  assert.equal(runs[0].phoneName, "Ana's iPhone");
  assert.equal(runs[0].added, 4);
  assert.equal(runs[0].photos, 3);
  assert.equal(runs[0].videos, 1);
  assert.equal(runs[0].outcome, 'caught_up');
  assert.equal(runs[0].addedToday, 4);
  assert.ok(runs[0].startedAt <= runs[0].endedAt);

  const stats = hub.stats((await get('/gallery/devices/stats')).text);
  assert.equal(stats.mediaCount, 4);
  assert.equal(stats.deviceCount, 1);
  const files = mediaFiles(ana.folder);
  assert.equal(files.length, 4);
  const bytes = files.reduce((n, f) => n + fs.statSync(path.join(ana.folder, f)).size, 0);
  assert.equal(stats.totalBytes, bytes);
  for (const f of files) assert.match(f, /^\d{4}\/\d{2}\/(IMG|VID)_/);

  const pairingList = hub.pairing((await get('/gallery/devices/pairing')).text);
  assert.deepEqual(pairingList.map((d) => [d.id, d.keyTag]), [[phone.id, first.result.key_tag]]);

  // The same phone again: the same files are skipped, a skipped run is reported.
  const again = await sim(['--payload', svc.payload(ana.key), '--state', state, '--name', "Ana's iPhone", '--count', '2', '--seed', 'same']);
  assert.equal(again.result.uploaded, 2);
  const dup = await sim(['--payload', svc.payload(ana.key), '--state', state, '--name', "Ana's iPhone", '--count', '2', '--seed', 'same']);
  assert.equal(dup.result.uploaded, 0);
  assert.equal(dup.result.duplicates, 2);
  const skipped = await sim(['--payload', svc.payload(ana.key), '--state', state, '--name', "Ana's iPhone", '--report', '--outcome', 'skipped', '--detail', 'not_on_wifi']);
  assert.equal(skipped.code, 0);
  const runs2 = hub.activity((await get('/gallery/activity?days=30')).text);
  assert.equal(runs2.length, 4);
  assert.equal(runs2[0].outcome, 'skipped');
  assert.equal(runs2[0].detail, 'not_on_wifi');
  assert.equal(runs2.filter((r) => r.added > 0).reduce((n, r) => n + r.added, 0), 6);
  assert.equal(hub.stats((await get('/gallery/devices/stats')).text).mediaCount, 6);
  assert.equal(hub.phones((await get('/gallery/devices')).text)[0].mediaCount, 6);
  assert.equal(mediaFiles(ana.folder).length, 6);

  // The pairing list still holds one device with the same key tag (no re-pairing happened).
  assert.equal(hub.pairing((await get('/gallery/devices/pairing')).text).length, 1);

  // library-info sees the same library (read-only, while the service runs).
  const info = await libraryInfo(ana.folder, true);
  assert.deepEqual(info.devices.map((d) => d.name), ["Ana's iPhone"]);
  assert.equal(info.photoCount, 6);
  assert.equal(info.readError, undefined);
  assert.ok(hub.date(info.lastBackupAt));
  assert.equal(hub.date(info.lastBackupAt).getTime(), hub.phones((await get('/gallery/devices')).text)[0].lastBackupAt.getTime());
});

test('busy while a run is open; rename, remove; a re-paired phone replaces its pairing', async (t) => {
  const svc = await startService({ libraries: [{ name: 'Ana' }] });
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const ana = svc.libs[0];
  const get = (p) => request(ana.port, 'GET', p, { key: ana.key });

  const p = await pair(svc.main.port, ana.key, 'Pixel', 'tag-1');
  const run = await request(svc.main.port, 'POST', '/phone/v1/runs', { key: p.device_key, json: { trigger: 'auto' } });
  assert.equal(run.status, 201);
  assert.equal(hub.busy(200, (await request(svc.main.port, 'GET', '/hub/busy')).text), true);
  const body = crypto.randomBytes(1000);
  const up = await uploadFile(svc.main.port, p.device_key, run.data.run_id, { name: 'IMG_1.JPG', body, takenAt: '2023-07-04T12:00:00+02:00' });
  assert.equal(up.status, 201);
  assert.equal(up.data.path, path.join('2023', '07', 'IMG_1.JPG'));
  // A different file with the same name gets a new name; nothing is overwritten.
  const up2 = await uploadFile(svc.main.port, p.device_key, run.data.run_id, { name: 'IMG_1.JPG', body: crypto.randomBytes(10), takenAt: '2023-07-04T13:00:00+02:00' });
  assert.equal(up2.data.path, path.join('2023', '07', 'IMG_1 (1).JPG'));
  assert.deepEqual(fs.readFileSync(path.join(ana.folder, '2023', '07', 'IMG_1.JPG')), body);
  const fin = await request(svc.main.port, 'POST', `/phone/v1/runs/${run.data.run_id}/finish`,
    { key: p.device_key, json: { outcome: 'limit_reached', detail: '', still_pending: 12, daily_limit: 2 } });
  assert.equal(fin.status, 200);
  assert.equal(hub.busy(200, (await request(svc.main.port, 'GET', '/hub/busy')).text), false);
  const [r] = hub.activity((await get('/gallery/activity?days=1')).text);
  assert.deepEqual([r.outcome, r.added, r.stillPending, r.dailyLimit, r.trigger], ['limit_reached', 2, 12, 2, 'auto']);
  const [ph] = hub.phones((await get('/gallery/devices')).text);
  assert.equal(ph.stillPending, 12);
  // Finishing twice is refused.
  assert.equal((await request(svc.main.port, 'POST', `/phone/v1/runs/${run.data.run_id}/finish`, { key: p.device_key, json: {} })).status, 409);

  // Rename: trimmed; an empty name clears the custom name.
  const ren = await request(ana.port, 'PATCH', `/gallery/devices/${encodeURIComponent(p.device_id)}`, { key: ana.key, json: { name: '  Ana phone  ' } });
  assert.equal(ren.status, 200);
  let [x] = hub.phones((await get('/gallery/devices')).text);
  assert.deepEqual([x.name, x.reportedName, x.hasCustomName], ['Ana phone', 'Pixel', true]);
  assert.equal((await request(ana.port, 'PATCH', `/gallery/devices/${p.device_id}`, { key: ana.key, json: { name: '' } })).status, 200);
  [x] = hub.phones((await get('/gallery/devices')).text);
  assert.deepEqual([x.name, x.hasCustomName], ['Pixel', false]);
  assert.equal((await request(ana.port, 'PATCH', '/gallery/devices/nope', { key: ana.key, json: { name: 'a' } })).status, 404);
  assert.equal((await request(ana.port, 'PATCH', `/gallery/devices/${p.device_id}`, { key: svc.main.key, json: { name: 'a' } })).status, 401);

  // Remove: gone from the list; the files and stats stay; it reappears when it backs up again.
  assert.equal((await request(ana.port, 'DELETE', `/gallery/devices/${p.device_id}`, { key: ana.key })).status, 200);
  assert.deepEqual(hub.phones((await get('/gallery/devices')).text), []);
  assert.equal(hub.stats((await get('/gallery/devices/stats')).text).mediaCount, 2);
  assert.equal((await request(ana.port, 'DELETE', `/gallery/devices/${p.device_id}`, { key: ana.key })).status, 404);
  assert.equal((await request(svc.main.port, 'GET', '/phone/v1/me', { key: p.device_key })).status, 200);
  assert.equal(hub.phones((await get('/gallery/devices')).text).length, 1);

  // Re-pairing the same phone (same phone tag) replaces its pairing: one record with a new key tag,
  // the old key refused, files and runs still the phone's.
  const [before] = hub.pairing((await get('/gallery/devices/pairing')).text);
  const p2 = await pair(svc.main.port, ana.key, 'Pixel', 'tag-1');
  assert.equal(p2.device_id, p.device_id);
  const pairingList = hub.pairing((await get('/gallery/devices/pairing')).text);
  assert.equal(pairingList.length, 1);
  assert.notEqual(pairingList[0].keyTag, before.keyTag);
  assert.equal(pairingList[0].keyTag, p2.key_tag);
  const phones = hub.phones((await get('/gallery/devices')).text);
  assert.deepEqual(phones.map((q) => [q.id, q.phoneTag, q.mediaCount]), [[p.device_id, 'tag-1', 2]]);
  assert.equal((await request(svc.main.port, 'GET', '/phone/v1/me', { key: p.device_key })).status, 401);
  assert.equal((await request(svc.main.port, 'GET', '/phone/v1/me', { key: p2.device_key })).status, 200);
  assert.deepEqual((await get('/gallery/activity?days=1')).data.map((a) => a.device_id), [p.device_id]);
  // Another phone pairs as a record of its own.
  const other = await pair(svc.main.port, ana.key, 'Other', 'tag-2');
  assert.notEqual(other.device_id, p.device_id);
  assert.equal(hub.pairing((await get('/gallery/devices/pairing')).text).length, 2);

  // A phone that moved to another computer says so.
  await request(svc.main.port, 'POST', '/phone/v1/moved', { key: p2.device_key, json: {} });
  const moved = hub.phones((await get('/gallery/devices')).text).find((q) => q.id === p.device_id);
  assert.ok(moved.movedAt instanceof Date);
});

test('a wrong key is refused and recorded as an "unauthorized" run for that phone', async (t) => {
  const svc = await startService({ libraries: [{ name: 'Ana' }, { name: 'Bea' }] });
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const [ana, bea] = svc.libs;
  const state = path.join(svc.root, 'phone.json');
  const ok = await sim(['--payload', svc.payload(ana.key), '--state', state, '--name', 'Ana phone', '--count', '1']);
  assert.equal(ok.code, 0);
  // The same phone presents a wrong device key.
  const refused = await sim(['--payload', svc.payload(ana.key), '--state', state, '--name', 'Ana phone', '--wrong-key']);
  assert.equal(refused.code, 0, JSON.stringify(refused.result));
  assert.equal(refused.result.status, 401);
  // A second refusal within a minute is not recorded again.
  await sim(['--payload', svc.payload(ana.key), '--state', state, '--name', 'Ana phone', '--wrong-key']);
  const runs = hub.activity((await request(ana.port, 'GET', '/gallery/activity?days=30', { key: ana.key })).text);
  const unauthorized = runs.filter((r) => r.detail === 'unauthorized');
  assert.equal(unauthorized.length, 1);
  assert.equal(unauthorized[0].kind, 'run');
  assert.equal(unauthorized[0].phoneName, 'Ana phone');
  assert.equal(unauthorized[0].outcome, 'interrupted');
  assert.equal(unauthorized[0].added, 0);
  // Bea's library saw nothing.
  assert.deepEqual(hub.activity((await request(bea.port, 'GET', '/gallery/activity', { key: bea.key })).text), []);

  // A phone with a known tag pairing with a wrong key: recorded in the library that knows the tag.
  const tagged = await sim(['--payload', svc.payload(bea.key), '--name', 'Bea phone', '--tag', 'bea-tag', '--count', '0']);
  assert.equal(tagged.code, 0, JSON.stringify(tagged.result));
  const wrongPair = await sim(['--payload', svc.payload(bea.key), '--name', 'Bea phone', '--tag', 'bea-tag', '--wrong-key']);
  assert.equal(wrongPair.result.status, 401);
  const beaRuns = hub.activity((await request(bea.port, 'GET', '/gallery/activity', { key: bea.key })).text);
  assert.ok(beaRuns.some((r) => r.detail === 'unauthorized' && r.phoneName === 'Bea phone'));
});

test('a full disk ends the run with detail "disk_full"', async (t) => {
  // A reserve larger than any disk makes every upload meet a "full" disk.
  const svc = await startService({ libraries: [{ name: 'Ana' }], env: { PELORIN_DISK_RESERVE_BYTES: String(2 ** 52) } });
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const ana = svc.libs[0];
  const r = await sim(['--payload', svc.payload(ana.key), '--name', 'Ana phone', '--count', '2']);
  assert.equal(r.code, 1);
  assert.equal(r.result.error, 'disk_full');
  assert.equal(r.result.detail, 'disk_full');
  const runs = hub.activity((await request(ana.port, 'GET', '/gallery/activity', { key: ana.key })).text);
  assert.equal(runs.length, 1);
  assert.deepEqual([runs[0].outcome, runs[0].detail, runs[0].added], ['interrupted', 'disk_full', 0]);
  assert.deepEqual(mediaFiles(ana.folder), []);
  assert.equal(hub.busy(200, (await request(svc.main.port, 'GET', '/hub/busy')).text), false);
});

test('library-info prints devices, last backup and photo count of a library the simulator filled', async (t) => {
  const svc = await startService({ libraries: [{ name: 'Ana' }] });
  t.after(() => svc.cleanup());
  const ana = svc.libs[0];
  await sim(['--payload', svc.payload(ana.key), '--name', 'Phone A', '--count', '3']);
  await sim(['--payload', svc.payload(ana.key), '--name', 'Phone B', '--count', '2']);
  await svc.stop();
  // The service is stopped: the database is read alone, read-only, and nothing is written.
  const before = fs.readdirSync(path.join(ana.folder, '.pelorin')).sort();
  const info = await libraryInfo(ana.folder, true);
  assert.deepEqual(info.devices.map((d) => d.name), ['Phone A', 'Phone B']);
  assert.equal(info.photoCount, 5);
  assert.ok(hub.date(info.lastBackupAt));
  assert.equal(info.readError, undefined);
  const quick = await libraryInfo(ana.folder, false);
  assert.equal(quick.photoCount, undefined);
  assert.equal(quick.devices.length, 2);
  assert.deepEqual(fs.readdirSync(path.join(ana.folder, '.pelorin')).sort(), before);
  const none = await libraryInfo(path.join(svc.root, 'nowhere'), true);
  assert.ok('readError' in none);
  assert.deepEqual(none.devices, []);
});
