// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// Schema versions of a library database and the steps between them. A
// library made by an earlier version is upgraded in place when it is opened:
// all steps in one transaction, built from the rows already there, so an
// upgrade that fails (a read-only or full drive) leaves the file as it was.

const arrivals = require('./arrivals');
const counters = require('./counters');
const previewTables = require('./preview-tables');

// Version 1: the tables of store.js. Version 2: per-phone totals kept by
// triggers; the check's offered marks in a narrow table of their own (so that
// marking thousands of files rewrites few pages); indexes that keep every
// request's cost independent of the library's size. Version 3: previews (see
// preview-tables.js): the files still waiting for theirs, kept by a trigger,
// and what was made (or why nothing could be) for each file. Version 4: an
// index that holds everything the check reads of a file, so that looking up
// thousands of hashes reads the index alone and not one scattered row each.
// Version 5: values that earlier versions took from phones as they came, in the
// form the service now keeps (lib/phone-fields.js): a run's start outside
// 1970-9999 becomes its end, its counts whole numbers from 0 to 2^31 - 1, and a
// file's day that does not exist (2024-02-30) the day it stands for. Version 6:
// each phone's arrivals per quarter hour, kept by triggers (see arrivals.js), so
// that finishing a run reads the day's count without counting the day's files.
const COUNT_COLUMNS = ['failed', 'daily_limit', 'added_today', 'still_pending'];
const STEPS = {
  2(db) {
    counters.install(db);
    db.exec(`
      CREATE TABLE IF NOT EXISTS offers (file_id INTEGER PRIMARY KEY, at INTEGER NOT NULL);
      DROP INDEX IF EXISTS files_device;
      CREATE INDEX IF NOT EXISTS files_device_added ON files(device_id, added_at);
      DROP INDEX IF EXISTS files_verified;
      CREATE INDEX IF NOT EXISTS files_verify_queue ON files(verified_at) WHERE missing_at IS NULL;
      CREATE INDEX IF NOT EXISTS files_damaged ON files(damaged_at) WHERE damaged_at IS NOT NULL AND missing_at IS NULL;
      DROP INDEX IF EXISTS files_day;
      CREATE INDEX IF NOT EXISTS files_shown ON files(day, taken_at) WHERE missing_at IS NULL;`);
  },
  3(db) {
    previewTables.install(db);
    db.exec('INSERT OR IGNORE INTO preview_queue (file_id) SELECT id FROM files WHERE missing_at IS NULL');
  },
  4(db) {
    db.exec('CREATE INDEX IF NOT EXISTS files_check ON files(sha256, offered_at, damaged_at, missing_at)');
  },
  5(db) {
    db.exec(`UPDATE runs SET started_at = IFNULL(ended_at, last_activity_at)
             WHERE started_at NOT GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T*' OR started_at < '1970'`);
    for (const c of COUNT_COLUMNS) {
      db.exec(`UPDATE runs SET ${c} = MIN(MAX(CAST(${c} AS INTEGER), 0), 2147483647)
               WHERE ${c} IS NOT NULL AND (typeof(${c}) <> 'integer' OR ${c} NOT BETWEEN 0 AND 2147483647)`);
    }
    db.exec(`UPDATE devices SET still_pending = MIN(MAX(CAST(still_pending AS INTEGER), 0), 2147483647)
             WHERE still_pending IS NOT NULL AND (typeof(still_pending) <> 'integer' OR still_pending NOT BETWEEN 0 AND 2147483647)`);
    db.exec('UPDATE files SET day = date(day) WHERE date(day) <> day');
  },
  6(db) {
    arrivals.install(db);
  },
};

const LATEST = Math.max(...Object.keys(STEPS).map(Number));

function version(db) {
  const row = db.prepare("SELECT value FROM meta WHERE key = 'schema'").get();
  return row ? Number(row.value) || 1 : 1;
}

/**
 * For an older database that cannot be written: what the later versions add, as
 * temporary tables (counted once, or empty), so that the same queries read it.
 */
function standIns(db) {
  const from = version(db);
  if (from < 2) {
    counters.installTemporary(db);
    db.exec('CREATE TEMP TABLE offers (file_id INTEGER PRIMARY KEY, at INTEGER NOT NULL);');
  }
  if (from < 3) previewTables.installTemporary(db);
  if (from < 6) arrivals.installTemporary(db);
}

/** Brings the database (with the version-1 tables) to LATEST. Throws, changing nothing, when it cannot. */
function upgrade(db) {
  const from = version(db);
  if (from >= LATEST) return from;
  db.transaction(() => {
    for (let v = from + 1; v <= LATEST; v++) STEPS[v](db);
    db.prepare("INSERT INTO meta (key, value) VALUES ('schema', ?) ON CONFLICT (key) DO UPDATE SET value = excluded.value")
      .run(String(LATEST));
  })();
  return from;
}

module.exports = { upgrade, version, standIns, LATEST };
