// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// One library's records in SQLite (better-sqlite3): paired phones, backup
// runs and the files they brought. Dates are stored and answered as ISO 8601
// UTC texts with milliseconds ("2024-05-01T10:20:30.123Z"), a form the Hub's
// date reader takes.

const Database = require('better-sqlite3');
const arrivals = require('./arrivals');
const migrate = require('./migrate');

const OVERDUE_MS = 7 * 24 * 3600 * 1000; // backup_overdue: no backup for 7 days
const OFFERED_WINDOW_MS = 30 * 24 * 3600 * 1000; // a phone "still has" a file it offered in 30 days
const OFFERED_FRESH_MS = 24 * 3600 * 1000; // an offered mark younger than this is not written again
const CLOCK_EVERY = 8; // a time-bounded check looks at the clock after this many hashes
// Errors that say the database cannot be written: it is then opened read-only, as it is.
const CANNOT_WRITE = /^SQLITE_(READONLY|FULL|IOERR|PERM|CANTOPEN)/;

const SCHEMA = `
CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT);
CREATE TABLE IF NOT EXISTS devices (
  id TEXT PRIMARY KEY,
  reported_name TEXT NOT NULL,
  custom_name TEXT,
  phone_tag TEXT,
  model TEXT,
  key_hash TEXT NOT NULL,
  key_tag TEXT NOT NULL,
  created_at TEXT NOT NULL,
  last_seen_at TEXT,
  last_backup_at TEXT,
  still_pending INTEGER,
  pending_at TEXT,
  moved_at TEXT,
  removed_at TEXT
);
CREATE INDEX IF NOT EXISTS devices_tag ON devices(phone_tag);
CREATE TABLE IF NOT EXISTS runs (
  id TEXT PRIMARY KEY,
  device_id TEXT,
  device_name TEXT NOT NULL,
  kind TEXT NOT NULL DEFAULT 'run',
  trigger TEXT NOT NULL DEFAULT '',
  started_at TEXT NOT NULL,
  ended_at TEXT,
  last_activity_at TEXT NOT NULL,
  added INTEGER NOT NULL DEFAULT 0,
  added_videos INTEGER NOT NULL DEFAULT 0,
  added_bytes INTEGER NOT NULL DEFAULT 0,
  duplicates INTEGER NOT NULL DEFAULT 0,
  repaired INTEGER NOT NULL DEFAULT 0,
  failed INTEGER NOT NULL DEFAULT 0,
  daily_limit INTEGER NOT NULL DEFAULT 0,
  added_today INTEGER,
  still_pending INTEGER NOT NULL DEFAULT 0,
  outcome TEXT NOT NULL DEFAULT '',
  detail TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS runs_ended ON runs(ended_at);
CREATE INDEX IF NOT EXISTS runs_open ON runs(ended_at) WHERE ended_at IS NULL;
CREATE TABLE IF NOT EXISTS files (
  id INTEGER PRIMARY KEY,
  sha256 TEXT NOT NULL UNIQUE,
  rel_path TEXT NOT NULL UNIQUE,
  size INTEGER NOT NULL,
  media TEXT NOT NULL,
  device_id TEXT,
  run_id TEXT,
  original_name TEXT NOT NULL,
  taken_at TEXT NOT NULL,
  day TEXT NOT NULL,
  added_at TEXT NOT NULL,
  verified_at TEXT,
  damaged_at TEXT,
  missing_at TEXT,
  offered_at TEXT
);
`;
// The files' indexes, and the per-phone totals, come from the steps in migrate.js.

const iso = (ms = Date.now()) => new Date(ms).toISOString();

function openDatabase(file, { readonly = false } = {}) {
  const db = new Database(file, readonly ? { readonly: true, fileMustExist: true } : {});
  db.pragma('busy_timeout = 5000');
  // Statement journals (the counters' triggers need them) in memory, not in a temporary file per statement.
  db.pragma('temp_store = MEMORY');
  if (!readonly) {
    db.pragma('journal_mode = WAL');
    db.pragma('synchronous = NORMAL');
  }
  return db;
}

