#!/usr/bin/env node
// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// Fills libraries for bench_pass through the real phone API, using the phone
// simulator's own code: in each library, PHONES phones pair and back up a
// few files, then report runs until the library holds RUNS runs.
//
//   node bench/bench_pass_seed.js <libraries.json> <state folder> <runs> <phones>
//
// libraries.json: [{"port": 4101, "key": "..."}, ...]. Prints one line of
// JSON: {"ok": true, "runs": <total>} or {"ok": false, "error": "..."}.

const fs = require('node:fs');
const path = require('node:path');
const { main } = require('../Server/tools/phone-sim.js');

// Report outcomes in turn: a run with an unreadable file, a skipped one (these
// fold), one that could not reach the computer, and a quiet one (no line).
const REPORTS = [
  { outcome: 'caught_up', detail: '', failed: 1 },
  { outcome: 'skipped', detail: 'not_on_wifi', failed: 0 },
  { outcome: 'interrupted', detail: 'server_unreachable', failed: 0 },
  { outcome: 'caught_up', detail: '', failed: 0 },
];

function options(library, state, name, extra) {
  return {
    name, count: 4, videos: 1, bytes: 0, days: 3, outcome: 'caught_up', detail: '', failed: 0, stillPending: 0,
    dailyLimit: 0, report: false, wrongKey: false, finish: true, moved: false, timeout: 30000,
    payload: `tessaly://pair?v=2&u=${encodeURIComponent(`http://127.0.0.1:${library.port}`)}&t=${library.key}`,
    url: `http://127.0.0.1:${library.port}`, state, ...extra,
  };
}

async function seed(library, index, folder, runs, phones) {
  const states = [];
  for (let p = 0; p < phones; p++) {
    const state = path.join(folder, `library-${index}-phone-${p}.json`);
    states.push(state);
    const r = await main(options(library, state, `Phone ${p + 1} of library ${index + 1}`, { tag: `tag-${index}-${p}` }));
    if (!r.ok) throw new Error(`upload: ${JSON.stringify(r)}`);
  }
  for (let i = phones; i < runs; i++) {
    const p = i % phones;
    const report = REPORTS[i % REPORTS.length];
    const r = await main(options(library, states[p], `Phone ${p + 1} of library ${index + 1}`,
      { ...report, report: true, tag: `tag-${index}-${p}` }));
    if (!r.ok) throw new Error(`report: ${JSON.stringify(r)}`);
  }
  return runs;
}

async function run() {
  const [file, folder, runs, phones] = process.argv.slice(2);
  const libraries = JSON.parse(fs.readFileSync(file, 'utf8'));
  const counts = await Promise.all(libraries.map((library, i) => seed(library, i, folder, Number(runs), Number(phones))));
  return counts.reduce((a, b) => a + b, 0);
}

run().then((total) => {
  process.stdout.write(JSON.stringify({ ok: true, runs: total }) + '\n');
}, (e) => {
  process.stdout.write(JSON.stringify({ ok: false, error: e.message }) + '\n');
  process.exit(1);
});
