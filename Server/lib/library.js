// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// One photo library: a folder, its database and its in-memory state.
//
// A library is "ready" while its folder is present and its database open, and
// "unavailable" otherwise (a drive unplugged, a folder without key, a database
// that cannot be opened). A slow watch notices either change: it closes the
// library when its folder goes away (or is replaced by another folder) and
// opens it again when the folder comes back. Health answers come from the
// fields kept here, never from a database query or a disk scan per request.

const fs = require('node:fs');
const fsp = require('node:fs/promises');
const path = require('node:path');
const crypto = require('node:crypto');
const { Store } = require('./store');
const { takeInPlaced } = require('./placing');
const { LibraryLock } = require('./library-lock');
const { verifyDelay } = require('./verify-pace');
const { GallerySessions } = require('./gallery-sessions');
const { PreviewWorker } = require('./preview-worker');
const { HubAnswers } = require('./hub-answers');
const keys = require('./keys');
const { logger } = require('./log');

// Storage flags, the same thresholds as the Hub's own drive problems: "full" below 2 GiB free, "low" below 10 % free.
const FULL_BELOW_BYTES = 2 ** 31;
const LOW_BELOW_FRACTION = 0.10;
// How often a library's change mark moves on by itself.
const CLOCK_MARK_MS = 5 * 60_000;

class Library {
  /**
   * opts: folder (absolute), name (for logs), isMain, key (fixed key of the main
   * library, else null: read from the folder), dbPath, partsDir, stagingDir
   * (null: inside the data folder), timing {watchMs, storageMs, verifyIntervalMs,
   * verifyAgeMs, verifyBytesPerSec}, schedule (the service's Schedule, shared by
   * every library), onRunsLoaded(library, openRuns), onClose(library).
   */
  constructor(opts) {
    this.folder = opts.folder;
    this.name = opts.name || path.basename(opts.folder);
    this.title = opts.title || '';
    this.isMain = !!opts.isMain;
    this.fixedKey = opts.key || null;
    this.fixedDbPath = opts.dbPath || null;
    this.fixedPartsDir = opts.partsDir || null;
    this.fixedStagingDir = opts.stagingDir || null;
    this.timing = opts.timing;
    this.schedule = opts.schedule;
    this.reserveBytes = opts.reserveBytes || 0;
    this.hooks = { onOpen: opts.onOpen || (() => {}), onClose: opts.onClose || (() => {}) };
    this.log = logger.for(`Library ${this.name}`);
    this.gallerySessions = new GallerySessions(this.log);

    this.state = 'unavailable';
    this.reason = 'not opened yet';
    this.store = null;
    this.hubAnswers = null; // the Hub's answers from the open store
    this.lock = null; // held from before the parts folder is touched until the library closes
    this.folderKey = null;
    this.identity = null; // dev and inode of the folder when opened
    this.partsDir = null;
    this.stagingDir = null;
    this.storage = { full: false, low: false, free: null, total: null };
    this.deviceKeys = new Map(); // device id -> key hash
    this.uploads = new Set(); // in-flight uploads: { abort() }
    this.endsToRecord = new Map(); // run id -> {outcome, detail}: ended, but the database could not record it yet
    this.timers = []; // the damaged-copy check's timer
    this.jobs = []; // cancels of this library's jobs on the shared schedule
    this.verifying = false;
    this.previews = null; // the preview worker while the library is open
    this.stopped = false;
    this.opens = 0;
    this.healthSaid = null; // the last /health body and what it said
  }

  get ready() { return this.state === 'ready'; }

  /**
   * Changes whenever what the Hub reads of this library may have changed: a
   * write to its database, an open or a close, previews pausing for a full
   * drive or going on, and every five minutes, since
   * some answers (an overdue backup, the activity window) follow the clock.
   */
  changeMark(now = Date.now()) {
    const period = Math.floor(now / CLOCK_MARK_MS);
    if (!this.ready) return `closed.${this.opens}.${period}`;
    const paused = this.previews && this.previews.diskFull ? 'p' : '';
    return `${this.opens}.${this.store.changeKey()}${paused}.${period}`;
  }

  /** The body of this library's /health answer, made again only when what it says has changed. */
  healthAnswer() {
    const { full, low } = this.storage;
    const said = this.healthSaid;
    if (said && said.state === this.state && said.reason === this.reason && said.full === full && said.low === low) return said.body;
    const body = Buffer.from(JSON.stringify({
      ok: true,
      library: this.ready ? 'ready' : 'unavailable',
      ...(this.ready ? {} : { reason: this.reason }),
      storage: { full, low },
    }));
    this.healthSaid = { state: this.state, reason: this.reason, full, low, body };
    return body;
  }

  start() {
    this.started = true;
    this.tryOpen();
    this.refreshStorage();
    this.every(this.timing.watchMs, () => this.watch());
    this.every(this.timing.storageMs, () => this.refreshStorage());
    this.scheduleVerify(this.timing.verifyStartMs);
  }