class Store {
  /**
   * Opens (and creates or upgrades) the database at `file`. A database that
   * cannot be written is opened read-only as it is, with `readOnlyReason` set;
   * throws when it cannot be read either.
   */
  constructor(file) {
    this.dbFile = file;
    this.readOnlyReason = null;
    try {
      this.db = openDatabase(file);
      this.db.transaction(() => {
        this.db.exec(SCHEMA);
        migrate.upgrade(this.db);
      })();
    } catch (e) {
      if (!CANNOT_WRITE.test(String(e.code))) { this.closeQuietly(); throw e; }
      this.closeQuietly();
      this.db = openDatabase(file, { readonly: true });
      this.readOnlyReason = `cannot write the database (${e.code})`;
      if (migrate.version(this.db) < migrate.LATEST) migrate.standIns(this.db);
    }
    this.q = this.prepare();
  }

  /** Whether the database has the index `name` (an older one opened read-only may not). */
  hasIndex(name) {
    return !!this.db.prepare("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?").get(name);
  }

  /**
   * A text that changes whenever the database may have changed: rows written by
   * this connection, or anything another one committed. Same text, same answers.
   */
  changeKey() {
    this.changeKeyQuery = this.changeKeyQuery ||
      this.db.prepare("SELECT total_changes() || '.' || data_version FROM pragma_data_version").pluck();
    return this.changeKeyQuery.get();
  }

  closeQuietly() {
    try { if (this.db) this.db.close(); } catch { /* not open */ }
    this.db = null;
  }

