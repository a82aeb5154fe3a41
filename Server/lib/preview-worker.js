// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// Makes the previews of one library in the background, one file at a time,
// newest first: a tile (TILE_PX), the grid's square tiles (GRID_PX) and a view
// (VIEW_PX) JPEG per photo, a poster and tiles per video, and an H.264 copy of
// a video the browser cannot play. A file previewed before square tiles were
// made gets them when the gallery first asks for them (`want`), one file at a
// time like the rest, never all at once.
// They are kept in `previews/` beside the library's database, never beside the
// photos; originals are only read. The work pauses while a phone backs up (a
// job under way when a backup starts is stopped and done again later) and while
// the drive is below the upload reserve (`diskFull`), and resumes by itself. A file that cannot be previewed is recorded as failed, not retried.
// While it waits, it looks again on the service's shared schedule (in the
// wakeup of the folder watches), and a look finds its answer without a query
// while nothing has been written to the database since the queue was found empty.

const fs = require('node:fs');
const fsp = require('node:fs/promises');
const path = require('node:path');
const tools = require('./preview-tools');
const { PreviewRecords } = require('./preview-records');

const GAP_MS = 50; // between two files, so that requests always find the loop free
const BUSY_CHECK_MS = 250; // how often a job under way checks that its library is still open and idle
const KINDS = { tile: '.tile.jpg', grid: '.grid.jpg', grid2x: '.grid2x.jpg', view: '.view.jpg', video: '.mp4' };
const MAX_WANTED = 2000; // files whose square tiles were asked for and wait; more are asked for again by a later page

/**
 * Makes the previews folder and one shard folder in it, and nothing above: a
 * library folder that went away (a drive unplugged, the folder moved) fails
 * the job instead of being made again where it was.
 */
async function makeShardFolder(previewsDir, shardDir) {
  for (const dir of [previewsDir, shardDir]) {
    try {
      await fsp.mkdir(dir);
    } catch (e) {
      if (e.code !== 'EEXIST') throw e;
    }
  }
}

class PreviewWorker {
  /** library: an open Library; opts: { idleMs, reserveBytes }. */
  constructor(library, { idleMs, reserveBytes }) {
    this.library = library;
    this.store = library.store;
    this.records = new PreviewRecords(this.store.db);
    this.dir = path.join(path.dirname(this.store.dbFile), 'previews');
    this.idleMs = idleMs;
    this.reserveBytes = reserveBytes;
    this.diskFull = false;
    this.automatic = !this.store.readOnlyReason && ['vipsthumbnail', 'ffmpeg', 'ffprobe', 'prlimit', 'ionice'].every(tools.available);
    this.job = null; // the AbortController of the file under way
    this.cancel = null; // of the next step
    this.emptyAt = null; // the database's change key when the queue was last found empty
    this.wanted = new Set(); // ids of previewed files whose square tiles were asked for and are missing
    this.stopped = false;
    if (!this.automatic && !this.store.readOnlyReason) library.log.warn('previews are not made: vipsthumbnail, ffmpeg or ffprobe is missing');
  }

  /** What the Hub reads from /gallery/preview-status. */
  status() {
    return { remaining: this.records.remaining(), automatic: this.automatic, diskFull: this.diskFull };
  }

  start(delayMs = 0) {
    if (this.automatic) this.schedule(delayMs);
  }

  stop() {
    this.stopped = true;
    if (this.cancel) this.cancel();
  }

  /** A phone began a backup: the file under way stops now, not at the next look, and is done again later. */
  yieldToBackup() {
    if (this.job) this.job.abort();
  }

  /** The gallery asked for a square tile of previewed file `id`, and it is missing: made at the next step. */
  want(id) {
    if (!this.automatic || this.stopped || this.wanted.has(id) || this.wanted.size >= MAX_WANTED) return;
    this.wanted.add(id);
    if (this.cancel) { // waiting: the next step comes now instead
      this.cancel();
      this.schedule(GAP_MS);
    }
  }

  /** The next step in `ms`; a wait of idleMs is taken on the shared schedule. */
  schedule(ms) {
    if (this.stopped) return;
    const go = () => {
      this.cancel = null;
      this.step().then((wait) => this.schedule(wait), (e) => {
        this.library.log.warn(`previews: ${e.message}`);
        this.schedule(this.idleMs);
      });
    };
    if (ms === this.idleMs) {
      this.cancel = this.library.schedule.once(ms, go);
      return;
    }
    const timer = setTimeout(go, ms);
    timer.unref();
    this.cancel = () => clearTimeout(timer);
  }

  /** Where a preview of `kind` (tile, view, video) of file `id` is kept. */
  file(id, kind) {
    return path.join(this.dir, String(id % 256).padStart(3, '0'), `${id}${KINDS[kind]}`);
  }

  open() { return !this.stopped && this.library.store === this.store; }

  async roomLeft() {
    try { return (await this.library.freeBytes()) >= this.reserveBytes; } catch { return false; }
  }

