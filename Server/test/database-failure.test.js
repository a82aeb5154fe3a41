// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// A profile's database that fails under a request made on the main port closes
// that profile's library, not the main one.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const crypto = require('node:crypto');
const Database = require('better-sqlite3');
const { startService, request, pair, uploadFile } = require('./helpers');

/** Makes the database file unreadable under the service: another writer moves the log on, then the file is overwritten. */
function wreck(dbFile) {
  const db = new Database(dbFile);
  db.prepare("INSERT OR REPLACE INTO meta (key, value) VALUES ('touched', '1')").run();
  db.pragma('wal_checkpoint(TRUNCATE)');
  db.close();
  const size = fs.statSync(dbFile).size;
  const fd = fs.openSync(dbFile, 'r+');
  fs.writeSync(fd, crypto.randomBytes(size), 0, size, 0);
  fs.closeSync(fd);
}

test("a profile's failing database closes that profile's library only", async (t) => {
  const svc = await startService({ libraries: [{ name: 'Bea' }] });
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const bea = svc.libs[0];
  const port = svc.main.port;
  const mainPhone = await pair(port, svc.main.key, 'Main phone');
  const beaPhone = await pair(port, bea.key, 'Bea phone');

  wreck(path.join(bea.folder, '.pelorin', 'app.db'));
  const r = await request(port, 'POST', '/phone/v1/runs', { key: beaPhone.device_key, json: {} });
  assert.deepEqual([r.status, r.data.error], [500, 'server_error']);
  assert.equal((await request(bea.port, 'GET', '/health')).data.library, 'unavailable');
  assert.match(svc.output(), /\[Library p00000000\] closed: database error SQLITE_NOTADB/);
  // The main library goes on: its phone backs up through the same port.
  assert.equal((await request(port, 'GET', '/health')).data.library, 'ready');
  const run = await request(port, 'POST', '/phone/v1/runs', { key: mainPhone.device_key, json: {} });
  assert.equal(run.status, 201);
  assert.equal((await uploadFile(port, mainPhone.device_key, run.data.run_id, { name: 'A.JPG', body: crypto.randomBytes(100) })).status, 201);
});
