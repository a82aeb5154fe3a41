// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// A service killed outright (kill -9) in the middle of parallel uploads, again
// and again: once the library is open again, every file in its folder has its
// record, and every file a phone was told was stored is there, whole, and
// counted among the phone's arrivals.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const crypto = require('node:crypto');
const http = require('node:http');
const { spawn } = require('node:child_process');
const Database = require('better-sqlite3');
const { SERVER_DIR, startService, request, pair, uploadFile, waitFor, mediaFiles } = require('./helpers');

const KILLS = Number(process.env.SOAK_KILLS) || 20; // more for a longer soak
const STREAMS = 4;

/** The service started again on the same folders and ports; resolves once it answers. */
async function startAgain(svc) {
  const proc = spawn(process.execPath, [path.join(SERVER_DIR, 'server.js')], { cwd: SERVER_DIR, env: svc.env, stdio: 'ignore' });
  const exited = new Promise((r) => proc.on('exit', r));
  await waitFor(async () => (await request(svc.main.port, 'GET', '/health', { timeout: 1000 })).data.library === 'ready',
    { what: 'service started again' });
  return { proc, exited };
}

/** A service with a paired phone and its open run; `life` holds the service process running now (kill and start it again). */
async function serviceWithRun(t, env = {}) {
  const svc = await startService({ env: { PELORIN_RUN_IDLE_MS: '600000', ...env } });
  const life = { proc: svc.proc, exited: svc.exited };
  t.after(async () => { life.proc.kill('SIGKILL'); await life.exited; svc.cleanup(); });
  const phone = await pair(svc.main.port, svc.main.key, 'Phone');
  const run = (await request(svc.main.port, 'POST', '/phone/v1/runs', { key: phone.device_key, json: {} })).data.run_id;
  return { svc, port: svc.main.port, phone, run, life };
}

test('kill -9 during parallel uploads leaves no file without its record and loses nothing acknowledged', async (t) => {
  const { svc, port, phone, run, life } = await serviceWithRun(t);

  // The phone's camera roll: small files, so that many of them are being placed when a kill comes.
  let made = 0;
  const newPhoto = () => {
    made += 1;
    return { name: `IMG_${String(made).padStart(4, '0')}.JPG`, body: crypto.randomBytes(2048 + crypto.randomInt(30_000)) };
  };
  const waiting = []; // sent but never answered: the phone sends them again
  const stored = new Map(); // sha256 -> acknowledged path
  let killed = false;
  const stream = async () => {
    while (!killed) {
      const photo = waiting.shift() || newPhoto();
      const sha = crypto.createHash('sha256').update(photo.body).digest('hex');
      let r = null;
      try { r = await uploadFile(port, phone.device_key, run, { ...photo, expect: false }); } catch { /* killed */ }
      if (r && r.status === 201) stored.set(sha, r.data.path);
      else if (!(r && r.status === 200 && r.data.status === 'duplicate')) waiting.push(photo);
    }
  };

  for (let k = 0; k < KILLS; k++) {
    killed = false;
    const streams = Array.from({ length: STREAMS }, stream);
    // The kill comes once the uploads are in full flow.
    const before = stored.size;
    await waitFor(() => stored.size > before, { interval: 5, what: 'an upload stored' });
    await new Promise((r) => setTimeout(r, crypto.randomInt(100)));
    killed = true;
    life.proc.kill('SIGKILL');
    await life.exited;
    await Promise.all(streams);
    Object.assign(life, await startAgain(svc));
  }
  life.proc.kill('SIGTERM');
  await life.exited;

  const db = new Database(svc.env.DB_PATH, { readonly: true });
  const rows = db.prepare('SELECT rel_path, sha256 FROM files').all();
  // The phone's count of today's arrivals moved with every row it counts, whenever the kills came.
  assert.equal(db.prepare('SELECT SUM(files) FROM device_arrivals WHERE device_id = ?').pluck().get(phone.device_id), rows.length,
    'arrivals counted');
  db.close();
  const recorded = new Map(rows.map((f) => [f.rel_path, f.sha256]));
  const onDisk = mediaFiles(svc.main.folder);
  assert.deepEqual(onDisk.filter((f) => !recorded.has(f)), [], 'files without a record');
  assert.deepEqual([...recorded.keys()].filter((f) => !onDisk.includes(f)), [], 'records without a file');
  for (const [sha, rel] of stored) {
    assert.equal(recorded.get(rel), sha, `${rel} recorded`);
    assert.equal(crypto.createHash('sha256').update(fs.readFileSync(path.join(svc.main.folder, rel))).digest('hex'), sha, `${rel} whole`);
  }
  assert.equal(new Set(rows.map((f) => f.sha256)).size, rows.length, 'each photo stored once');
});

