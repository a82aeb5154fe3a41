// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// A drive that fills up: during an upload's write, and under the database.
// The library sits on a small tmpfs of its own (needs root to mount; skipped otherwise).

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const http = require('node:http');
const crypto = require('node:crypto');
const { execFileSync } = require('node:child_process');
const { startService, request, pair, waitFor, tmpDir, uploadFile } = require('./helpers');

const DRIVE_MB = 48;

function smallDrive(t) {
  const dir = tmpDir('pelorin-drive-');
  try {
    execFileSync('mount', ['-t', 'tmpfs', '-o', `size=${DRIVE_MB}m`, 'tmpfs', dir], { stdio: 'pipe' });
  } catch (e) {
    fs.rmSync(dir, { recursive: true, force: true });
    t.skip(`cannot mount a small drive here (needs root): ${e.message.split('\n')[0]}`);
    return null;
  }
  t.after(() => {
    try { execFileSync('umount', [dir], { stdio: 'pipe' }); } catch { /* busy: lazy */ execFileSync('umount', ['-l', dir]); }
    fs.rmSync(dir, { recursive: true, force: true });
  });
  return dir;
}

/** Fills the drive of `dir` with a file, to the last byte. */
function fill(dir, name = 'filler.bin') {
  const fd = fs.openSync(path.join(dir, name), 'a');
  const chunk = Buffer.alloc(1 << 20, 1);
  try {
    for (;;) fs.writeSync(fd, chunk);
  } catch (e) {
    if (e.code !== 'ENOSPC') throw e;
    for (let n = 4096; n >= 1; n = Math.floor(n / 2)) {
      try { for (;;) fs.writeSync(fd, chunk, 0, n); } catch (e2) { if (e2.code !== 'ENOSPC') throw e2; }
    }
  } finally {
    fs.closeSync(fd);
  }
}

test('a drive that fills during a write ends the run, recorded, every time', async (t) => {
  const folder = smallDrive(t);
  if (!folder) return;
  const svc = await startService({ libraries: [{ name: 'Ana', folder }], env: { PELORIN_DISK_RESERVE_BYTES: '0' } });
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const ana = svc.libs[0];
  const port = svc.main.port;
  const p = await pair(port, ana.key, 'Phone');
  const parts = path.join(folder, '.pelorin', '.parts');
  for (let round = 0; round < 4; round++) {
    const run = (await request(port, 'POST', '/phone/v1/runs', { key: p.device_key, json: {} })).data.run_id;
    const body = crypto.randomBytes(12 * 1024 * 1024);
    const q = new URLSearchParams({ name: `V${round}.MOV`, sha256: crypto.createHash('sha256').update(body).digest('hex') });
    const answer = new Promise((resolve, reject) => {
      const req = http.request({
        host: '127.0.0.1', port, method: 'PUT', path: `/phone/v1/runs/${run}/files?${q}`, agent: false,
        headers: { Authorization: `Bearer ${p.device_key}`, 'Content-Length': body.length },
      }, (res) => { let s = ''; res.on('data', (c) => { s += c; }); res.on('end', () => resolve({ status: res.statusCode, data: JSON.parse(s) })); });
      req.on('error', (e) => resolve({ error: e.code }));
      req.write(body.subarray(0, 4 * 1024 * 1024));
      // Another program fills the drive while the phone sends.
      waitFor(() => fs.readdirSync(parts).some((f) => fs.statSync(path.join(parts, f)).size >= 4 * 1024 * 1024), { what: 'part file' })
        .then(() => { fill(folder); req.end(body.subarray(4 * 1024 * 1024)); }, reject);
    });
    const r = await answer;
    assert.deepEqual([r.status, r.data && r.data.error, r.data && r.data.detail], [507, 'disk_full', 'disk_full'],
      `round ${round}: ${r.error || ''}`);
    const ended = (await request(ana.port, 'GET', '/gallery/activity?days=1', { key: ana.key })).data.find((x) => x.id === run);
    assert.deepEqual(ended && [ended.outcome, ended.detail], ['interrupted', 'disk_full'], `round ${round}: run recorded as ended`);
    const later = await uploadFile(port, p.device_key, run, { name: 'LATER.JPG', body: crypto.randomBytes(10) });
    assert.equal(later.status, 409, `round ${round}: the ended run takes no more files`);
    assert.deepEqual(fs.readdirSync(parts), []);
    assert.equal((await request(port, 'GET', '/hub/busy')).data.backing_up, false);
    fs.unlinkSync(path.join(folder, 'filler.bin'));
  }
});

