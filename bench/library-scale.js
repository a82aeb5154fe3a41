// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// Backup service at library scale (see library-scale.sh). Grows one library
// through the phone API (BENCH_PHONES phones at once, each sending runs of up to
// 1,000 small distinct files, Expect: 100-continue, dates over five years) to
// each size asked, and at each size measures uploads per second on the way,
// start-up, memory at rest and the database's size, and, in the service's own
// CPU time (all its threads, from /proc/<pid>/task/*/schedstat):
//   - one Hub pass (the requests the Hub makes for one profile: stats,
//     devices, activity, damaged, preview status) just after a change of the
//     database, as every pass the Hub makes reads a library that changed, and
//     the same pass with nothing changed (answers kept from the last one); and
//     each of its requests;
//   - /phone/v1/check of 10,000 hashes (half known), its time and the bytes the
//     service wrote (/proc/<pid>/io), with the marks fresh and a day old (the
//     run of median CPU of five and of three);
//   - finishing a run;
//   - the first and the oldest gallery page (CPU, HTML size);
//   - /health's p50, p99 and longest answer with nothing else asked, while Hub
//     passes run back to back, while checks of 10,000 hashes do, and both;
//   - in those loaded stretches, the longest delay of the service's event loop and
//     the longest stretch of its own work (measured inside the service by a
//     preloaded watcher): how long /health waits, and how long it would wait
//     on a machine with nothing else to run.
// A second library, with every file on one day, is filled straight into its
// database (the same store code the uploads use, without HTTP) to time the
// gallery's page of a day larger than a page.
// Prints a table and, last, one line of JSON.

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const http = require('node:http');
const net = require('node:net');
const crypto = require('node:crypto');

const SERVER_DIR = path.resolve(process.env.BENCH_SERVER_DIR || path.join(__dirname, '..', 'Server'));
const SIZES = (process.env.BENCH_SIZES || '10000,100000').split(',').map(Number);
const ONE_DAY_FILES = Number(process.env.BENCH_ONE_DAY_FILES || SIZES[SIZES.length - 1]);
const REPEATS = Number(process.env.BENCH_REPEATS || 20);
const WARM_PASSES = Number(process.env.BENCH_WARM_PASSES || 200);
const PHONES = Number(process.env.BENCH_PHONES || 4);
const PARALLEL = Number(process.env.BENCH_PARALLEL || 4); // uploads at a time, each phone
const NODE_ARGS = (process.env.BENCH_SERVICE_NODE_ARGS || '').split(' ').filter(Boolean);
const HEALTH_MS = Number(process.env.BENCH_HEALTH_MS || 10_000);
const FILL = process.env.BENCH_FILL || 'api'; // or 'direct': rows written straight into the database
const WORK = process.env.BENCH_DIR || fs.mkdtempSync(path.join(os.tmpdir(), 'pelorin-scale-'));
const Database = require(path.join(SERVER_DIR, 'node_modules', 'better-sqlite3'));

const median = (a) => { const s = [...a].sort((x, y) => x - y); return s[Math.floor((s.length - 1) / 2)]; };
const sha256 = (b) => crypto.createHash('sha256').update(b).digest('hex');
const DAY = 86400_000;

function freePort() {
  return new Promise((resolve) => {
    const s = net.createServer();
    s.listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => resolve(port)); });
  });
}

const agent = new http.Agent({ keepAlive: true, maxSockets: PHONES * PARALLEL + 4 });

function req(port, method, p, options = {}) {
  return send(port, method, p, options).catch((e) => {
    // A kept-alive connection the service closed while the bench was busy (ageing a million marks takes
    // longer than its keep-alive): asked again on a new one.
    if (e.code === 'ECONNRESET' && e.reusedSocket) return send(port, method, p, options);
    throw e;
  });
}

function send(port, method, p, { key, json, body, headers = {}, expect = false } = {}) {
  return new Promise((resolve, reject) => {
    const payload = json ? Buffer.from(JSON.stringify(json)) : body || null;
    const h = { ...headers };
    if (key) h.Authorization = `Bearer ${key}`;
    if (json) h['Content-Type'] = 'application/json';
    if (payload) h['Content-Length'] = payload.length;
    if (expect) h.Expect = '100-continue';
    const r = http.request({ host: '127.0.0.1', port, method, path: p, headers: h, agent }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    });
    r.on('error', (e) => { e.reusedSocket = r.reusedSocket; reject(e); });
    if (expect) r.on('continue', () => r.end(payload));
    else r.end(payload || undefined);
  });
}
const json = (r) => JSON.parse(r.body.toString());