// The parts folder beside the library (the file is linked into place) and on another drive (copied, then renamed).
const otherDrive = fs.existsSync('/dev/shm') && fs.statSync('/dev/shm').dev !== fs.statSync(os.tmpdir()).dev ? '/dev/shm' : null;
for (const [where, drive, skip] of [['beside the library', null, false], ['on another drive', otherDrive, !otherDrive && 'no second drive here']]) {
  test(`a file placed in the folder whose record was never written is taken in when the library opens again (parts ${where})`,
    { skip }, (t) => placedWithoutRecord(t, drive));
}

async function placedWithoutRecord(t, drive) {
  const parts = drive ? fs.mkdtempSync(path.join(drive, 'pelorin-parts-')) : null;
  if (parts) t.after(() => fs.rmSync(parts, { recursive: true, force: true }));
  const { svc, port, phone, run, life } = await serviceWithRun(t, parts ? { PARTS_DIR: parts } : {});
  const photo = { name: 'IMG_0001.JPG', body: crypto.randomBytes(100_000), takenAt: '2024-05-01T10:00:00Z' };

  // Once the upload is under way, another program takes the database's write lock: the service waits on it with
  // the file already in its folder.
  const blocker = new Database(svc.env.DB_PATH);
  const q = new URLSearchParams({ name: photo.name, sha256: crypto.createHash('sha256').update(photo.body).digest('hex'), taken_at: photo.takenAt });
  const req = http.request({
    host: '127.0.0.1', port, method: 'PUT', path: `/phone/v1/runs/${run}/files?${q}`, agent: false,
    headers: { Authorization: `Bearer ${phone.device_key}`, 'Content-Length': photo.body.length, Expect: '100-continue' },
  });
  req.on('error', () => {});
  req.on('continue', () => { blocker.prepare('BEGIN IMMEDIATE').run(); req.end(photo.body); });
  await waitFor(() => mediaFiles(svc.main.folder).length === 1, { what: 'the file in the folder' });
  life.proc.kill('SIGKILL');
  await life.exited;
  blocker.prepare('ROLLBACK').run();
  blocker.close();

  Object.assign(life, await startAgain(svc));
  assert.deepEqual(mediaFiles(svc.main.folder), ['2024/05/IMG_0001.JPG']);
  const again = await uploadFile(port, phone.device_key, run, photo);
  assert.deepEqual([again.status, again.data.status], [200, 'duplicate'], 'the phone sends it again');
  assert.deepEqual(mediaFiles(svc.main.folder), ['2024/05/IMG_0001.JPG']);
  const devices = (await request(port, 'GET', '/gallery/devices', { key: svc.main.key })).data;
  assert.deepEqual(devices.map((d) => [d.photos, d.total_bytes]), [[1, 100_000]]);
  assert.deepEqual(fs.readdirSync(svc.env.PARTS_DIR), []);
  assert.deepEqual(fs.readdirSync(path.join(svc.main.folder, '2024', '05')), ['IMG_0001.JPG'], 'no copy left beside it');
}
