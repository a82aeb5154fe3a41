'use strict';
// Writes an upload's body to its part file while hashing it.
//
// Chunks from the socket are gathered and written with one writev per batch
// (fewer trips to the thread pool than one write per 64 KiB chunk), the
// request is paused while too much waits to be written, and every SYNC_EVERY
// bytes an fdatasync runs beside the writes so that the disk flushes while the
// body is still arriving: the final fsync, which makes the file durable
// before the phone is told it is stored, then has little left to do.

const fs = require('node:fs');
const crypto = require('node:crypto');

const PAUSE_ABOVE = 8 << 20; // bytes waiting to be written before the socket is paused
const SYNC_EVERY = 32 << 20;
const MAX_BATCH = 1024; // iovecs per writev (IOV_MAX)

class PartWriter {
  constructor(file) {
    this.file = file;
    this.fd = null;
    this.queue = [];
    this.queued = 0;
    this.written = 0;
    this.syncedAt = 0;
    this.writing = false;
    this.syncing = false;
    this.failed = null;
    this.hash = crypto.createHash('sha256');
    this.received = 0;
    this.waiters = [];
    this.wantClose = false;
    this.closing = false; // fs.close under way
    this.onError = null;
    this.closed = new Promise((resolve) => { this.markClosed = resolve; }); // settles once no descriptor is open
  }

  open() {
    this.opening = true;
    return new Promise((resolve, reject) => {
      fs.open(this.file, 'wx', 0o644, (err, fd) => {
        this.opening = false;
        if (err) { this.markClosed(); reject(err); return; }
        this.fd = fd;
        // Aborted while the file was being created: nothing may stay behind.
        if (this.failed) { this.abort(); reject(this.failed); return; }
        resolve();
      });
    });
  }

  /**
   * Reads the request to its end. Resolves with { bytes, sha256 } once every
   * byte is on disk (fsync done, file closed); rejects on a socket or disk error.
   */
  consume(req) {
    return new Promise((resolve, reject) => {
      let ended = false;
      let settled = false;
      const fail = (e) => {
        if (settled) return;
        settled = true;
        if (!this.failed) this.failed = e;
        req.pause();
        this.closeFd();
        reject(e);
      };
      this.onError = fail;
      if (this.failed) { fail(this.failed); return; }
      // The connection may have gone while the part file was being opened: its events are over.
      if (req.destroyed) { fail(cutOff()); return; }
      req.on('data', (c) => {
        if (this.failed) return;
        this.received += c.length;
        this.hash.update(c);
        this.queue.push(c);
        this.queued += c.length;
        if (this.queued > PAUSE_ABOVE) req.pause();
        this.pump(req);
      });
      req.on('end', () => {
        ended = true;
        this.whenIdle(() => {
          if (this.failed) return;
          this.syncing = true;
          fs.fsync(this.fd, (err) => {
            this.syncing = false;
            if (this.wantClose) { this.maybeClose(); return; }
            if (err) { fail(err); return; }
            const fd = this.fd;
            this.fd = null;
            this.closing = true;
            fs.close(fd, (e2) => {
              this.closing = false;
              this.markClosed();
              if (e2) { fail(e2); return; }
              if (settled) return;
              settled = true;
              resolve({ bytes: this.received, sha256: this.hash.digest('hex') });
            });
          });
        });
      });
      req.on('error', fail);
      req.on('close', () => { if (!ended) fail(cutOff()); });
    });
  }

  pump(req) {
    if (this.writing || this.failed || this.queue.length === 0 || this.fd === null) { this.checkIdle(); return; }
    const batch = this.queue.length > MAX_BATCH ? this.queue.splice(0, MAX_BATCH) : this.queue.splice(0);
    const size = batch.reduce((n, b) => n + b.length, 0);
    this.writing = true;
    fs.writev(this.fd, batch, (err, n) => {
      this.writing = false;
      if (this.wantClose) { this.maybeClose(); return; }
      if (err) { this.onError(err); return; }
      // A short write (the drive filling up, a signal): the rest goes first in the next batch, whose write tells why.
      if (n < size) this.queue.unshift(...rest(batch, n));
      this.queued -= n;
      this.written += n;
      if (this.queued <= PAUSE_ABOVE / 2 && req.isPaused() && !this.failed) req.resume();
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
    this.queue = [];
    try { fs.unlinkSync(this.file); } catch { /* not there */ }
    if (this.onError) this.onError(this.failed);
    this.closeFd();
    return this.closed;
  }
}

/** The buffers of `batch` after its first `n` bytes. */
function rest(batch, n) {
  const out = [];
  let skip = n;
  for (const b of batch) {
    if (skip >= b.length) { skip -= b.length; continue; }
    out.push(skip > 0 ? b.subarray(skip) : b);
    skip = 0;
  }
  return out;
}

function cutOff() {
  return Object.assign(new Error('upload cut off'), { code: 'ECONNRESET' });
}

module.exports = { PartWriter };