  prepare() {
    const p = (sql) => this.db.prepare(sql);
    return {
      deviceById: p('SELECT * FROM devices WHERE id = ?'),
      allDeviceKeys: p('SELECT id, key_hash FROM devices'),
      insertDevice: p(`INSERT INTO devices (id, reported_name, phone_tag, model, key_hash, key_tag, created_at, last_seen_at)
                       VALUES (@id, @reported_name, @phone_tag, @model, @key_hash, @key_tag, @created_at, @created_at)`),
      seen: p('UPDATE devices SET last_seen_at = ?, removed_at = NULL WHERE id = ?'),
      reportedName: p('UPDATE devices SET reported_name = ? WHERE id = ?'),
      rename: p('UPDATE devices SET custom_name = ? WHERE id = ? AND removed_at IS NULL'),
      remove: p('UPDATE devices SET removed_at = ? WHERE id = ? AND removed_at IS NULL'),
      moved: p('UPDATE devices SET moved_at = ? WHERE id = ?'),
      pending: p('UPDATE devices SET still_pending = ?, pending_at = ? WHERE id = ?'),
      backedUp: p('UPDATE devices SET last_backup_at = ? WHERE id = ?'),
      deviceByTag: p(`SELECT * FROM devices WHERE phone_tag = ? ORDER BY created_at DESC LIMIT 1`),
      listDevices: p(`SELECT d.*, IFNULL(c.photos, 0) AS photos, IFNULL(c.videos, 0) AS videos, IFNULL(c.bytes, 0) AS bytes
                      FROM devices d LEFT JOIN device_counts c ON c.device_key = d.id
                      WHERE d.removed_at IS NULL ORDER BY d.created_at, d.id`),
      pairingDevices: p('SELECT id, reported_name, custom_name, key_tag, created_at FROM devices ORDER BY created_at, id'),
      stats: p(`SELECT NULLIF(c.device_key, '') AS device_id, COALESCE(d.custom_name, d.reported_name, 'Phone') AS name,
                       c.photos, c.videos, c.bytes
                FROM device_counts c LEFT JOIN devices d ON d.id = c.device_key
                WHERE c.files > 0 ORDER BY c.first_added_at, c.device_key`),
      insertRun: p(`INSERT INTO runs (id, device_id, device_name, kind, trigger, started_at, ended_at, last_activity_at,
                       added, added_videos, failed, daily_limit, added_today, still_pending, outcome, detail)
                    VALUES (@id, @device_id, @device_name, 'run', @trigger, @started_at, @ended_at, @last_activity_at,
                       @added, @added_videos, @failed, @daily_limit, @added_today, @still_pending, @outcome, @detail)`),
      runById: p('SELECT * FROM runs WHERE id = ?'),
      openRuns: p('SELECT id, device_id, last_activity_at FROM runs WHERE ended_at IS NULL'),
      touchRun: p('UPDATE runs SET last_activity_at = ? WHERE id = ?'),
      runAdded: p(`UPDATE runs SET added = added + 1, added_videos = added_videos + @video, added_bytes = added_bytes + @size,
                     last_activity_at = @now WHERE id = @id`),
      runDuplicate: p('UPDATE runs SET duplicates = duplicates + 1, last_activity_at = ? WHERE id = ?'),
      runRepaired: p('UPDATE runs SET repaired = repaired + 1, last_activity_at = ? WHERE id = ?'),
      closeRun: p(`UPDATE runs SET ended_at = @ended_at, last_activity_at = @ended_at, outcome = @outcome, detail = @detail,
                     failed = @failed, daily_limit = @daily_limit, added_today = @added_today, still_pending = @still_pending
                   WHERE id = @id AND ended_at IS NULL`),
      activity: p(`SELECT * FROM runs WHERE ended_at IS NOT NULL AND ended_at >= ? ORDER BY ended_at DESC LIMIT 1000`),
      addedSince: p('SELECT IFNULL(SUM(files), 0) AS n FROM device_arrivals WHERE device_id = ? AND quarter >= ?'),
      dropArrivals: p('DELETE FROM device_arrivals WHERE device_id = ? AND quarter < ?'),
      fileBySha: p('SELECT * FROM files WHERE sha256 = ?'),
      fileById: p('SELECT * FROM files WHERE id = ?'),
      // A file's offered mark: offered_at (set when it arrived or was repaired), or a later mark in offers.
      // Read from files_check alone: left to itself SQLite seeks the UNIQUE index on sha256 (one row
      // either way) and then reads the file's row, a page of the table for each hash.
      offeredState: p(`SELECT f.id, f.offered_at, f.damaged_at, f.missing_at, o.at AS offered_sec
                       FROM files f ${this.hasIndex('files_check') ? 'INDEXED BY files_check' : ''}
                       LEFT JOIN offers o ON o.file_id = f.id WHERE f.sha256 = ?`),
      pathTaken: p('SELECT 1 FROM files WHERE rel_path = ? AND id IS NOT ?'),
      insertFile: p(`INSERT INTO files (sha256, rel_path, size, media, device_id, run_id, original_name, taken_at, day, added_at,
                        verified_at, offered_at)
                     VALUES (@sha256, @rel_path, @size, @media, @device_id, @run_id, @original_name, @taken_at, @day, @now, @now, @now)`),
      repaired: p('UPDATE files SET damaged_at = NULL, verified_at = ?, offered_at = ? WHERE id = ?'),
      // A file the library had lost arrives again: its record becomes that of a new arrival (the totals count it back in).
      restored: p(`UPDATE files SET rel_path = @rel_path, size = @size, media = @media, device_id = @device_id, run_id = @run_id,
                     original_name = @original_name, taken_at = @taken_at, day = @day, added_at = @now, verified_at = @now,
                     offered_at = @now, damaged_at = NULL, missing_at = NULL WHERE id = @id AND missing_at IS NOT NULL`),
      // A file's offered mark, while the file is there (the WHERE also lets the upsert parse).
      offered: p(`INSERT INTO offers (file_id, at) SELECT id, ? FROM files WHERE id = ?
                  ON CONFLICT (file_id) DO UPDATE SET at = excluded.at`),
      // Every file is verified when it arrives, so verified_at is always set: a seek in the queue of present files.
      nextToVerify: p(`SELECT id, sha256, rel_path, size FROM files WHERE verified_at < ? AND missing_at IS NULL
                       ORDER BY verified_at LIMIT 1`),
      verified: p('UPDATE files SET verified_at = ?, damaged_at = NULL WHERE id = ?'),
      damaged: p('UPDATE files SET verified_at = ?, damaged_at = IFNULL(damaged_at, ?) WHERE id = ?'),
      missing: p('UPDATE files SET missing_at = ? WHERE id = ?'),
      damagedCounts: p(`SELECT
            SUM(CASE WHEN d.id IS NOT NULL AND d.removed_at IS NULL AND d.moved_at IS NULL AND (f.offered_at >= @since OR o.at >= @sinceSec) THEN 1 ELSE 0 END) AS waiting,
            SUM(CASE WHEN d.id IS NOT NULL AND d.removed_at IS NULL AND d.moved_at IS NULL AND (f.offered_at >= @since OR o.at >= @sinceSec) THEN 0 ELSE 1 END) AS gone
          FROM files f LEFT JOIN devices d ON d.id = f.device_id LEFT JOIN offers o ON o.file_id = f.id
          WHERE f.damaged_at IS NOT NULL AND f.missing_at IS NULL`),
      // The gallery, newest first: a page starts at the top or right after a position (day, taken_at, id).
      shownFirst: p(`SELECT id, rel_path, media, original_name, taken_at, day FROM files WHERE missing_at IS NULL
                     ORDER BY day DESC, taken_at DESC, id DESC LIMIT ?`),
      shownAfter: p(`SELECT id, rel_path, media, original_name, taken_at, day FROM files
                     WHERE missing_at IS NULL AND (day, taken_at, id) < (@day, @taken_at, @id)
                     ORDER BY day DESC, taken_at DESC, id DESC LIMIT @limit`),
      shownOnDay: p('SELECT IFNULL(SUM(files), 0) AS n FROM day_counts WHERE day = ?'),
      mediaCount: p('SELECT IFNULL(SUM(files), 0) AS n FROM device_counts'),
    };
  }