  every(ms, fn) {
    this.jobs.push(this.schedule.every(ms, () => { try { fn(); } catch (e) { this.log.error(`timer: ${e.message}`); } }));
  }

  /** The key this library's own port accepts. */
  key() { return this.fixedKey || this.folderKey; }

  /**
   * Reads the folder's key again: an open library that gets a port of its own later (the main library
   * that became the first profile) may have been opened before the Hub wrote a key into its folder.
   */
  readFolderKey() {
    if (this.state !== 'ready') return;
    this.folderKey = keys.readKey(this.folder) || this.folderKey;
  }

  folderIdentity() {
    const st = fs.statSync(this.folder);
    if (!st.isDirectory()) throw new Error('not a folder');
    fs.accessSync(this.folder, fs.constants.R_OK | fs.constants.X_OK);
    return `${st.dev}:${st.ino}`;
  }

  tryOpen() {
    if (this.ready || this.stopped) return;
    let identity;
    try {
      identity = this.folderIdentity();
    } catch (e) {
      this.setUnavailable(`folder not available (${e.code || e.message})`);
      return;
    }
    const folderKey = keys.readKey(this.folder);
    if (!this.fixedKey && !folderKey) {
      this.setUnavailable('no access key in the folder');
      return;
    }
    let store;
    let lock = null;
    try {
      const dbPath = this.fixedDbPath || path.join(keys.dataDirFor(this.folder), keys.DB_NAME);
      const dataDir = path.dirname(dbPath);
      fs.mkdirSync(dataDir, { recursive: true });
      try {
        lock = new LibraryLock(dataDir);
      } catch (e) {
        this.folderKey = folderKey; // the Hub is told "unavailable", not "wrong key"
        this.setUnavailable(e.code === 'ELOCKED' ? 'open in another service' : `cannot lock the library (${e.code || e.message})`);
        return;
      }
      this.partsDir = this.fixedPartsDir || path.join(dataDir, '.parts');
      this.stagingDir = this.fixedStagingDir || path.join(dataDir, '.staging');
      for (const d of [this.partsDir, this.stagingDir]) fs.mkdirSync(d, { recursive: true, mode: 0o700 });
      cleanFolder(this.stagingDir);
      store = new Store(dbPath);
      // A read-only library records nothing: what an earlier process left in its parts folder waits for a writable open.
      if (!store.readOnlyReason) {
        takeInPlaced(this, store, this.partsDir);
        cleanFolder(this.partsDir); // half files of an earlier process
      }
      this.gallerySessions.load(dataDir);
    } catch (e) {
      if (store) store.close();
      if (lock) lock.release();
      this.setUnavailable(`database not available (${e.code || e.message})`);
      return;
    }
    this.store = store;
    this.hubAnswers = new HubAnswers(store);
    this.opens += 1;
    this.lock = lock;
    this.folderKey = folderKey;
    this.identity = identity;
    this.deviceKeys = new Map(store.deviceKeys().map((d) => [d.id, d.key_hash]));
    this.state = 'ready';
    this.reason = '';
    this.log.info(`opened ${this.folder}`);
    if (store.readOnlyReason) this.log.warn(`read-only, shown as it is and taking no backups: ${store.readOnlyReason}`);
    this.previews = new PreviewWorker(this, { idleMs: this.timing.previewIdleMs, reserveBytes: this.reserveBytes });
    this.previews.start(this.timing.previewStartMs);
    this.hooks.onOpen(this, store.openRuns());
  }

  setUnavailable(reason) {
    if (this.state === 'unavailable' && this.reason === reason) return;
    this.log.warn(`unavailable: ${reason}`);
    this.state = 'unavailable';
    this.reason = reason;
  }

  /** Closes the library (uploads aborted, database closed); the watch opens it again later. */
  close(reason) {
    if (!this.ready) { this.setUnavailable(reason); return; }
    for (const u of [...this.uploads]) u.abort('library closed');
    this.hooks.onClose(this);
    const store = this.store;
    this.store = null;
    this.hubAnswers = null;
    this.stopPreviews();
    // deviceKeys and folderKey stay: a known phone is told "unavailable", not "wrong key", while the drive is away.
    this.storage = { full: false, low: false, free: null, total: null };
    this.state = 'unavailable';
    this.reason = reason;
    store.close();
    this.releaseLock();
    this.log.warn(`closed: ${reason}`);
  }

  watch() {
    if (this.stopped) return;
    if (this.ready) {
      let identity = null;
      try { identity = this.folderIdentity(); } catch { /* gone */ }
      if (identity !== this.identity) this.close('folder not available');
      return;
    }
    const wasReady = this.ready;
    this.tryOpen();
    if (!wasReady && this.ready) this.refreshStorage();
  }

