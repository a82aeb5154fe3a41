// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// The previews' tables. `preview_queue` holds the files still waiting for their
// previews (a trigger adds every new file), so that "how many remain" and "which
// is next" cost the same at any library size. `previews` records, per file, what
// was made: `done` (tile and view images, a poster for a video, and for a video
// the browser cannot play a playable copy when one could be made) or `failed`
// with the reason, so that a file that cannot be read is not tried again.

const TABLES = `
  CREATE TABLE IF NOT EXISTS preview_queue (file_id INTEGER PRIMARY KEY);
  CREATE TABLE IF NOT EXISTS previews (
    file_id INTEGER PRIMARY KEY,
    state TEXT NOT NULL,
    width INTEGER,
    height INTEGER,
    duration_ms INTEGER,
    playable TEXT,
    error TEXT,
    made_at TEXT NOT NULL
  );`;

function install(db) {
  db.exec(`${TABLES}
    CREATE TRIGGER IF NOT EXISTS preview_queue_add AFTER INSERT ON files
      BEGIN INSERT OR IGNORE INTO preview_queue (file_id) VALUES (new.id); END;
    CREATE TRIGGER IF NOT EXISTS preview_forget AFTER DELETE ON files
      BEGIN DELETE FROM preview_queue WHERE file_id = old.id; DELETE FROM previews WHERE file_id = old.id; END;`);
}

/** Empty stand-ins for a database too old to have them that cannot be written. */
function installTemporary(db) {
  db.exec(TABLES.replace(/CREATE TABLE IF NOT EXISTS/g, 'CREATE TEMP TABLE'));
}

module.exports = { install, installTemporary };