  /**
   * Closes the database. A clean close folds the write-ahead log back into the
   * file and leaves it in rollback mode, so that a stopped library is one file
   * that tools/library-info.js can read without creating anything beside it.
   */
  close() {
    try {
      this.db.pragma('wal_checkpoint(TRUNCATE)');
      this.db.pragma('journal_mode = DELETE');
    } catch { /* another reader holds it, or the drive is gone: the log stays for the next open */ }
    try { this.db.close(); } catch { /* already closed */ }
  }

  // ---- devices -------------------------------------------------------------

  addDevice(d) {
    this.q.insertDevice.run(d);
    return this.q.deviceById.get(d.id);
  }

  device(id) { return this.q.deviceById.get(id) || null; }
  deviceKeys() { return this.q.allDeviceKeys.all(); }
  deviceByTag(tag) { return tag ? this.q.deviceByTag.get(tag) || null : null; }

  /** A phone made an authenticated request: it is seen now, and reappears if it had been removed. */
  seen(id, reportedName) {
    this.q.seen.run(iso(), id);
    if (reportedName) this.q.reportedName.run(reportedName, id);
  }

  /** Sets or (for an empty name) clears the custom name. False when no shown phone has that id. */
  rename(id, name) {
    const trimmed = typeof name === 'string' ? name.trim() : '';
    return this.q.rename.run(trimmed === '' ? null : trimmed, id).changes > 0;
  }

  remove(id) { return this.q.remove.run(iso(), id).changes > 0; }
  markMoved(id) { this.q.moved.run(iso(), id); }

  devices(now = Date.now()) {
    return this.q.listDevices.all().map((d) => deviceJson(d, now));
  }

  pairingDevices() {
    return this.q.pairingDevices.all().map((d) => ({
      id: d.id,
      name: d.custom_name || d.reported_name || 'Phone',
      key_tag: d.key_tag,
      created_at: d.created_at,
    }));
  }

  stats() {
    return this.q.stats.all().map((s) => ({
      device_id: s.device_id,
      name: s.name || 'Phone',
      photo_count: s.photos + s.videos,
      media_count: s.photos + s.videos,
      photos: s.photos,
      videos: s.videos,
      total_bytes: s.bytes,
    }));
  }