  /**
   * A database call failed: a vanished drive shows as an I/O error; close so the watch can reopen.
   * Only the database's own errors count: a file that cannot be placed fails its upload, not the library.
   */
  storeFailed(e) {
    const code = String(e && e.code || '');
    if (this.store && this.store.readOnlyReason && code.startsWith('SQLITE_READONLY')) return; // known and logged at open
    if (/^SQLITE_(IOERR|CANTOPEN|NOTADB|CORRUPT|READONLY)/.test(code)) this.close(`database error ${code}`);
  }

  /** Asked synchronously, like the folder watch in the same wakeup (a stat of the same folder), so no pool thread wakes for it. */
  refreshStorage() {
    if (!this.ready) return;
    let s;
    try { s = fs.statfsSync(this.folder); } catch { return; }
    const free = s.bavail * s.bsize;
    const total = s.blocks * s.bsize;
    this.storage = {
      full: free < FULL_BELOW_BYTES,
      low: total > 0 && free / total < LOW_BELOW_FRACTION,
      free,
      total,
    };
  }

  /** Free bytes on the library drive, asked now (for upload decisions). */
  async freeBytes() {
    const s = await fsp.statfs(this.folder);
    return s.bavail * s.bsize;
  }

  // ---- low-priority integrity check ------------------------------------------

  scheduleVerify(ms) {
    if (this.stopped) return;
    const t = setTimeout(() => {
      this.timers = this.timers.filter((x) => x !== t);
      this.verifyOne().catch((e) => this.log.warn(`check failed: ${e.message}`))
        .finally(() => this.scheduleVerify(this.nextVerifyDelay || this.timing.verifyIntervalMs));
    }, ms);
    t.unref();
    this.timers.push(t);
  }

  /** Hashes the file checked longest ago; marks it verified, damaged or missing. Skipped while a phone backs up. */
  async verifyOne() {
    this.nextVerifyDelay = this.timing.verifyIntervalMs;
    if (!this.ready || this.busy() || this.verifying || this.store.readOnlyReason) return;
    const store = this.store;
    const f = store.nextToVerify(this.timing.verifyAgeMs);
    if (!f) {
      // Nothing due: look again in a while (a file becomes due only after verifyAgeMs).
      this.nextVerifyDelay = Math.max(this.timing.verifyIntervalMs, Math.min(10 * 60_000, this.timing.verifyAgeMs));
      return;
    }
    this.verifying = true;
    const started = Date.now();
    try {
      const sha = await hashFile(path.join(this.folder, f.rel_path));
      if (this.store !== store) return; // closed meanwhile
      if (sha === f.sha256) store.markVerified(f.id);
      else {
        store.markDamaged(f.id);
        this.log.warn(`damaged copy: ${f.rel_path}`);
      }
    } catch (e) {
      if (this.store !== store) return;
      if (e.code === 'ENOENT') {
        // Only a missing file in a present folder counts as removed by the user.
        let present = false;
        try { present = this.folderIdentity() === this.identity; } catch { /* gone */ }
        if (present) store.markMissing(f.id);
      } else {
        this.log.warn(`check of ${f.rel_path}: ${e.code || e.message}`);
      }
    } finally {
      this.verifying = false;
    }
    this.nextVerifyDelay = verifyDelay({ fileCount: store.mediaCount(), size: f.size, spentMs: Date.now() - started }, this.timing);
  }

  /** Set by the service: whether a phone has a run open on this library. */
  busy() { return false; }

  stop() {
    this.stopped = true;
    for (const t of this.timers) clearTimeout(t);
    this.timers = [];
    for (const cancel of this.jobs) cancel();
    this.jobs = [];
    for (const u of [...this.uploads]) u.abort('service stopping');
    this.stopPreviews();
    if (this.store) { this.store.close(); this.store = null; }
    this.hubAnswers = null;
    this.releaseLock();
    this.state = 'unavailable';
    this.reason = 'stopped';
  }

  stopPreviews() {
    if (this.previews) this.previews.stop();
    this.previews = null;
  }

  releaseLock() {
    if (this.lock) this.lock.release();
    this.lock = null;
  }

  /** Remembers a newly paired phone's key hash. */
  addDeviceKey(id, hash) { this.deviceKeys.set(id, hash); }
}

function cleanFolder(dir) {
  for (const name of fs.readdirSync(dir)) {
    try { fs.rmSync(path.join(dir, name), { force: true, recursive: true }); } catch { /* leave it */ }
  }
}

function hashFile(file) {
  return new Promise((resolve, reject) => {
    const h = crypto.createHash('sha256');
    const s = fs.createReadStream(file, { highWaterMark: 1 << 20 });
    s.on('data', (c) => h.update(c));
    s.on('error', reject);
    s.on('end', () => resolve(h.digest('hex')));
  });
}

module.exports = { Library, hashFile, FULL_BELOW_BYTES, LOW_BELOW_FRACTION };
