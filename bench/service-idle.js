// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// What the backup service costs at rest, alone: four libraries (the main one
// and three listed), and optionally the Hub's own requests at their fixed
// periods (GET /health every 2 s on the main port over one kept-alive
// connection, GET /hub/changes every 30 s).
//   node bench/service-idle.js [--seconds 120] [--runs 3] [--no-poll] [--libraries 4] [--settle 30]
//                              [--node-args "--cpu-prof --cpu-prof-dir=/tmp/prof"]
// The measurement starts --settle seconds after the service answers (the Hub's
// requests already going), past its start-up work and the first collections.
// Per run, from /proc: CPU time (the scheduler's nanoseconds, all threads),
// wakeups (voluntary context switches, all threads) per second, and threads;
// then the median and range over the runs.

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const net = require('node:net');
const http = require('node:http');
const crypto = require('node:crypto');

const SERVER_DIR = path.resolve(__dirname, '..', 'Server');

function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i >= 0 ? process.argv[i + 1] : fallback;
}
const seconds = Number(option('--seconds', 120));
const runs = Number(option('--runs', 3));
const libraryCount = Number(option('--libraries', 4));
const poll = !process.argv.includes('--no-poll');
const settleSeconds = Number(option('--settle', 30));
const nodeArgs = option('--node-args', '').split(' ').filter(Boolean);

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const key = () => crypto.randomBytes(32).toString('hex');

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.on('error', reject);
    s.listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => resolve(port)); });
  });
}

/** CPU nanoseconds and voluntary context switches of every thread of `pid`, and the thread count. */
function sample(pid) {
  let cpuNs = 0; let wakeups = 0; let threads = 0;
  for (const t of fs.readdirSync(`/proc/${pid}/task`)) {
    try {
      cpuNs += Number(fs.readFileSync(`/proc/${pid}/task/${t}/schedstat`, 'utf8').split(' ')[0]);
      const m = /voluntary_ctxt_switches:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/task/${t}/status`, 'utf8'));
      wakeups += Number(m[1]);
      threads += 1;
    } catch { /* the thread ended meanwhile */ }
  }
  return { cpuNs, wakeups, threads };
}

function get(agent, port, urlPath, token) {
  return new Promise((resolve) => {
    const req = http.get({ host: '127.0.0.1', port, path: urlPath, agent, headers: token ? { Authorization: `Bearer ${token}` } : {} },
      (res) => { res.resume(); res.on('end', () => resolve(res.statusCode)); });
    req.on('error', () => resolve(0));
  });
}

async function runOnce(run) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'service-idle-'));
  const main = path.join(home, 'Pelorin');
  fs.mkdirSync(main);
  const people = [];
  for (let i = 1; i < libraryCount; i++) {
    const folder = path.join(home, `Profile${i}`);
    fs.mkdirSync(path.join(folder, '.pelorin'), { recursive: true });
    fs.writeFileSync(path.join(folder, '.pelorin', 'server-secrets.json'), JSON.stringify({ apiToken: key() }), { mode: 0o600 });
    people.push({ id: `p${i}`, name: `Profile ${i}`, folder, port: await freePort() });
  }
  fs.writeFileSync(path.join(home, 'libraries.json'), JSON.stringify({ version: 1, people }));
  const port = await freePort();
  const token = key();
  const child = spawn(process.execPath, [...nodeArgs, 'server.js'], {
    cwd: SERVER_DIR,
    stdio: 'ignore',
    env: {
      ...process.env, PORT: String(port), HOST: '127.0.0.1', UPLOAD_DIR: main, DB_PATH: path.join(main, '.pelorin', 'app.db'),
      LOG_DIR: path.join(main, '.pelorin', '.logs'), API_TOKEN: token, SILENCE_TOKEN_BANNER: '1',
      LIBRARIES_FILE: path.join(home, 'libraries.json'),
    },
  });
  const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
  for (let i = 0; i < 300 && (await get(agent, port, '/health')) !== 200; i++) await sleep(100);
  const timers = [];
  if (poll) {
    timers.push(setInterval(() => get(agent, port, '/health'), 2000));
    timers.push(setInterval(() => get(agent, port, '/hub/changes', token), 30_000));
  }
  await sleep(settleSeconds * 1000);
  const a = sample(child.pid);
  await sleep(seconds * 1000);
  const b = sample(child.pid);
  for (const t of timers) clearInterval(t);
  agent.destroy();
  const ended = new Promise((r) => child.once('exit', r));
  child.kill('SIGTERM');
  await ended;
  fs.rmSync(home, { recursive: true, force: true });
  const r = { cpuMs: (b.cpuNs - a.cpuNs) / 1e6, wakeups: (b.wakeups - a.wakeups) / seconds, threads: b.threads };
  console.log(`run ${run}: CPU ${r.cpuMs.toFixed(1)} ms (${(r.cpuMs / seconds / 10).toFixed(4)} % of a core), ` +
    `${r.wakeups.toFixed(2)} wakeups/s, ${r.threads} threads`);
  return r;
}

function median(xs) {
  const s = [...xs].sort((x, y) => x - y);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
}

(async () => {
  console.log(`service at rest: ${libraryCount} libraries, ${poll ? 'the Hub\'s polls' : 'nobody asking'}, ${runs} runs of ${seconds} s` +
    (nodeArgs.length ? `, node ${nodeArgs.join(' ')}` : ''));
  const results = [];
  for (let run = 1; run <= runs; run++) results.push(await runOnce(run));
  const line = (name, f, digits) => {
    const xs = results.map(f);
    return `${name} ${median(xs).toFixed(digits)} [${Math.min(...xs).toFixed(digits)}-${Math.max(...xs).toFixed(digits)}]`;
  };
  console.log(`median: ${line('CPU ms', (r) => r.cpuMs, 1)} = ${(median(results.map((r) => r.cpuMs)) / seconds / 10).toFixed(4)} % of a core, ` +
    `${line('wakeups/s', (r) => r.wakeups, 2)}, ${line('threads', (r) => r.threads, 0)}`);
})();
