// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// One thread for the process that hashes upload bodies beside the main thread,
// which goes on receiving. Started at the first upload, ended after a minute
// without one; it keeps the process alive only while a hash is under way. If it
// dies, every hash under way fails with that error and the next upload starts a
// new one.

const path = require('node:path');
const { Worker } = require('node:worker_threads');

const IDLE_END_MS = 60_000;

class HashThread {
  constructor() {
    this.worker = null;
    this.hashes = new Map(); // id -> Hasher with work under way
    this.nextId = 1;
    this.idleTimer = null;
  }

  /** Registers a hasher; its id. */
  add(hasher) {
    const id = this.nextId++;
    this.hashes.set(id, hasher);
    clearTimeout(this.idleTimer);
    this.idleTimer = null;
    return id;
  }

  /** The hasher `id` expects no more answers. */
  remove(id) {
    this.hashes.delete(id);
    if (this.hashes.size > 0 || !this.worker) return;
    this.worker.unref();
    if (!this.idleTimer) {
      this.idleTimer = setTimeout(() => this.end(), IDLE_END_MS);
      this.idleTimer.unref();
    }
  }

  send(message) {
    if (!this.worker) this.start();
    this.worker.ref();
    this.worker.postMessage(message);
  }

  start() {
    const worker = new Worker(path.join(__dirname, 'hash-worker.js'));
    worker.on('message', (m) => {
      const h = this.hashes.get(m.id);
      if (h) h.answer(m);
    });
    const died = (e) => {
      if (this.worker !== worker) return;
      this.worker = null;
      const err = new Error(`the hashing thread stopped: ${e && e.message ? e.message : `exit ${e}`}`);
      for (const h of [...this.hashes.values()]) h.lost(err);
    };
    worker.on('error', died);
    worker.on('exit', died);
    this.worker = worker;
  }

  end() {
    this.idleTimer = null;
    const w = this.worker;
    this.worker = null;
    if (w) w.terminate();
  }
}

module.exports = { HashThread };
