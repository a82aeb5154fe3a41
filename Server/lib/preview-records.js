// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// Queries on the previews' tables (preview-tables.js) and the viewer's
// neighbours, over one library's open database.

const { iso } = require('./store');

class PreviewRecords {
  constructor(db) {
    const p = (sql) => db.prepare(sql);
    this.q = {
      remaining: p('SELECT count(*) AS n FROM preview_queue'),
      // Newest first: the files a household just backed up are the ones it looks at.
      next: p(`SELECT f.id, f.rel_path, f.media, f.missing_at FROM preview_queue q JOIN files f ON f.id = q.file_id
               ORDER BY q.file_id DESC LIMIT 1`),
      orphan: p('SELECT max(file_id) AS id FROM preview_queue'),
      dequeue: p('DELETE FROM preview_queue WHERE file_id = ?'),
      record: p(`INSERT INTO previews (file_id, state, width, height, duration_ms, playable, error, made_at)
                 VALUES (@file_id, @state, @width, @height, @duration_ms, @playable, @error, @made_at)
                 ON CONFLICT (file_id) DO UPDATE SET state = excluded.state, width = excluded.width, height = excluded.height,
                   duration_ms = excluded.duration_ms, playable = excluded.playable, error = excluded.error, made_at = excluded.made_at`),
      get: p('SELECT * FROM previews WHERE file_id = ?'),
      newer: p(`SELECT id FROM files WHERE missing_at IS NULL AND (day, taken_at, id) > (@day, @taken_at, @id)
                ORDER BY day, taken_at, id LIMIT 1`),
      older: p(`SELECT id FROM files WHERE missing_at IS NULL AND (day, taken_at, id) < (@day, @taken_at, @id)
                ORDER BY day DESC, taken_at DESC, id DESC LIMIT 1`),
    };
    this.finish = db.transaction((row) => {
      this.q.record.run(row);
      this.q.dequeue.run(row.file_id);
    });
  }

  remaining() { return this.q.remaining.get().n; }

  /** The next file waiting for its previews, or null. A queued id whose file is gone leaves the queue. */
  next() {
    for (;;) {
      const f = this.q.next.get();
      if (f) return f;
      const orphan = this.q.orphan.get().id;
      if (orphan == null) return null;
      this.q.dequeue.run(orphan);
    }
  }

  /** The file needs nothing more (removed by the user): it leaves the queue. */
  drop(fileId) { this.q.dequeue.run(fileId); }

  done(fileId, { width = null, height = null, durationMs = null, playable = null }) {
    this.finish({ file_id: fileId, state: 'done', width, height, duration_ms: durationMs, playable, error: null, made_at: iso() });
  }

  failed(fileId, error) {
    this.finish({ file_id: fileId, state: 'failed', width: null, height: null, duration_ms: null, playable: null,
      error: String(error).slice(0, 300), made_at: iso() });
  }

  /** What was made for a file, or null while it waits. */
  get(fileId) { return this.q.get.get(fileId) || null; }

  /** The files shown just before (newer) and after (older) `file` in the gallery, as ids or null. */
  neighbours(file) {
    const at = { day: file.day, taken_at: file.taken_at, id: file.id };
    const newer = this.q.newer.get(at);
    const older = this.q.older.get(at);
    return { newer: newer ? newer.id : null, older: older ? older.id : null };
  }
}

module.exports = { PreviewRecords };