  // ---- runs ----------------------------------------------------------------

  openRun({ id, device, trigger, stillPending }) {
    const now = iso();
    this.q.insertRun.run({
      id, device_id: device.id, device_name: displayName(device), trigger: trigger || '',
      started_at: now, ended_at: null, last_activity_at: now, added: 0, added_videos: 0, failed: 0,
      daily_limit: 0, added_today: null, still_pending: stillPending || 0, outcome: '', detail: '',
    });
    return this.run(id);
  }

  /** A run that opens and ends at once: a phone's report, or a refused attempt. */
  recordRun({ id, deviceId, deviceName, trigger, outcome, detail, failed, dailyLimit, addedToday, stillPending, startedAt }) {
    const now = iso();
    this.q.insertRun.run({
      id, device_id: deviceId || null, device_name: deviceName || 'Phone', trigger: trigger || '',
      started_at: startedAt || now, ended_at: now, last_activity_at: now, added: 0, added_videos: 0,
      failed: failed || 0, daily_limit: dailyLimit || 0, added_today: addedToday ?? null, still_pending: stillPending || 0,
      outcome: outcome || '', detail: detail || '',
    });
    if (deviceId && stillPending != null) this.q.pending.run(stillPending, now, deviceId);
    return this.run(id);
  }

  run(id) { return this.q.runById.get(id) || null; }
  openRuns() { return this.q.openRuns.all(); }
  touchRun(id) { this.q.touchRun.run(iso(), id); }

  /** Ends an open run. Returns the ended run, or null when it was not open. */
  closeRun(id, { outcome, detail, failed = 0, dailyLimit = 0, addedToday = null, stillPending = null }) {
    const run = this.run(id);
    if (!run || run.ended_at) return null;
    const now = iso();
    const today = addedToday ?? (run.device_id ? this.addedToday(run.device_id) : null);
    const pending = stillPending ?? run.still_pending;
    this.db.transaction(() => {
      if (run.device_id) this.q.dropArrivals.run(run.device_id, arrivals.quarter(iso(Date.now() - arrivals.KEPT_MS)));
      this.q.closeRun.run({
        id, ended_at: now, outcome: outcome || '', detail: detail || '', failed, daily_limit: dailyLimit,
        added_today: today, still_pending: pending,
      });
      if (run.device_id) {
        if (stillPending != null) this.q.pending.run(stillPending, now, run.device_id);
        if (run.added > 0 || SUCCESS_OUTCOMES.has(outcome)) this.q.backedUp.run(now, run.device_id);
      }
    })();
    return this.run(id);
  }

  /** How many files the phone added since the start of the local day of `now`. */
  addedToday(deviceId, now = Date.now()) {
    return this.q.addedSince.get(deviceId, arrivals.quarter(iso(startOfLocalDay(new Date(now))))).n;
  }

  activity(days, now = Date.now()) {
    return this.q.activity.all(iso(now - days * 86400_000)).map(runJson);
  }

  // ---- files ---------------------------------------------------------------

  fileBySha(sha) { return this.q.fileBySha.get(sha) || null; }
  file(id) { return this.q.fileById.get(id) || null; }
  /** Whether a file other than `exceptId` holds the path `rel`. */
  pathTaken(rel, exceptId = null) { return !!this.q.pathTaken.get(rel, exceptId); }

  /** Records a stored file and counts it in its run, in one transaction. Throws on a duplicate hash or path. */
  addFile(f) {
    const now = iso();
    this.db.transaction(() => {
      this.q.insertFile.run({ ...f, now });
      if (f.run_id) this.q.runAdded.run({ id: f.run_id, video: f.media === 'video' ? 1 : 0, size: f.size, now });
    })();
  }

  /**
   * Records a file the library had lost (marked missing) as stored again at
   * `f.rel_path`, counted in its run as added, in one transaction.
   */
  restoreFile(id, f) {
    const now = iso();
    this.db.transaction(() => {
      if (this.q.restored.run({ ...f, id, now }).changes === 0) return;
      if (f.run_id) this.q.runAdded.run({ id: f.run_id, video: f.media === 'video' ? 1 : 0, size: f.size, now });
    })();
  }

