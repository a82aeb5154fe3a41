// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// Writes an upload's body to its part file while hashing it.
//
// Chunks from the socket are copied into slabs (lib/slab-pool.js); each filled
// slab goes to the hashing thread (lib/hasher.js) and to the write queue, and
// queued slabs are written with one writev: whole page-aligned slabs past the
// page cache (O_DIRECT) where the drive takes that, anything else through it.
// The request is paused while too many slabs wait, and every
// SYNC_EVERY bytes an fdatasync runs beside the writes so that the disk flushes
// while the body is still arriving: the final fsync, which makes the file
// durable before the phone is told it is stored, then has little left to do.

const fs = require('node:fs');
const { SlabPool, PAGE } = require('./slab-pool');
const { Hasher } = require('./hasher');

const PAUSE_ABOVE = 24; // slabs held by one upload (not yet written or not yet hashed) before its socket is paused
const SYNC_EVERY = 32 << 20;
const MAX_BATCH = 64; // slabs per writev

const sharedPool = new SlabPool();

class PartWriter {
  constructor(file, { pool = sharedPool } = {}) {
    this.file = file;
    this.pool = pool;
    this.fd = null;
    this.directFd = null; // the same file opened O_DIRECT, for whole aligned slabs
    this.slab = null; // being filled
    this.fill = 0;
    this.held = 0; // slabs taken and not yet given back by the writes and the hasher
    this.req = null;
    this.queue = []; // { slab, buf, direct }: filled, waiting to be written; direct: a whole aligned slab
    this.written = 0;
    this.syncedAt = 0;
    this.writing = false;
    this.syncing = false;
    this.failed = null;
    this.hash = new Hasher();
    this.received = 0;
    this.waiters = [];
    this.wantClose = false;
    this.closing = false; // fs.close under way
    this.onError = null;
    this.closed = new Promise((resolve) => { this.markClosed = resolve; }); // settles once no descriptor is open
  }

  open() {
    this.opening = true;
    return openPart(this.file).then(({ fd, directFd }) => {
      this.opening = false;
      this.fd = fd;
      this.directFd = directFd;
      // Aborted while the file was being created: nothing may stay behind.
      if (this.failed) { this.abort(); throw this.failed; }
    }, (err) => {
      this.opening = false;
      this.markClosed();
      throw err;
    });
  }

  /**
   * Reads the request to its end. Resolves with { bytes, sha256 } once every
   * byte is on disk (fsync done, file closed); rejects on a socket or disk error.
   */
  consume(req) {
    this.req = req;
    return new Promise((resolve, reject) => {
      let ended = false;
      let settled = false;
      const fail = (e) => {
        if (settled) return;
        settled = true;
        if (!this.failed) this.failed = e;
        req.pause();
        this.dropQueue();
        this.hash.cancel();
        this.closeFd();
        reject(e);
      };
      this.onError = fail;
      this.hash.onError = fail;
      if (this.failed) { fail(this.failed); return; }
      // The connection may have gone while the part file was being opened: its events are over.
      if (req.destroyed) { fail(cutOff()); return; }
      req.on('data', (c) => {
        if (this.failed) return;
        this.received += c.length;
        this.gather(c);
        if (this.held > PAUSE_ABOVE) req.pause();
        this.pump(req);
      });
      req.on('end', () => {
        ended = true;
        if (this.failed) return;
        if (this.slab) this.sealSlab();
        // Computed while the last writes and the fsync run.
        const digest = this.hash.digest();
        digest.catch(() => {});
        this.digest = digest;
        this.pump(req);
        this.whenIdle(() => {
          if (this.failed) return;
          this.syncing = true;
          fs.fsync(this.fd, (err) => {
            this.syncing = false;
            if (this.wantClose) { this.maybeClose(); return; }
            if (err) { fail(err); return; }
            if (this.directFd !== null) this.stopDirect();
            const fd = this.fd;
            this.fd = null;
            this.closing = true;
            fs.close(fd, (e2) => {
              this.closing = false;
              this.markClosed();
              if (e2) { fail(e2); return; }
              this.digest.then((sha256) => {
                if (settled) return;
                settled = true;
                resolve({ bytes: this.received, sha256 });
              }, fail);
            });
          });
        });
      });
      req.on('error', fail);
      req.on('close', () => { if (!ended) fail(cutOff()); });
    });
  }

  /** Copies a chunk into slabs, sealing each one it fills. */
  gather(c) {
    let at = 0;
    while (at < c.length) {
      if (!this.slab) { this.slab = this.pool.take(); this.fill = 0; this.held += 1; }
      const n = c.copy(this.slab.buf, this.fill, at);
      this.fill += n;
      at += n;
      if (this.fill === this.slab.buf.length) this.sealSlab();
    }
  }

  /** The slab being filled is complete: to the hasher and the write queue. */
  sealSlab() {
    const { slab } = this;
    const buf = slab.buf.subarray(0, this.fill);
    this.slab = null;
    slab.users += 1;
    this.hash.update(buf, () => this.release(slab));
    this.queue.push({ slab, buf, direct: slab.aligned && buf.length % PAGE === 0 });
  }

