// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// How many files each phone added in each quarter of an hour (UTC), kept by
// triggers in the same statement as each insert, removal or change of a file,
// so that a service killed at any moment leaves the counts and the rows
// together. Finishing a run reads the phone's "added today" from the quarters
// since the start of the local day (at most 96 rows), not from its files; a
// quarter hour is a whole part of every time zone's hour, so the local day
// starts on one, and the day's count is right the moment the clock's day
// changes. Quarters older than a few days are dropped as runs finish.

const TABLE = `
CREATE TABLE IF NOT EXISTS device_arrivals (
  device_id TEXT NOT NULL,
  quarter TEXT NOT NULL,
  files INTEGER NOT NULL,
  PRIMARY KEY (device_id, quarter)
) WITHOUT ROWID;`;

/** SQL of the quarter of the ISO time `at` ('2024-05-01T10:2' for 10:30-10:44 UTC). */
const quarterOf = (at) => `substr(${at}, 1, 14) || (CAST(substr(${at}, 15, 2) AS INTEGER) / 15)`;

/** The same in JavaScript, for an ISO time. */
function quarter(isoTime) {
  return isoTime.slice(0, 14) + Math.floor(Number(isoTime.slice(14, 16)) / 15);
}

const countIn = (row) => `
  INSERT INTO device_arrivals (device_id, quarter, files) VALUES (${row}.device_id, ${quarterOf(`${row}.added_at`)}, 1)
  ON CONFLICT (device_id, quarter) DO UPDATE SET files = files + 1;`;

// A quarter already dropped is left alone: it is older than any day a finish reads.
const countOut = (row) => `
  UPDATE device_arrivals SET files = files - 1 WHERE device_id = ${row}.device_id AND quarter = ${quarterOf(`${row}.added_at`)};`;

const TRIGGERS = `
CREATE TRIGGER IF NOT EXISTS files_arrival_insert AFTER INSERT ON files WHEN NEW.device_id IS NOT NULL
BEGIN ${countIn('NEW')} END;
CREATE TRIGGER IF NOT EXISTS files_arrival_delete AFTER DELETE ON files WHEN OLD.device_id IS NOT NULL
BEGIN ${countOut('OLD')} END;
CREATE TRIGGER IF NOT EXISTS files_arrival_update_out AFTER UPDATE OF device_id, added_at ON files WHEN OLD.device_id IS NOT NULL
BEGIN ${countOut('OLD')} END;
CREATE TRIGGER IF NOT EXISTS files_arrival_update_in AFTER UPDATE OF device_id, added_at ON files WHEN NEW.device_id IS NOT NULL
BEGIN ${countIn('NEW')} END;`;

// How far back the counts are kept: the start of the local day is at most 14 hours plus a day before
// now; two days leave room for a change of time zone.
const KEPT_MS = 2 * 86400_000;

/** Counts the files that arrived in the kept days (one read of every row, once, when a library is upgraded). */
const fill = (sinceIso) => `
INSERT INTO device_arrivals (device_id, quarter, files)
SELECT device_id, ${quarterOf('added_at')}, COUNT(*) FROM files
WHERE device_id IS NOT NULL AND added_at >= '${sinceIso}' GROUP BY 1, 2;`;

/** Creates the counts and their triggers and counts the recent files (inside the caller's transaction). */
function install(db, now = Date.now()) {
  db.exec(TABLE);
  db.exec('DELETE FROM device_arrivals;');
  db.exec(fill(new Date(now - KEPT_MS).toISOString()));
  db.exec(TRIGGERS);
}

/** For a database that cannot be written: the same counts in a temporary table, counted once. */
function installTemporary(db, now = Date.now()) {
  db.exec(TABLE.replace('CREATE TABLE IF NOT EXISTS', 'CREATE TEMP TABLE'));
  db.exec(fill(new Date(now - KEPT_MS).toISOString()));
}

module.exports = { install, installTemporary, quarter, KEPT_MS };