  duplicate(runId) { if (runId) this.q.runDuplicate.run(iso(), runId); }

  repaired(fileId, runId) {
    const now = iso();
    this.q.repaired.run(now, now, fileId);
    if (runId) this.q.runRepaired.run(now, runId);
  }

  /**
   * The phone offers these hashes: returns the ones the library needs (unknown,
   * damaged, or missing from the folder). Known files are marked as offered (in offers, seconds since
   * 1970); a mark younger than a day is left as it is, so a phone's repeated
   * checks write nothing. The marks of damaged files are always renewed: they
   * decide between "waiting" and "gone".
   */
  check(hashes) {
    const { need, mark } = this.lookUpUntil(hashes, null);
    this.markOfferedUntil(mark.sort((x, y) => x - y), null);
    return need;
  }

  /**
   * The check's look-ups, of the first hashes of `hashes`, in one read
   * transaction, until the clock (process.hrtime.bigint()) passes `until`
   * (null: all of them; at least one is always taken): returns the hashes
   * needed, the ids of the files whose marks are to be written, and how many
   * hashes it took.
   */
  lookUpUntil(hashes, until) {
    const stale = Date.now() - OFFERED_FRESH_MS;
    const need = [];
    const mark = [];
    let taken = 0;
    this.db.transaction(() => {
      while (taken < hashes.length) {
        const sha = hashes[taken++];
        const f = this.q.offeredState.get(sha);
        if (!f) need.push(sha);
        else {
          const marked = Math.max(f.offered_at ? Date.parse(f.offered_at) : 0, (f.offered_sec || 0) * 1000);
          if (marked < stale || f.damaged_at) mark.push(f.id);
          if (f.damaged_at || f.missing_at) need.push(sha);
        }
        if (until !== null && taken % CLOCK_EVERY === 0 && process.hrtime.bigint() > until) break;
      }
    })();
    return { need, mark, taken };
  }

  /**
   * Marks the first files of `ids` as offered now, in one transaction, until
   * the clock passes `until` (as lookUpUntil); returns how many it took. Given
   * in ascending order, the pieces of a long list each rewrite pages of their
   * own. A file removed since its look-up gets no mark.
   */
  markOfferedUntil(ids, until) {
    const at = Math.floor(Date.now() / 1000);
    let taken = 0;
    this.db.transaction(() => {
      while (taken < ids.length) {
        this.q.offered.run(at, ids[taken++]);
        if (until !== null && taken % CLOCK_EVERY === 0 && process.hrtime.bigint() > until) break;
      }
    })();
    return taken;
  }

  nextToVerify(olderThanMs) { return this.q.nextToVerify.get(iso(Date.now() - olderThanMs)) || null; }
  markVerified(id) { this.q.verified.run(iso(), id); }
  markDamaged(id) { const now = iso(); this.q.damaged.run(now, now, id); }
  markMissing(id) { this.q.missing.run(iso(), id); }

  damagedCounts(now = Date.now()) {
    const since = now - OFFERED_WINDOW_MS;
    const r = this.q.damagedCounts.get({ since: iso(since), sinceSec: Math.floor(since / 1000) });
    return { waiting: r.waiting || 0, gone: r.gone || 0 };
  }

  /**
   * One page of the gallery, newest first: at most `maxTiles` files over at
   * most `maxDays` days, starting after the file `after` (an id: the last file
   * of the page before), else at days older than `before` (YYYY-MM-DD), else at
   * the newest. Each day comes with its whole count and whether it began on an
   * earlier page; `next` is the id to continue after, or null on the last page.
   */
  galleryPage({ after = null, before = null } = {}, { maxTiles, maxDays }) {
    let from = null;
    let continuing = null;
    const anchor = after != null ? this.file(after) : null;
    if (anchor) { from = { day: anchor.day, taken_at: anchor.taken_at, id: anchor.id }; continuing = anchor.day; }
    else if (before) from = { day: before, taken_at: '', id: 0 }; // sorts before every file of that day
    const rows = from ? this.q.shownAfter.all({ ...from, limit: maxTiles + 1 }) : this.q.shownFirst.all(maxTiles + 1);
    const days = [];
    let shown = 0;
    for (const f of rows) {
      if (shown === maxTiles) break;
      let day = days[days.length - 1];
      if (!day || day.day !== f.day) {
        if (days.length === maxDays) break;
        day = { day: f.day, files: [], continued: f.day === continuing };
        days.push(day);
      }
      day.files.push(f);
      shown++;
    }
    for (const d of days) d.total = this.q.shownOnDay.get(d.day).n;
    const last = days.length ? days[days.length - 1].files.at(-1) : null;
    return { days, next: shown < rows.length ? last.id : null };
  }

