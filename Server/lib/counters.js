// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// Totals of the files a library holds (not missing): per phone the count,
// photos, videos, bytes and the first time one of them arrived; per day (the
// gallery's headings) the count. The Hub asks for them on every pass, so they
// are kept up to date by triggers, in the same
// statement (and so the same transaction) as each insert, removal or change of
// a file, and read in time that does not grow with the library.
//
// Files without a phone are counted under the key '' (SQLite's primary keys
// may hold NULL, and NULLs never conflict).

const TABLE = `
CREATE TABLE IF NOT EXISTS device_counts (
  device_key TEXT PRIMARY KEY,
  files INTEGER NOT NULL,
  photos INTEGER NOT NULL,
  videos INTEGER NOT NULL,
  bytes INTEGER NOT NULL,
  first_added_at TEXT
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS day_counts (day TEXT PRIMARY KEY, files INTEGER NOT NULL) WITHOUT ROWID;`;

/** SQL that counts the file `row` (NEW or OLD) in, or takes it out of, its phone's totals. */
const countIn = (row) => `
  INSERT INTO device_counts (device_key, files, photos, videos, bytes, first_added_at)
  VALUES (IFNULL(${row}.device_id, ''), 1, ${row}.media = 'photo', ${row}.media = 'video', ${row}.size, ${row}.added_at)
  ON CONFLICT (device_key) DO UPDATE SET files = files + 1, photos = photos + excluded.photos,
    videos = videos + excluded.videos, bytes = bytes + excluded.bytes,
    first_added_at = CASE WHEN first_added_at <= excluded.first_added_at THEN first_added_at ELSE excluded.first_added_at END;
  INSERT INTO day_counts (day, files) VALUES (${row}.day, 1) ON CONFLICT (day) DO UPDATE SET files = files + 1;`;

// The first arrival is looked up again (an index seek) only when the file taken out may have been it.
const countOut = (row) => `
  UPDATE device_counts SET files = files - 1, photos = photos - (${row}.media = 'photo'),
    videos = videos - (${row}.media = 'video'), bytes = bytes - ${row}.size,
    first_added_at = CASE WHEN first_added_at < ${row}.added_at THEN first_added_at
      ELSE (SELECT added_at FROM files WHERE device_id IS ${row}.device_id AND missing_at IS NULL ORDER BY added_at LIMIT 1) END
  WHERE device_key = IFNULL(${row}.device_id, '');
  UPDATE day_counts SET files = files - 1 WHERE day = ${row}.day;`;

const COUNTED_COLUMNS = 'missing_at, device_id, media, size, added_at, day';

const TRIGGERS = `
CREATE TRIGGER IF NOT EXISTS files_count_insert AFTER INSERT ON files WHEN NEW.missing_at IS NULL
BEGIN ${countIn('NEW')} END;
CREATE TRIGGER IF NOT EXISTS files_count_delete AFTER DELETE ON files WHEN OLD.missing_at IS NULL
BEGIN ${countOut('OLD')} END;
CREATE TRIGGER IF NOT EXISTS files_count_update_out AFTER UPDATE OF ${COUNTED_COLUMNS} ON files WHEN OLD.missing_at IS NULL
BEGIN ${countOut('OLD')} END;
CREATE TRIGGER IF NOT EXISTS files_count_update_in AFTER UPDATE OF ${COUNTED_COLUMNS} ON files WHEN NEW.missing_at IS NULL
BEGIN ${countIn('NEW')} END;`;

const FILL = `
INSERT INTO device_counts (device_key, files, photos, videos, bytes, first_added_at)
SELECT IFNULL(device_id, ''), COUNT(*), SUM(media = 'photo'), SUM(media = 'video'), SUM(size), MIN(added_at)
FROM files WHERE missing_at IS NULL GROUP BY IFNULL(device_id, '');
INSERT INTO day_counts (day, files) SELECT day, COUNT(*) FROM files WHERE missing_at IS NULL GROUP BY day;`;

/** Creates the totals and their triggers and counts the files already there (inside the caller's transaction). */
function install(db) {
  db.exec(TABLE);
  db.exec('DELETE FROM device_counts; DELETE FROM day_counts;');
  db.exec(FILL);
  db.exec(TRIGGERS);
}

/**
 * For a database that cannot be written (and so was not upgraded): the same
 * totals in a temporary table, counted once. Nothing can change the files
 * while the connection is read-only, so they stay right.
 */
function installTemporary(db) {
  db.exec(TABLE.replaceAll('CREATE TABLE IF NOT EXISTS', 'CREATE TEMP TABLE'));
  db.exec(FILL);
}

module.exports = { install, installTemporary };