/** CPU time of every thread of the process, in ms. */
function cpuMs(pid) {
  let ns = 0;
  for (const t of fs.readdirSync(`/proc/${pid}/task`)) {
    try { ns += Number(fs.readFileSync(`/proc/${pid}/task/${t}/schedstat`, 'utf8').split(' ')[0]); } catch { /* thread ended */ }
  }
  return ns / 1e6;
}

function io(pid) {
  const o = {};
  for (const line of fs.readFileSync(`/proc/${pid}/io`, 'utf8').trim().split('\n')) {
    const [k, v] = line.split(':');
    o[k] = Number(v);
  }
  return o;
}

/** Median service CPU (ms) of `fn`, run REPEATS times after one warm-up. */
/** The median service CPU of fn(), after one unmeasured run; `before` runs, unmeasured, before each. */
async function cpuOf(pid, fn, repeats = REPEATS, before = async () => {}) {
  await fn();
  const each = [];
  for (let i = 0; i < repeats; i++) {
    await before();
    const c0 = cpuMs(pid);
    await fn();
    each.push(cpuMs(pid) - c0);
  }
  return median(each);
}

function libraryEnv(root, port, key, librariesFile) {
  return {
    ...process.env, PORT: String(port), HOST: '127.0.0.1', UPLOAD_DIR: root, DB_PATH: `${root}/.pelorin/app.db`,
    LOG_DIR: `${root}/.pelorin/.logs`, PARTS_DIR: `${root}/.pelorin/.parts`, UPLOADS_TMP_DIR: `${root}/.pelorin/.staging`,
    API_TOKEN: key, SILENCE_TOKEN_BANNER: '1', LIBRARIES_FILE: librariesFile,
    // The damaged-copy check and the previews (the bench's files are not images) stay out of the figures.
    PELORIN_VERIFY_START_MS: String(3600_000), PELORIN_PREVIEW_START_MS: String(3600_000),
  };
}

/**
 * Code preloaded into the service (node -r): watches its event loop and, asked
 * over the IPC channel, answers the longest delay of a 1 ms timer since the last
 * question (wall clock: on a loaded machine it also holds the time the service
 * waited for a core) and the longest time the main thread spent on a core
 * between two ticks of that timer (/proc/self/task/<pid>/schedstat): the
 * longest stretch of the service's own work, what /health would wait on an
 * idle machine.
 */
// Loaded into every thread of the service (Node passes -r on to worker threads): it watches the main one only.
const LOOP_WATCH = `
if (require('node:worker_threads').isMainThread) {
const fs = require('node:fs');
const { monitorEventLoopDelay } = require('node:perf_hooks');
const delay = monitorEventLoopDelay({ resolution: 1 });
delay.enable();
const fd = fs.openSync('/proc/self/task/' + process.pid + '/schedstat', 'r');
const buf = Buffer.alloc(128);
const onCore = () => Number(buf.toString('latin1', 0, fs.readSync(fd, buf, 0, buf.length, 0)).split(' ')[0]) / 1e6;
let last = onCore();
let busy = 0;
setInterval(() => { const now = onCore(); busy = Math.max(busy, now - last); last = now; }, 1).unref();
process.on('message', (m) => {
  if (m !== 'loop-stall?') return;
  process.send({ delayMs: delay.max / 1e6, busyMs: busy });
  delay.reset();
  busy = 0;
  last = onCore();
});
process.channel.unref();
}
`;

/** The service's longest event-loop delay and longest stretch of work (ms) since the last call. */
function loopStall(proc) {
  return new Promise((resolve) => {
    const onMessage = (m) => {
      if (!m || typeof m.delayMs !== 'number') return;
      proc.off('message', onMessage);
      resolve(m);
    };
    proc.on('message', onMessage);
    proc.send('loop-stall?');
  });
}

/** Waits until the port's library is open (its /health says ready); fails if the service `proc` ends first. */
async function waitReady(port, proc) {
  for (const end = Date.now() + 600_000; Date.now() < end;) {
    if (proc.exitCode !== null || proc.signalCode !== null) throw new Error(`service ended (${proc.exitCode ?? proc.signalCode})`);
    try {
      const r = await req(port, 'GET', '/health');
      if (r.status === 200 && json(r).library === 'ready') return;
    } catch { /* starting */ }
    await new Promise((r) => setTimeout(r, 10));
  }
  throw new Error('service did not start');
}