test('a full drive under the database answers 507 disk_full, and the library stays open', async (t) => {
  const folder = smallDrive(t);
  if (!folder) return;
  const svc = await startService({ libraries: [{ name: 'Ana', folder }], env: { PELORIN_DISK_RESERVE_BYTES: '0' } });
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const ana = svc.libs[0];
  const port = svc.main.port;
  const p = await pair(port, ana.key, 'Phone');
  fill(folder);
  let r;
  // The first few writes may still find room in pages SQLite has already allocated.
  for (let i = 0; i < 200 && (!r || r.status !== 507); i++) {
    r = await request(port, 'POST', '/phone/v1/report', { key: p.device_key, json: { outcome: 'skipped', detail: 'x'.repeat(60) } });
    assert.ok([201, 507].includes(r.status), `${r.status} ${r.text}`);
  }
  assert.deepEqual([r.status, r.data.error], [507, 'disk_full']);
  assert.equal((await request(ana.port, 'GET', '/health')).data.library, 'ready');
  fs.unlinkSync(path.join(folder, 'filler.bin'));
  assert.equal((await request(port, 'POST', '/phone/v1/report', { key: p.device_key, json: { outcome: 'skipped' } })).status, 201);
});

test('a run whose end cannot be written yet takes no more files and is recorded once there is room', async (t) => {
  const folder = smallDrive(t);
  if (!folder) return;
  const svc = await startService({
    libraries: [{ name: 'Ana', folder }], env: { PELORIN_DISK_RESERVE_BYTES: '0', PELORIN_RUN_IDLE_MS: '1000' },
  });
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const ana = svc.libs[0];
  const port = svc.main.port;
  const p = await pair(port, ana.key, 'Phone');
  const run = (await request(port, 'POST', '/phone/v1/runs', { key: p.device_key, json: {} })).data.run_id;
  fill(folder);
  // Use up what room the database still has, until one of its writes fails.
  for (let i = 0; i < 500; i++) {
    const r = await request(port, 'POST', '/phone/v1/report', { key: p.device_key, json: { outcome: 'skipped', detail: 'x'.repeat(60) } });
    if (r.status === 507) break;
  }
  const up = await uploadFile(port, p.device_key, run, { name: 'A.JPG', body: crypto.randomBytes(100_000) });
  assert.deepEqual([up.status, up.data], [507, { error: 'disk_full' }], 'no "ended" claimed when it was not recorded');
  assert.match(svc.output(), new RegExp(`run ${run} could not be recorded as ended: SQLITE_FULL`));
  assert.equal((await uploadFile(port, p.device_key, run, { name: 'B.JPG', body: crypto.randomBytes(10) })).status, 409);
  assert.equal((await request(port, 'GET', '/hub/busy')).data.backing_up, false);

  fs.unlinkSync(path.join(folder, 'filler.bin'));
  await waitFor(async () => {
    const ended = (await request(ana.port, 'GET', '/gallery/activity?days=1', { key: ana.key })).data.find((x) => x.id === run);
    return ended && ended.detail === 'disk_full';
  }, { what: 'the end recorded late', timeout: 5000 });
});

test('health follows the drive: low while it is nearly full, not once room returns', async (t) => {
  const folder = smallDrive(t);
  if (!folder) return;
  const svc = await startService({ libraries: [{ name: 'Ana', folder }], env: { PELORIN_STORAGE_MS: '100' } });
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const ana = svc.libs[0];
  const storage = async () => (await request(ana.port, 'GET', '/health')).data.storage;
  // A 48 MB drive is below the 2 GiB of "full" from the start; nearly empty, it is not low.
  assert.deepEqual(await storage(), { full: true, low: false });
  fill(folder);
  await waitFor(async () => (await storage()).low, { what: 'low' });
  fs.rmSync(path.join(folder, 'filler.bin'));
  await waitFor(async () => !(await storage()).low, { what: 'low no more' });
  assert.deepEqual(await storage(), { full: true, low: false });
});