  /** Previews one file; resolves with the wait before the next step. */
  async step() {
    if (!this.open() || this.library.busy()) return this.idleMs;
    if (this.wanted.size) return this.makeWanted();
    // Only this service writes the database, and every file queued for previews is such a write.
    if (this.store.changeKey() === this.emptyAt) return this.idleMs;
    const f = this.records.next();
    if (!f) {
      this.emptyAt = this.store.changeKey();
      return this.idleMs;
    }
    if (!(await this.roomLeft())) {
      if (!this.diskFull) this.library.log.warn('previews paused: the drive is below its reserve');
      this.diskFull = true;
      return this.idleMs;
    }
    this.diskFull = false;
    if (f.missing_at) { this.records.drop(f.id); return GAP_MS; }
    const src = path.join(this.library.folder, f.rel_path);
    return this.asJob(async (signal) => {
      await makeShardFolder(this.dir, path.dirname(this.file(f.id, 'tile')));
      const made = f.media === 'video' ? await this.video(f.id, src, signal) : await this.photo(f.id, src, signal);
      if (this.open()) this.records.done(f.id, made);
    }, async (e, aborted) => {
      this.removeAll(f.id);
      if (aborted) return this.idleMs; // a backup began: this file waits for the next turn
      // A drive that filled (or went away) under the job is no fault of the file: it is tried again later.
      if (!(await this.roomLeft())) { this.diskFull = true; return this.idleMs; }
      if (!fs.existsSync(this.library.folder)) return this.idleMs;
      this.records.failed(f.id, e.message);
      this.library.log.warn(`no preview for ${f.rel_path}: ${e.message}`);
      return GAP_MS;
    });
  }

  /**
   * Runs make(signal) as the job under way, stopped when a backup begins or the
   * library closes; resolves with the wait before the next step. A failure
   * while the library is open goes to failed(error, stopped), which gives the wait.
   */
  async asJob(make, failed) {
    const stop = new AbortController();
    this.job = stop;
    const watch = setInterval(() => { if (!this.open() || this.library.busy()) stop.abort(); }, BUSY_CHECK_MS);
    watch.unref();
    try {
      await make(stop.signal);
      return GAP_MS;
    } catch (e) {
      if (!this.open()) return this.idleMs;
      return await failed(e, stop.signal.aborted);
    } finally {
      clearInterval(watch);
      this.job = null;
    }
  }

  /** Makes the square tiles of one wanted file, from the view of a file previewed without them. */
  async makeWanted() {
    const [id] = this.wanted;
    const p = this.records.get(id);
    const made = Object.keys(tools.GRID_PX).every((kind) => fs.existsSync(this.file(id, kind)));
    if (!p || p.state !== 'done' || made || !fs.existsSync(this.file(id, 'view'))) {
      this.wanted.delete(id);
      return GAP_MS;
    }
    if (!(await this.roomLeft())) { this.diskFull = true; return this.idleMs; }
    this.diskFull = false;
    return this.asJob(async (signal) => {
      await this.makeGrid(id, signal);
      this.wanted.delete(id);
    }, (e, aborted) => {
      if (aborted) return this.idleMs; // made after the backup
      // The tile they stand in for is still shown.
      this.wanted.delete(id);
      this.library.log.warn(`no square tiles for file ${id}: ${e.message}`);
      return GAP_MS;
    });
  }

  /** The grid's square tiles, cut from the middle of the view. */
  async makeGrid(id, signal) {
    for (const [kind, px] of Object.entries(tools.GRID_PX)) {
      await this.atomically(this.file(id, kind), (tmp) => tools.thumbnail(this.file(id, 'view'), tmp, px, signal, { crop: true }));
    }
  }

  async photo(id, src, signal) {
    const view = this.file(id, 'view');
    await this.atomically(view, (tmp) => tools.thumbnail(src, tmp, tools.VIEW_PX, signal));
    await this.atomically(this.file(id, 'tile'), (tmp) => tools.thumbnail(view, tmp, tools.TILE_PX, signal));
    await this.makeGrid(id, signal);
    return this.size(view);
  }

  async video(id, src, signal) {
    const info = await tools.probeVideo(src, 60, signal);
    const view = this.file(id, 'view');
    await this.atomically(view, (tmp) => tools.poster(src, tmp, info.durationMs, signal));
    await this.atomically(this.file(id, 'tile'), (tmp) => tools.thumbnail(view, tmp, tools.TILE_PX, signal));
    await this.makeGrid(id, signal);
    let playable = 'original';
    if (!tools.playsInBrowser(info)) {
      playable = 'copy';
      try {
        await this.atomically(this.file(id, 'video'), (tmp) => tools.playableCopy(src, tmp, info.durationMs, signal));
      } catch (e) {
        if (signal.aborted || !(await this.roomLeft())) throw e;
        playable = null; // shown with its poster, to download
        this.library.log.warn(`no playable copy of ${path.basename(src)}: ${e.message}`);
      }
    }
    return { ...this.size(view), durationMs: info.durationMs, playable };
  }

  size(jpeg) {
    const fd = fs.openSync(jpeg, 'r');
    try {
      const head = Buffer.alloc(65536);
      const n = fs.readSync(fd, head, 0, head.length, 0);
      return tools.jpegSize(head.subarray(0, n)) || {};
    } finally { fs.closeSync(fd); }
  }

  /** Runs make(tmp) and moves tmp into place, so that a preview file is whole or absent. */
  async atomically(target, make) {
    const tmp = `${target}.part${path.extname(target)}`;
    try {
      await make(tmp);
      await fsp.rename(tmp, target);
    } finally {
      await fsp.rm(tmp, { force: true });
    }
  }

  removeAll(id) {
    for (const kind of Object.keys(KINDS)) fs.rmSync(this.file(id, kind), { force: true });
  }
}

module.exports = { PreviewWorker, makeShardFolder };