const rssMib = (pid) => Number(fs.readFileSync(`/proc/${pid}/status`, 'utf8').match(/VmRSS:\s+(\d+)/)[1]) / 1024;

/** The database's size on disk (with its write-ahead log), MiB. */
function dbMib(dbFile) {
  let bytes = 0;
  for (const f of [dbFile, `${dbFile}-wal`]) { try { bytes += fs.statSync(f).size; } catch { /* no log */ } }
  return bytes / 2 ** 20;
}

/** Fills a library's database with `count` files all taken on one day, through the service's own store. */
function fillOneDay(folder, count) {
  const { Store, iso } = require(path.join(SERVER_DIR, 'lib', 'store'));
  fs.mkdirSync(path.join(folder, '.pelorin'), { recursive: true });
  const store = new Store(path.join(folder, '.pelorin', 'app.db'));
  const t0 = Date.UTC(2024, 4, 1, 6);
  store.db.transaction(() => {
    for (let i = 0; i < count; i++) {
      store.addFile({ sha256: sha256(`one day ${i}`), rel_path: `2024/05/IMG_${i}.JPG`, size: 2000, media: 'photo', device_id: null,
        run_id: null, original_name: `IMG_${i}.JPG`, taken_at: iso(t0 + i * 100), day: '2024-05-01' });
    }
  })();
  store.close();
}

/**
 * Fills the library's database straight to `size` files (the service stopped):
 * one phone (paired, with a device key), rows as the uploads make them (five
 * years of dates, one in ten a video), and one finished run per 1,000 files.
 */
function fillDirect(dbFile, phone, from, size) {
  const { Store, iso } = require(path.join(SERVER_DIR, 'lib', 'store'));
  const keys = require(path.join(SERVER_DIR, 'lib', 'keys'));
  fs.mkdirSync(path.dirname(dbFile), { recursive: true });
  const store = new Store(dbFile);
  if (!phone.key) {
    const secret = crypto.randomBytes(32).toString('hex');
    phone.key = `dbench.${secret}`;
    store.addDevice({ id: 'dbench', reported_name: 'bench phone', phone_tag: null, model: null, key_hash: keys.hashSecret(secret),
      key_tag: 'bench', created_at: iso() });
  }
  for (let start = from; start < size; start += 50_000) {
    store.db.transaction(() => {
      for (let i = start; i < Math.min(size, start + 50_000); i++) {
        if (i % 1000 === 0) store.recordRun({ id: `rb${i}`, deviceId: 'dbench', deviceName: 'bench phone', trigger: 'bench', outcome: 'done' });
        const sha = sha256(`bench file ${i}`);
        const taken = new Date(Date.UTC(2020, 0, 1) + (i * 7919 % 1826) * DAY + (i % 86400) * 1000).toISOString();
        const name = i % 10 === 0 ? `VID_${i}.MP4` : `IMG_${i}.JPG`;
        store.addFile({ sha256: sha, rel_path: `${taken.slice(0, 4)}/${taken.slice(5, 7)}/${name}`, size: 2_000_000 + (i % 5000) * 1000,
          media: i % 10 === 0 ? 'video' : 'photo', device_id: 'dbench', run_id: `rb${i - (i % 1000)}`, original_name: name,
          taken_at: taken, day: taken.slice(0, 10) });
      }
    })();
  }
  store.close();
}

class Phone {
  /** Phone `index` of `count`; `state` ({key, n}) is what a resumed bench kept of it. */
  constructor(port, libraryKey, index, count, state = {}) {
    Object.assign(this, { port, libraryKey, index, count, key: state.key, n: state.n || 0 });
  }

  async pair() {
    this.key = json(await req(this.port, 'POST', '/phone/v1/pair', { key: this.libraryKey, json: { name: `bench phone ${this.index}` } })).device_key;
  }

  state() { return { key: this.key, n: this.n }; }

