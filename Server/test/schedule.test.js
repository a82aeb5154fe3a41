// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { Schedule } = require('../lib/schedule');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** A schedule whose wakeups are numbered: each job records the wakeup it ran in. */
function countedSchedule(onError) {
  const schedule = new Schedule(onError);
  schedule.wakeups = 0;
  const run = schedule.run.bind(schedule);
  schedule.run = () => { schedule.wakeups += 1; run(); };
  return schedule;
}

test('jobs whose periods divide one another share their wakeups', async () => {
  const schedule = countedSchedule();
  const ran = { fast: [], slow: [], slowest: [], once: [] };
  schedule.every(40, () => ran.fast.push(schedule.wakeups));
  schedule.every(80, () => ran.slow.push(schedule.wakeups));
  schedule.every(160, () => ran.slowest.push(schedule.wakeups));
  await sleep(100);
  schedule.once(40, () => ran.once.push(schedule.wakeups));
  await sleep(300);
  schedule.stop();
  const wakeups = schedule.wakeups;
  await sleep(100);

  assert.equal(schedule.wakeups, wakeups, 'a stopped schedule wakes no more');
  // A loaded machine may fire late (then the due jobs run once, together), never more often than the fastest job.
  assert.ok(wakeups >= 4 && wakeups <= 11, `${wakeups} wakeups in 400 ms`);
  assert.deepEqual(ran.fast, [...new Set(ran.fast)], 'at most once per wakeup');
  for (const w of [...ran.slow, ...ran.slowest, ...ran.once]) assert.ok(ran.fast.includes(w), `wakeup ${w} was shared`);
  assert.ok(ran.slow.length >= 2 && ran.slowest.length >= 1, JSON.stringify(ran));
  assert.equal(ran.once.length, 1, 'a job for once runs once');
});

test('a cancelled job stops at once, and a job that throws stops no other', async () => {
  const errors = [];
  const schedule = countedSchedule((e) => errors.push(e.message));
  let counted = 0;
  let cancelled = 0;
  const cancel = schedule.every(30, () => { cancelled += 1; });
  schedule.every(30, () => { throw new Error('broken'); });
  schedule.every(30, () => { counted += 1; if (counted === 2) cancel(); });
  const never = schedule.once(30, () => assert.fail('cancelled before it was due'));
  never();
  await sleep(200);
  schedule.stop();
  assert.ok(counted >= 3, `the job after the broken one ran ${counted} times`);
  assert.ok(errors.length >= 3 && errors.every((m) => m === 'broken'));
  assert.equal(cancelled, 2, 'cancelled in the wakeup of its second run, after it');
});
