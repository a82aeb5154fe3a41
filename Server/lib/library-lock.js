// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// One library, one service: an exclusive lock on "service.lock" in the
// library's data folder, held while the library is open.
//
// The lock is a POSIX record lock taken through SQLite (a small database
// opened in exclusive locking mode, one exclusive write, never released until
// closed). The kernel owns such a lock: it is given up when the process ends in
// any way, kill -9 included, so there is no stale lock to judge by process ids,
// which another user's service could not even check. A second process that
// tries the lock gets SQLITE_BUSY at once.

const path = require('node:path');
const Database = require('better-sqlite3');

const LOCK_NAME = 'service.lock';

class LibraryLockHeld extends Error {
  constructor() {
    super('the library is open in another service');
    this.code = 'ELOCKED';
  }
}

class LibraryLock {
  /** Takes the lock of the data folder `dataDir`. Throws LibraryLockHeld when another process holds it. */
  constructor(dataDir) {
    this.file = path.join(dataDir, LOCK_NAME);
    const db = new Database(this.file, { timeout: 0 });
    try {
      db.pragma('journal_mode = MEMORY'); // no journal file beside the lock
      db.pragma('locking_mode = EXCLUSIVE');
      db.exec('CREATE TABLE IF NOT EXISTS holder (pid INTEGER, since TEXT)');
      db.transaction(() => {
        db.exec('DELETE FROM holder');
        db.prepare('INSERT INTO holder (pid, since) VALUES (?, ?)').run(process.pid, new Date().toISOString());
      }).exclusive();
    } catch (e) {
      db.close();
      if (String(e.code).startsWith('SQLITE_BUSY') || String(e.code).startsWith('SQLITE_LOCKED')) throw new LibraryLockHeld();
      throw e;
    }
    this.db = db;
  }

  release() {
    if (!this.db) return;
    try { this.db.close(); } catch { /* closing gives the lock up in any case */ }
    this.db = null;
  }
}

module.exports = { LibraryLock, LibraryLockHeld, LOCK_NAME };