  /** One run of up to 1,000 new small files, PARALLEL uploads at a time. */
  async run(count) {
    const run = json(await req(this.port, 'POST', '/phone/v1/runs', { key: this.key, json: { trigger: 'bench' } }));
    let next = 0;
    const worker = async () => {
      while (next < count) {
        next++;
        // The library's i-th file, counted over every phone: its date spread over five years.
        const i = this.n++ * this.count + this.index;
        const body = Buffer.concat([Buffer.from(`bench file ${i} `), crypto.randomBytes(64)]);
        const sha = sha256(body);
        const taken = new Date(Date.UTC(2020, 0, 1) + (i * 7919 % 1826) * DAY + (i % 86400) * 1000).toISOString();
        const q = new URLSearchParams({ name: `IMG_${i}.JPG`, sha256: sha, taken_at: taken });
        const r = await req(this.port, 'PUT', `/phone/v1/runs/${run.run_id}/files?${q}`, { key: this.key, body, expect: true });
        if (r.status !== 201) throw new Error(`upload answered ${r.status} ${r.body}`);
      }
    };
    await Promise.all(Array.from({ length: PARALLEL }, worker));
    return run.run_id;
  }

  finish(runId) {
    return req(this.port, 'POST', `/phone/v1/runs/${runId}/finish`, { key: this.key, json: { outcome: 'done', detail: '' } });
  }
}

async function galleryCookie(port, key) {
  const r = await req(port, 'GET', `/gallery?lang=en&token=${encodeURIComponent(key)}`);
  return r.headers['set-cookie'][0].split(';')[0];
}

