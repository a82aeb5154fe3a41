// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// SHA-256 of one upload's body, computed on the hashing thread (lib/hash-thread.js).

const { HashThread } = require('./hash-thread');

const thread = new HashThread();

class Hasher {
  constructor() {
    this.id = null;
    this.waiting = []; // callbacks of updates in order, then the digest's
    this.onError = null; // told once when the thread is lost
    this.error = null;
    this.cancelled = false;
  }

  /** Hashes `buf` (a view of shared memory); `done` once the thread no longer reads it. */
  update(buf, done) {
    if (this.error) { done(); return; }
    this.post({ data: buf }, done);
  }

  /** The hex digest of everything given to update(). */
  digest() {
    if (this.error) return Promise.reject(this.error);
    return new Promise((resolve, reject) => {
      const settle = (m) => (m.sha256 ? resolve(m.sha256) : reject(this.error));
      this.post({ digest: true }, settle);
    });
  }

  /** Forgets the hash; the buffers given are still handed back through their `done`. */
  cancel() {
    if (this.id === null || this.error || this.cancelled) return;
    this.cancelled = true;
    thread.send({ id: this.id, cancel: true });
    if (this.waiting.length === 0) this.finish();
  }

  post(message, callback) {
    if (this.id === null) this.id = thread.add(this);
    this.waiting.push(callback);
    thread.send({ id: this.id, ...message });
  }

  answer(m) {
    const callback = this.waiting.shift();
    if (this.waiting.length === 0 && (m.sha256 || this.cancelled)) this.finish();
    callback(m);
  }

  /** The thread died: every buffer is free again, and the upload fails. */
  lost(err) {
    this.error = err;
    const waiting = this.waiting.splice(0);
    this.finish();
    for (const callback of waiting) callback({});
    if (this.onError) this.onError(err);
  }

  finish() {
    if (this.id !== null) thread.remove(this.id);
  }
}

module.exports = { Hasher, hashThread: thread };