  pump(req) {
    if (this.writing || this.failed || this.queue.length === 0 || this.fd === null) { this.checkIdle(); return; }
    // Whole aligned slabs go past the page cache while the file allows it; the rest (a last partial slab) through it.
    const canDirect = (q) => this.directFd !== null && q.direct;
    const direct = canDirect(this.queue[0]) && this.written % PAGE === 0;
    let count = 1;
    while (count < this.queue.length && count < MAX_BATCH && canDirect(this.queue[count]) === direct) count += 1;
    const batch = this.queue.splice(0, count);
    const bufs = batch.map((q) => q.buf);
    const size = bufs.reduce((n, b) => n + b.length, 0);
    this.writing = true;
    fs.writev(direct ? this.directFd : this.fd, bufs, this.written, (err, n) => {
      this.writing = false;
      if (this.wantClose) { this.settleBatch(batch, 0); this.maybeClose(); return; }
      if (err && direct && err.code === 'EINVAL') {
        // This drive or this memory does not take direct writes: the rest of the file goes through the page cache.
        this.stopDirect();
        this.queue.unshift(...batch);
        this.pump(req);
        return;
      }
      if (err) { this.settleBatch(batch, 0); this.onError(err); return; }
      // A short write (the drive filling up, a signal): the rest goes first in the next batch, whose write tells why.
      const left = n < size ? rest(batch, n) : [];
      this.settleBatch(batch, left.length);
      this.queue.unshift(...left);
      this.written += n;
      if (this.written - this.syncedAt >= SYNC_EVERY && !this.syncing) {
        this.syncing = true;
        this.syncedAt = this.written;
        fs.fdatasync(this.fd, (e) => {
          this.syncing = false;
          if (this.wantClose) { this.maybeClose(); return; }
          if (e && !this.failed) { this.onError(e); return; }
          this.checkIdle();
        });
      }
      this.pump(req);
    });
  }

  stopDirect() {
    const fd = this.directFd;
    this.directFd = null;
    fs.close(fd, () => {});
  }

  /** Gives back the slabs of a finished writev, but for the last `keep` entries, still to be written. */
  settleBatch(batch, keep) {
    for (const q of batch.slice(0, batch.length - keep)) this.release(q.slab);
  }

  /** Gives back every slab not yet written (the upload failed). */
  dropQueue() {
    const pending = this.queue.splice(0);
    if (this.slab) { pending.push({ slab: this.slab }); this.slab = null; }
    for (const q of pending) this.release(q.slab);
  }

  /** One use of `slab` (its write, its hashing) is over; the socket reads again once few slabs are held. */
  release(slab) {
    const last = slab.users === 1;
    this.pool.release(slab);
    if (!last) return;
    this.held -= 1;
    if (this.held <= PAUSE_ABOVE / 2 && this.req && this.req.isPaused() && !this.failed) this.req.resume();
  }

  whenIdle(fn) {
    this.waiters.push(fn);
    this.checkIdle();
  }

  checkIdle() {
    if (this.writing || this.syncing || this.queue.length > 0) return;
    const w = this.waiters.splice(0);
    for (const fn of w) fn();
  }

  /** Closes the descriptor once no write or sync is in flight (its number must not be reused under them). */
  closeFd() {
    this.wantClose = true;
    this.maybeClose();
  }

  maybeClose() {
    if (this.writing || this.syncing || this.opening) return;
    if (this.directFd !== null) this.stopDirect();
    if (this.fd === null) { if (!this.closing) this.markClosed(); return; }
    const fd = this.fd;
    this.fd = null;
    this.closing = true;
    fs.close(fd, () => { this.closing = false; this.markClosed(); });
  }

  /**
   * Stops at once: the part file is removed, a consume() under way is rejected,
   * and the descriptor is closed as soon as no write uses it. Resolves when it
   * is closed, that is when the file's space is free again.
   */
  abort() {
    if (!this.failed) this.failed = new Error('aborted');
    this.dropQueue();
    try { fs.unlinkSync(this.file); } catch { /* not there */ }
    if (this.onError) this.onError(this.failed);
    this.closeFd();
    return this.closed;
  }
}

/** The entries of `batch` after its first `n` bytes, the first one cut to what is left of it. */
function rest(batch, n) {
  const out = [];
  let skip = n;
  for (const q of batch) {
    if (skip >= q.buf.length) { skip -= q.buf.length; continue; }
    out.push(skip > 0 ? { slab: q.slab, buf: q.buf.subarray(skip), direct: false } : q);
    skip = 0;
  }
  return out;
}

/**
 * Creates the part file. Where the drive takes direct writes it is opened twice:
 * once through the page cache and once past it (O_DIRECT); a drive that does not
 * may already have created the file when it refuses.
 */
function openPart(file) {
  const open = (flags) => new Promise((resolve, reject) => fs.open(file, flags, 0o644, (e, fd) => (e ? reject(e) : resolve(fd))));
  const { O_WRONLY, O_CREAT, O_EXCL, O_DIRECT } = fs.constants;
  if (!O_DIRECT) return open('wx').then((fd) => ({ fd, directFd: null }));
  return open(O_WRONLY | O_CREAT | O_EXCL | O_DIRECT).then(
    (directFd) => open(O_WRONLY).then((fd) => ({ fd, directFd }), (e) => { fs.close(directFd, () => {}); throw e; }),
    (e) => {
      if (e.code !== 'EINVAL') throw e;
      return open('wx').catch((e2) => { if (e2.code === 'EEXIST') return open(O_WRONLY); throw e2; }).then((fd) => ({ fd, directFd: null }));
    });
}

function cutOff() {
  return Object.assign(new Error('upload cut off'), { code: 'ECONNRESET' });
}

module.exports = { PartWriter };