async function measure(ctx, size) {
  const { pid, port, key, phone, proc } = ctx;
  const get = (p) => req(port, 'GET', p, { key });
  const hubRequests = ['/gallery/devices/stats', '/gallery/devices', '/gallery/activity?days=30',
    '/gallery/damaged', '/gallery/preview-status'];
  const pass = async () => { for (const p of hubRequests) await get(p); };
  // A change of the database between passes, as a phone's backup makes: the phone renamed.
  const deviceId = json(await get('/gallery/devices'))[0].id;
  let renames = 0;
  const change = () => req(port, 'PATCH', `/gallery/devices/${encodeURIComponent(deviceId)}`,
    { key, json: { name: `bench phone ${++renames}` } });
  const out = { files: size };
  // The service as one that has run a while (the Hub's passes and health polls compile its request paths): a
  // service started just now (the direct fill) spends more on each of its first few hundred requests.
  for (let i = 0; i < WARM_PASSES; i++) { await change(); await pass(); }
  out.hub_pass_cpu_ms = await cpuOf(pid, pass, REPEATS, change);
  out.hub_pass_unchanged_cpu_ms = await cpuOf(pid, pass);
  for (const p of ['/gallery/devices/stats', '/gallery/devices', '/gallery/damaged', '/gallery/activity?days=30', '/gallery/preview-status']) {
    out[`cpu_ms ${p}`] = await cpuOf(pid, () => get(p));
  }

  // The check of 10,000 hashes, half known (spread over the whole library, as a phone's camera roll
  // is): marks fresh (a second check the same day), then a day old.
  const known = knownSpread(ctx.dbFile, 5000);
  const list = [...known, ...Array.from({ length: 5000 }, (_, i) => sha256(`unknown ${size} ${i}`))];
  const check = async () => {
    const io0 = io(pid);
    const c0 = cpuMs(pid);
    const t0 = process.hrtime.bigint();
    const r = await req(port, 'POST', '/phone/v1/check', { key: phone.key, json: { sha256: list } });
    const ms = Number(process.hrtime.bigint() - t0) / 1e6;
    const cpu = cpuMs(pid) - c0;
    const io1 = io(pid);
    const need = json(r).need.length;
    if (need !== 5000) throw new Error(`check needs ${need} files`);
    return { ms, cpu, wchar: io1.wchar - io0.wchar - r.body.length, disk: io1.write_bytes - io0.write_bytes };
  };
  // Each figure is the run of median CPU: five with the marks fresh, three with them a day old.
  const medianRun = (runs) => [...runs].sort((a, b) => a.cpu - b.cpu)[Math.floor((runs.length - 1) / 2)];
  await check();
  const freshRuns = [];
  for (let i = 0; i < 5; i++) freshRuns.push(await check());
  const fresh = medianRun(freshRuns);
  const staleRuns = [];
  for (let i = 0; i < 3; i++) {
    const db = new Database(ctx.dbFile);
    db.pragma('busy_timeout = 5000');
    // Every file's mark two days old, as after weeks of daily checks (in offers too, where the service keeps them).
    const old = Date.now() - 2 * DAY;
    db.prepare('UPDATE files SET offered_at = ?').run(new Date(old).toISOString());
    if (db.prepare("SELECT 1 FROM sqlite_master WHERE name = 'offers'").get()) {
      db.prepare('INSERT OR REPLACE INTO offers (file_id, at) SELECT id, ? FROM files').run(Math.floor(old / 1000));
    }
    db.pragma('wal_checkpoint(TRUNCATE)');
    db.close();
    staleRuns.push(await check());
  }
  const stale = medianRun(staleRuns);
  Object.assign(out, {
    check_ms_fresh: fresh.ms, check_cpu_ms_fresh: fresh.cpu, check_written_mib_fresh: fresh.wchar / 2 ** 20,
    check_ms_day_old: stale.ms, check_cpu_ms_day_old: stale.cpu, check_written_mib_day_old: stale.wchar / 2 ** 20,
    check_disk_mib_day_old: stale.disk / 2 ** 20,
  });

  // Finishing a run (without added_today: the service counts today's files of the phone).
  const finishes = [];
  for (let i = 0; i < 5; i++) {
    const run = json(await req(port, 'POST', '/phone/v1/runs', { key: phone.key, json: {} }));
    const c0 = cpuMs(pid);
    await phone.finish(run.run_id);
    finishes.push(cpuMs(pid) - c0);
  }
  out.finish_cpu_ms = median(finishes);

  // Gallery pages: the newest, and the oldest (days before the second-oldest day).
  const cookie = await galleryCookie(port, key);
  const page = (p) => req(port, 'GET', p, { headers: { Cookie: cookie } });
  const rdb = new Database(ctx.dbFile, { readonly: true });
  const oldest = rdb.prepare('SELECT DISTINCT day FROM files ORDER BY day LIMIT 2').all().map((r) => r.day);
  rdb.close();
  const oldestPath = `/gallery?lang=en&before=${oldest[oldest.length - 1]}`;
  out.gallery_first_cpu_ms = await cpuOf(pid, () => page('/gallery?lang=en'), 10);
  out.gallery_first_kb = (await page('/gallery?lang=en')).body.length / 1000;
  out.gallery_oldest_cpu_ms = await cpuOf(pid, () => page(oldestPath), 10);
  out.gallery_oldest_kb = (await page(oldestPath)).body.length / 1000;

  // /health's answer times (p50, p99, longest) asked by a process of its own: with nothing else asked (what the
  // machine's own load adds), while Hub passes, each after a change, run back to back (on their own connection),
  // while phones' checks of 10,000 hashes run back to back, and while both do; with, in each loaded stretch, the
  // longest delay of the service's event loop and the longest stretch of its own work.
  Object.assign(out, prefixed('health_quiet', await healthTimes(port, HEALTH_MS)));
  const passLoop = async (on) => { let n = 0; while (on.running) { await change(); await pass(); n++; } return n; };
  const checkLoop = async (on) => {
    let n = 0;
    while (on.running) { await req(port, 'POST', '/phone/v1/check', { key: phone.key, json: { sha256: list } }); n++; }
    return n;
  };
  for (const [name, loops] of [['passes', [passLoop]], ['checks', [checkLoop]], ['passes_checks', [passLoop, checkLoop]]]) {
    await loopStall(proc);
    const on = { running: true };
    const counts = loops.map((loop) => loop(on));
    Object.assign(out, prefixed(`health_during_${name}`, await healthTimes(port, HEALTH_MS)));
    on.running = false;
    out[`${name}_done_during_health`] = (await Promise.all(counts)).join('+');
    const stall = await loopStall(proc);
    out[`loop_delay_during_${name}_ms`] = stall.delayMs;
    out[`loop_busy_during_${name}_ms`] = stall.busyMs;
  }
  return out;
}

/** `count` hashes of the library's files, spread evenly over the whole of it. */
function knownSpread(dbFile, count) {
  const db = new Database(dbFile, { readonly: true });
  const { n } = db.prepare('SELECT max(id) AS n FROM files').get();
  const step = Math.max(1, Math.floor(n / count));
  const known = db.prepare('SELECT sha256 FROM files WHERE id % ? = 0 LIMIT ?').pluck().all(step, count);
  db.close();
  return known;
}

const prefixed = (prefix, o) => Object.fromEntries(Object.entries(o).map(([k, v]) => [`${prefix}_${k}`, v]));

