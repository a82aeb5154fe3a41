// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// One timer for the service's periodic work. A job of period `ms` runs at the
// multiples of `ms` counted from the schedule's start, so jobs whose periods
// divide one another (every library's folder watch, storage look and idle
// preview look) run in the same wakeup instead of each waking the process on
// its own. Times come from the monotonic clock: a wall clock set back does not
// hold the jobs up.

const { performance } = require('node:perf_hooks');

// A timer may fire a little before the millisecond it was set for; jobs due this close run in the same wakeup.
const EARLY_MS = 5;

class Schedule {
  constructor(onError = () => {}) {
    this.origin = performance.now();
    this.jobs = new Set();
    this.timer = null;
    this.due = Infinity; // when the timer fires
    this.onError = onError;
  }

  /** Runs fn every `ms` (on the grid of ms); returns a function that cancels it. */
  every(ms, fn) { return this.add({ ms, fn, repeat: true }); }

  /** Runs fn once, at the next multiple of `ms` (at most `ms` from now); returns a function that cancels it. */
  once(ms, fn) { return this.add({ ms, fn, repeat: false }); }

  add(job) {
    job.at = this.nextAfter(job.ms, performance.now());
    this.jobs.add(job);
    if (job.at < this.due) this.arm();
    return () => { this.jobs.delete(job); };
  }

  nextAfter(ms, now) {
    return this.origin + (Math.floor((now - this.origin + EARLY_MS) / ms) + 1) * ms;
  }

  arm() {
    clearTimeout(this.timer);
    this.timer = null;
    this.due = Infinity;
    for (const job of this.jobs) this.due = Math.min(this.due, job.at);
    if (this.due === Infinity) return;
    this.timer = setTimeout(() => this.run(), Math.max(0, Math.ceil(this.due - performance.now())));
    this.timer.unref();
  }

  run() {
    const now = performance.now();
    for (const job of [...this.jobs]) {
      if (job.at > now + EARLY_MS || !this.jobs.has(job)) continue; // not due, or cancelled by a job before it
      if (job.repeat) job.at = this.nextAfter(job.ms, now);
      else this.jobs.delete(job);
      try { job.fn(); } catch (e) { this.onError(e); }
    }
    this.arm();
  }

  stop() {
    this.jobs.clear();
    this.arm();
  }
}

module.exports = { Schedule };