  mediaCount() { return this.q.mediaCount.get().n; }

  /**
   * A phone paired again: its record takes the new key (the old one stops
   * working) and is listed again; its files and runs stay with it.
   */
  replacePairing(id, { reported_name, model, key_hash, key_tag }) {
    this.replacePairingQuery = this.replacePairingQuery || this.db.prepare(`UPDATE devices SET
      key_hash = @key_hash, key_tag = @key_tag, reported_name = @reported_name, model = COALESCE(@model, model),
      last_seen_at = @now, removed_at = NULL, moved_at = NULL WHERE id = @id`);
    this.replacePairingQuery.run({ id, reported_name, model, key_hash, key_tag, now: iso() });
    return this.device(id);
  }

  /** Keeps only the `keep` newest "unauthorized" runs of a phone. */
  pruneRefused(deviceId, keep) {
    this.pruneRefusedQuery = this.pruneRefusedQuery || this.db.prepare(`DELETE FROM runs
      WHERE device_id = @id AND detail = 'unauthorized' AND id NOT IN (
        SELECT id FROM runs WHERE device_id = @id AND detail = 'unauthorized' ORDER BY ended_at DESC LIMIT @keep)`);
    this.pruneRefusedQuery.run({ id: deviceId, keep });
  }
}

const SUCCESS_OUTCOMES = new Set(['done', 'caught_up', 'limit_reached', 'time_up', 'more_to_check']);

function startOfLocalDay(now = new Date()) {
  return new Date(now.getFullYear(), now.getMonth(), now.getDate()).getTime();
}

function displayName(d) {
  return d.custom_name || d.reported_name || 'Phone';
}

function deviceJson(d, now) {
  const count = (d.photos || 0) + (d.videos || 0);
  const overdue = !!(d.last_backup_at && !d.moved_at && now - Date.parse(d.last_backup_at) > OVERDUE_MS);
  return {
    id: d.id,
    name: displayName(d),
    reported_name: d.reported_name,
    custom_name: d.custom_name,
    model: d.model,
    created_at: d.created_at,
    last_seen_at: d.last_seen_at,
    last_backup_at: d.last_backup_at,
    photo_count: count,
    media_count: count,
    photos: d.photos || 0,
    videos: d.videos || 0,
    total_bytes: d.bytes || 0,
    still_pending: d.still_pending,
    pending_at: d.pending_at,
    backup_overdue: overdue,
    phone_tag: d.phone_tag,
    moved_at: d.moved_at,
    key_tag: d.key_tag,
  };
}

function runJson(r) {
  return {
    id: r.id,
    kind: r.kind,
    device_id: r.device_id,
    device_name: r.device_name,
    trigger: r.trigger,
    started_at: r.started_at,
    ended_at: r.ended_at,
    added: r.added,
    added_videos: r.added_videos,
    added_bytes: r.added_bytes,
    duplicates: r.duplicates,
    repaired: r.repaired,
    failed: r.failed,
    daily_limit: r.daily_limit,
    added_today: r.added_today ?? r.added,
    still_pending: r.still_pending,
    outcome: r.outcome,
    detail: r.detail,
  };
}

module.exports = { Store, openDatabase, runJson, deviceJson, iso, OVERDUE_MS, OFFERED_WINDOW_MS, OFFERED_FRESH_MS };