/**
 * /health's answer times over `forMs` (p50, p99 and longest, ms, and how many), asked one after another on one
 * kept-alive connection by a process of its own (this one is busy sending the load, which would add its own
 * stalls to the figures).
 */
async function healthTimes(port, forMs) {
  const poller = spawn(process.execPath, ['-e', `
    const http = require('node:http');
    const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
    const get = () => new Promise((resolve, reject) => {
      http.get({ host: '127.0.0.1', port: ${port}, path: '/health', agent }, (res) => { res.resume(); res.on('end', resolve); })
        .on('error', reject);
    });
    (async () => {
      const times = [];
      const end = Date.now() + ${forMs};
      while (Date.now() < end) {
        const t0 = process.hrtime.bigint();
        await get();
        times.push(Number(process.hrtime.bigint() - t0) / 1e6);
        await new Promise((r) => setTimeout(r, 2));
      }
      agent.destroy();
      console.log(JSON.stringify(times));
    })();`], { stdio: ['ignore', 'pipe', 'inherit'] });
  let out = '';
  poller.stdout.on('data', (c) => { out += c; });
  await new Promise((r) => poller.on('exit', r));
  const times = JSON.parse(out).sort((a, b) => a - b);
  const at = (q) => times[Math.min(times.length - 1, Math.ceil(q * times.length) - 1)];
  return { p50_ms: at(0.5), p99_ms: at(0.99), max_ms: times[times.length - 1], n: times.length };
}

async function measureOneDay(pid, port, key) {
  const cookie = await galleryCookie(port, key);
  const page = (p) => req(port, 'GET', p, { headers: { Cookie: cookie } });
  const first = await page('/gallery?lang=en');
  const m = /after=(\d+)/.exec(first.body.toString());
  const second = m ? `/gallery?lang=en&after=${m[1]}` : null;
  return {
    one_day_files: ONE_DAY_FILES,
    one_day_first_cpu_ms: await cpuOf(pid, () => page('/gallery?lang=en'), 10),
    one_day_first_kb: first.body.length / 1000,
    one_day_second_cpu_ms: second ? await cpuOf(pid, () => page(second), 10) : null,
    service_peak_rss_mib: Number(fs.readFileSync(`/proc/${pid}/status`, 'utf8').match(/VmHWM:\s+(\d+)/)[1]) / 1024,
  };
}

