// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// A phone's check of 10,000 hashes is looked up a short piece at a time, each
// piece its own transaction: the answer is the whole list's, in its order, and
// a service killed between pieces leaves marks that the next check completes.

const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const crypto = require('node:crypto');
const { spawn } = require('node:child_process');
const Database = require('better-sqlite3');
const { SERVER_DIR, startService, request, pair, waitFor } = require('./helpers');

const FILES = 8000;
const DAY = 86400_000;
const sha = (s) => crypto.createHash('sha256').update(s).digest('hex');

test('a check in pieces answers the whole list, and one killed between pieces is completed by the next', async (t) => {
  const svc = await startService({ env: { PELORIN_VERIFY_START_MS: '3600000', PELORIN_PREVIEW_START_MS: '3600000' } });
  const life = { proc: svc.proc, exited: svc.exited };
  t.after(async () => { life.proc.kill('SIGKILL'); await life.exited; svc.cleanup(); });
  const port = svc.main.port;
  const phone = await pair(port, svc.main.key, 'Phone');

  // The library's files, written beside the running service; their marks two days old.
  const db = new Database(svc.env.DB_PATH);
  t.after(() => db.close());
  db.pragma('busy_timeout = 5000');
  const insert = db.prepare(`INSERT INTO files (sha256, rel_path, size, media, device_id, original_name, taken_at, day, added_at, offered_at)
                             VALUES (?, ?, 10, 'photo', ?, ?, '2024-05-01T10:00:00.000Z', '2024-05-01', ?, ?)`);
  const old = new Date(Date.now() - 2 * DAY).toISOString();
  db.transaction(() => {
    for (let i = 0; i < FILES; i++) insert.run(sha(`f${i}`), `2024/05/F_${i}.JPG`, phone.device_id, `F_${i}.JPG`, old, old);
  })();
  db.prepare('UPDATE files SET damaged_at = ? WHERE sha256 = ?').run(old, sha('f5'));
  const fresh = () => db.prepare('SELECT count(*) FROM offers WHERE at > ?').pluck().get(Math.floor((Date.now() - DAY) / 1000));

  // 10,000 hashes: the files (some in capitals), the damaged one, hashes the library lacks, and two that are no hashes.
  const list = [];
  const expected = [];
  const offered = new Set();
  for (let i = 0; i < 10_000; i++) {
    if (i % 5 === 4) { list.push(sha(`new ${i}`)); expected.push(sha(`new ${i}`)); continue; }
    const h = sha(`f${i % FILES}`);
    offered.add(h);
    list.push(i % 7 === 0 ? h.toUpperCase() : h);
    if (i % FILES === 5) expected.push(h);
  }
  list.splice(100, 2, 'not a hash', 42); // (f100 and f101 come again later)
  const check = () => request(port, 'POST', '/phone/v1/check', { key: phone.device_key, json: { sha256: list }, timeout: 60_000 });

  const first = await check();
  assert.equal(first.status, 200);
  assert.deepEqual(first.data.need, expected);
  assert.equal(fresh(), offered.size, 'every file offered is marked');

  // Marks two days old again, and the service killed while a check is writing its pieces.
  let partial = 0;
  for (let attempt = 0; attempt < 5 && !partial; attempt++) {
    db.prepare('UPDATE offers SET at = ?').run(Math.floor(Date.parse(old) / 1000));
    check().catch(() => {});
    await waitFor(() => fresh() > 0, { interval: 1, what: 'a first piece written' });
    life.proc.kill('SIGKILL');
    await life.exited;
    partial = fresh() < offered.size ? fresh() : 0;
    life.proc = spawn(process.execPath, [path.join(SERVER_DIR, 'server.js')], { cwd: SERVER_DIR, env: svc.env, stdio: 'ignore' });
    life.exited = new Promise((r) => life.proc.on('exit', r));
    await waitFor(async () => (await request(port, 'GET', '/health', { timeout: 1000 })).data.library === 'ready', { what: 'service again' });
  }
  assert.ok(partial > 0, 'a kill came between pieces');
  const again = await check();
  assert.deepEqual(again.data.need, expected, 'the answer after the kill is the same');
  assert.equal(fresh(), offered.size, 'the marks completed');
});
