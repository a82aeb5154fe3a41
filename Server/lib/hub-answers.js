// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// The answers the Hub reads on every pass (its phones, their totals, the runs
// of the last days, how many files wait for previews), as JSON bytes made once
// per change of the library's database and sent from memory while nothing
// changed. Some of them also follow the clock (a phone becomes overdue, a run
// leaves the days asked for): each such answer knows until when it holds and is
// made again after that, or when the clock went back.

const { OVERDUE_MS } = require('./store');

const DAY_MS = 86400_000;
const MOST_KEPT = 16; // answers kept at once (the activity of each number of days asked for is one)

class HubAnswers {
  /** store: an open Store. */
  constructor(store) {
    this.store = store;
    this.changeKey = null;
    this.made = new Map(); // name -> { bytes, at, until }
  }

  /** GET /gallery/devices */
  devices(now = Date.now()) {
    return this.answer('devices', now, () => {
      const list = this.store.devices(now);
      let until = Infinity;
      for (const d of list) {
        // Not overdue yet: it becomes so just after this moment.
        if (d.backup_overdue || !d.last_backup_at || d.moved_at) continue;
        const due = Date.parse(d.last_backup_at) + OVERDUE_MS;
        if (Number.isFinite(due)) until = Math.min(until, due);
      }
      return { value: list, until };
    });
  }

  /** GET /gallery/devices/stats */
  stats() {
    return this.answer('stats', Date.now(), () => ({ value: this.store.stats(), until: Infinity }));
  }

  /** GET /gallery/activity?days= */
  activity(days, now = Date.now()) {
    return this.answer(`activity.${days}`, now, () => {
      const runs = this.store.activity(days, now);
      // Newest first: the last run is the first to leave the days asked for.
      const until = runs.length ? Date.parse(runs[runs.length - 1].ended_at) + days * DAY_MS : Infinity;
      return { value: runs, until };
    });
  }

  /** GET /gallery/preview-status: `status` gives the worker's answer; its flags are part of the answer's name. */
  previewStatus(worker) {
    return this.answer(`previews.${worker.automatic}.${worker.diskFull}`, Date.now(), () => ({ value: worker.status(), until: Infinity }));
  }

  /**
   * The bytes of the answer `name` at `now`: the ones made before while the
   * database has not changed since, the clock has not gone back and the answer
   * still holds at `now`; else `make()` gives { value, until }, the last moment
   * (ms) at which that value holds without a change of the database.
   */
  answer(name, now, make) {
    const key = this.store.changeKey();
    if (key !== this.changeKey) {
      this.made.clear();
      this.changeKey = key;
    }
    const had = this.made.get(name);
    if (had && now >= had.at && now <= had.until) return had.bytes;
    const { value, until } = make();
    const bytes = Buffer.from(JSON.stringify(value));
    if (!had && this.made.size >= MOST_KEPT) this.made.clear();
    this.made.set(name, { bytes, at: now, until });
    return bytes;
  }
}

module.exports = { HubAnswers };