async function main() {
  console.log(`work folder ${WORK}, service ${SERVER_DIR}, sizes ${SIZES.join(', ')}, ${PHONES} phones x ${PARALLEL} uploads`);
  const root = path.join(WORK, 'library');
  const oneDay = path.join(WORK, 'one-day');
  fs.mkdirSync(root, { recursive: true });
  // What a kept BENCH_DIR's library already holds (its key, phones and size): the bench goes on growing it from there.
  const stateFile = path.join(WORK, 'state.json');
  const kept = fs.existsSync(stateFile) ? JSON.parse(fs.readFileSync(stateFile, 'utf8')) : null;
  if (kept && kept.fill !== FILL) throw new Error(`${WORK} was filled ${kept.fill}, not ${FILL}`);
  if (!fs.existsSync(path.join(oneDay, '.pelorin', 'app.db'))) {
    const tFill = Date.now();
    fillOneDay(oneDay, ONE_DAY_FILES);
    console.log(`one-day library: ${ONE_DAY_FILES} files written into its database in ${Date.now() - tFill} ms`);
    fs.writeFileSync(path.join(oneDay, '.pelorin', 'server-secrets.json'), JSON.stringify({ apiToken: crypto.randomBytes(32).toString('hex') }), { mode: 0o600 });
  }
  const oneDayKey = JSON.parse(fs.readFileSync(path.join(oneDay, '.pelorin', 'server-secrets.json'), 'utf8')).apiToken;
  const [port, oneDayPort] = [await freePort(), await freePort()];
  const librariesFile = path.join(WORK, 'libraries.json');
  fs.writeFileSync(librariesFile, JSON.stringify({ version: 1, people: [{ id: 'one-day', name: 'One day', folder: oneDay, port: oneDayPort }] }));
  const key = kept ? kept.key : crypto.randomBytes(32).toString('hex');
  const dbFile = path.join(root, '.pelorin', 'app.db');
  const loopWatch = path.join(WORK, 'loop-watch.js');
  fs.writeFileSync(loopWatch, LOOP_WATCH);
  let proc = null;
  // Returns the start-up time: from the process's start to its library open.
  const startService = async () => {
    const t0 = process.hrtime.bigint();
    proc = spawn(process.execPath, [...NODE_ARGS, '-r', loopWatch, 'server.js'], { cwd: SERVER_DIR, stdio: ['ignore', 'ignore', 'inherit', 'ipc'],
      env: libraryEnv(root, port, key, librariesFile) });
    await waitReady(port, proc);
    const ms = Number(process.hrtime.bigint() - t0) / 1e6;
    await waitReady(oneDayPort, proc);
    return ms;
  };
  const stopService = async () => {
    if (proc.exitCode !== null || proc.signalCode !== null) return;
    const exited = new Promise((r) => proc.once('exit', r));
    proc.kill('SIGTERM');
    await exited;
    agent.destroy();
  };
  const results = [];
  try {
    // (A run cut short by a stopped bench left fewer files than it counted: the library's own count is taken.)
    let grown = kept ? new Database(dbFile, { readonly: true }).prepare('SELECT count(*) FROM files').pluck().get() : 0;
    const phones = Array.from({ length: FILL === 'api' ? PHONES : 1 },
      (_, i) => new Phone(port, key, i, PHONES, kept ? kept.phones[i] : {}));
    if (kept && kept.phones.length !== phones.length) throw new Error(`${WORK} was grown by ${kept.phones.length} phones`);
    const save = () => {
      fs.writeFileSync(`${stateFile}.new`, JSON.stringify({ fill: FILL, key, grown, phones: phones.map((p) => p.state()) }), { mode: 0o600 });
      fs.renameSync(`${stateFile}.new`, stateFile);
    };
    if (FILL === 'api') {
      await startService();
      for (const phone of phones) if (!phone.key) await phone.pair();
      save();
    }
    for (const size of SIZES) {
      if (size < grown) continue;
      const [from, tGrow] = [grown, Date.now()];
      if (FILL === 'direct') {
        if (proc) await stopService();
        fillDirect(dbFile, phones[0], grown, size);
        grown = size;
        save();
      }
      // Each phone backs up runs of up to 1,000 files, all phones at once, until the library holds `size`.
      const growPhone = async (phone) => {
        while (grown < size) {
          const n = Math.min(1000, Math.ceil((size - grown) / PHONES));
          grown += n;
          await phone.finish(await phone.run(n));
          save();
        }
      };
      const progress = setInterval(() => console.log(`  ${grown} files, ${((grown - from) / ((Date.now() - tGrow) / 1000)).toFixed(0)} uploads/s (load ${os.loadavg()[0].toFixed(1)})`), 60_000);
      await Promise.all(phones.map(growPhone)).finally(() => clearInterval(progress));
      const secs = (Date.now() - tGrow) / 1000;
      const out = { files: size, load: os.loadavg()[0] };
      if (grown > from) out[FILL === 'api' ? 'uploads_per_s' : 'direct_rows_per_s'] = (grown - from) / secs;
      console.log(`grown to ${grown} files ${FILL === 'api' ? 'through the phone API' : 'straight into the database'} in ${secs.toFixed(0)} s (load ${os.loadavg()[0].toFixed(1)})`);
      // Start-up and memory at rest, of a service started on the library as it now is.
      if (proc) await stopService();
      out.startup_ms = await startService();
      await new Promise((r) => setTimeout(r, 3000));
      out.idle_rss_mib = rssMib(proc.pid);
      out.db_mib = dbMib(dbFile);
      Object.assign(out, await measure({ pid: proc.pid, proc, port, key, phone: phones[0], dbFile }, size));
      out.load_after = os.loadavg()[0];
      results.push(out);
      console.log(JSON.stringify(out));
    }
    results.push(await measureOneDay(proc.pid, oneDayPort, oneDayKey));
  } finally {
    if (proc) await stopService();
    agent.destroy();
    if (!process.env.BENCH_DIR) fs.rmSync(WORK, { recursive: true, force: true }); // a million files take half a gigabyte
  }
  const fmt = (v) => (typeof v === 'number' ? (Number.isInteger(v) ? String(v) : v.toFixed(2)) : String(v));
  for (const r of results) {
    console.log('---');
    for (const [k, v] of Object.entries(r)) console.log(`${k.padEnd(40)} ${fmt(v)}`);
  }
  console.log(JSON.stringify(results));
}

main().catch((e) => { console.error(e); process.exit(1); });
