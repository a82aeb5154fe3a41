// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// Backup service benchmark (see service-bench.sh):
//  1. upload throughput of one 200 MB file over loopback (pair, open a run,
//     PUT the file) against Node's own bare loopback receive of the same bytes
//     (interleaved: each upload right after a bare receive) and a plain `cp`;
//  2. latency of GET /health (median and 99th percentile).
// Each upload and each bare receive also gives the receiver's CPU time (/proc/<pid>/schedstat).
// BENCH_MODE=previews instead times the same uploads into a library whose
// previews are being made against one with none waiting (see previewsMode()).
// Prints a human summary and, last, one line of JSON.

const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const http = require('node:http');
const net = require('node:net');
const crypto = require('node:crypto');

const SERVER_DIR = path.resolve(process.env.BENCH_SERVER_DIR || path.join(__dirname, '..', 'Server'));
const SIZE_MB = Number(process.env.BENCH_SIZE_MB || 200);
const REPEATS = Number(process.env.BENCH_REPEATS || 5);
const PHOTOS = Number(process.env.BENCH_PHOTOS || 40);
const HEALTH_N = Number(process.env.BENCH_HEALTH_REQUESTS || 2000);
const WORK = process.env.BENCH_DIR || fs.mkdtempSync(path.join(os.tmpdir(), 'pelorin-bench-'));

const median = (a) => { const s = [...a].sort((x, y) => x - y); return s[Math.floor((s.length - 1) / 2)]; };
const pct = (a, p) => { const s = [...a].sort((x, y) => x - y); return s[Math.min(s.length - 1, Math.ceil((p / 100) * s.length) - 1)]; };
const range = (a) => [Math.min(...a), Math.max(...a)];
const ms = (t0) => Number(process.hrtime.bigint() - t0) / 1e6;
/** CPU time a process has run, all its threads, in ms (the first field of each /proc/<pid>/task/<tid>/schedstat). */
const threadCpuMs = (pid, tid) => {
  try { return Number(fs.readFileSync(`/proc/${pid}/task/${tid}/schedstat`, 'utf8').split(' ')[0]) / 1e6; } catch { return 0; }
};
const cpuMs = (pid) => fs.readdirSync(`/proc/${pid}/task`).reduce((sum, tid) => sum + threadCpuMs(pid, tid), 0);

function freePort() {
  return new Promise((resolve) => {
    const s = net.createServer();
    s.listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => resolve(port)); });
  });
}

function req(port, method, p, { key, json, agent } = {}) {
  return new Promise((resolve, reject) => {
    const body = json ? Buffer.from(JSON.stringify(json)) : null;
    const headers = {};
    if (key) headers.Authorization = `Bearer ${key}`;
    if (body) { headers['Content-Type'] = 'application/json'; headers['Content-Length'] = body.length; }
    const r = http.request({ host: '127.0.0.1', port, method, path: p, headers, agent: agent || false }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, text: Buffer.concat(chunks).toString() }));
    });
    r.on('error', reject);
    r.end(body || undefined);
  });
}

function upload(port, key, runId, file, sha) {
  return new Promise((resolve, reject) => {
    const size = fs.statSync(file).size;
    const q = new URLSearchParams({ name: path.basename(file), sha256: sha });
    const r = http.request({
      host: '127.0.0.1', port, method: 'PUT', path: `/phone/v1/runs/${runId}/files?${q}`, agent: false,
      headers: { Authorization: `Bearer ${key}`, 'Content-Length': size, Expect: '100-continue' },
    }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, text: Buffer.concat(chunks).toString() }));
    });
    r.on('error', reject);
    r.on('continue', () => fs.createReadStream(file, { highWaterMark: 1 << 20 }).pipe(r));
  });
}

function makeFiles(count) {
  // `count` files of SIZE_MB that differ in their first bytes (so none is a duplicate of another).
  const base = crypto.randomBytes(1 << 20);
  const files = [];
  for (let i = 0; i < count; i++) {
    const f = path.join(WORK, `src-${i}.mov`);
    const fd = fs.openSync(f, 'w');
    for (let m = 0; m < SIZE_MB; m++) {
      const block = Buffer.from(base);
      block.writeUInt32BE(m, 0);
      block.writeUInt32BE(i, 4);
      fs.writeSync(fd, block);
    }
    fs.fsyncSync(fd);
    fs.closeSync(fd);
    files.push(f);
  }
  return files;
}

function sha256(file) {
  const h = crypto.createHash('sha256');
  const fd = fs.openSync(file, 'r');
  const buf = Buffer.alloc(1 << 22);
  let n;
  while ((n = fs.readSync(fd, buf, 0, buf.length, null)) > 0) h.update(buf.subarray(0, n));
  fs.closeSync(fd);
  return h.digest('hex');
}

/** Node's own loopback TCP ceiling: the same file sent to a sink process that discards it. */
async function tcpBaseline(file) {
  const sink = spawn(process.execPath, ['-e', `
    const net = require('net');
    const s = net.createServer((c) => { let n = 0; c.on('data', (d) => { n += d.length; }); c.on('end', () => c.end(String(n))); });
    s.listen(0, '127.0.0.1', () => console.log(s.address().port));`], { stdio: ['ignore', 'pipe', 'inherit'] });
  const port = await new Promise((r) => sink.stdout.once('data', (d) => r(Number(String(d).trim()))));
  const cpu0 = cpuMs(sink.pid);
  const t0 = process.hrtime.bigint();
  await new Promise((resolve, reject) => {
    const c = net.connect(port, '127.0.0.1', () => fs.createReadStream(file, { highWaterMark: 1 << 20 }).pipe(c));
    c.on('data', () => resolve());
    c.on('error', reject);
  });
  const t = ms(t0);
  const cpu = cpuMs(sink.pid) - cpu0;
  sink.kill();
  return { t, cpu };
}

function timeCp(src, dst, sync) {
  try { fs.unlinkSync(dst); } catch { /* none */ }
  const t0 = process.hrtime.bigint();
  execFileSync('cp', [src, dst]);
  if (sync) execFileSync('sync', [dst]); // coreutils sync FILE: fsync of that file
  const t = ms(t0);
  fs.unlinkSync(dst);
  return t;
}

/**
 * Starts the service on one library folder (the single-library settings, no
 * libraries file) and waits for /health. extraEnv: more settings (PELORIN_*).
 */
async function startService(folder, key, extraEnv = {}) {
  const port = await freePort();
  const nodeArgs = (process.env.BENCH_SERVICE_NODE_ARGS || '').split(' ').filter(Boolean); // e.g. --cpu-prof
  const proc = spawn(process.execPath, [...nodeArgs, 'server.js'], {
    cwd: SERVER_DIR,
    stdio: ['ignore', 'ignore', 'inherit'],
    env: {
      ...process.env, PORT: String(port), HOST: '127.0.0.1', UPLOAD_DIR: folder, DB_PATH: `${folder}/.pelorin/app.db`,
      LOG_DIR: `${folder}/.pelorin/.logs`, PARTS_DIR: `${folder}/.pelorin/.parts`, UPLOADS_TMP_DIR: `${folder}/.pelorin/.staging`,
      API_TOKEN: key, SILENCE_TOKEN_BANNER: '1', LIBRARIES_FILE: path.join(WORK, 'none.json'), ...extraEnv,
    },
  });
  const exited = new Promise((r) => proc.on('exit', r));
  const stop = async () => { proc.kill('SIGTERM'); await exited; };
  for (let i = 0; ; i++) {
    try { if ((await req(port, 'GET', '/health')).status === 200) break; } catch { /* starting */ }
    if (i > 200) { await stop(); throw new Error('service did not start'); }
    await new Promise((r) => setTimeout(r, 50));
  }
  return { port, proc, key, stop };
}

/** The processes at work whose parent is `pid` (a preview tool), leaving out ones ended, ending or killed. */
function childrenOf(pid) {
  const PF_EXITING = 0x4;
  const out = [];
  for (const d of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${d}/stat`, 'utf8');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(f[1]) !== pid || /[ZX]/.test(f[0]) || (Number(f[6]) & PF_EXITING)) continue;
      // Killed but not yet run to its end (a nice 19 process on a busy machine waits a while): it does no work.
      const status = fs.readFileSync(`/proc/${d}/status`, 'utf8');
      const pending = ['SigPnd', 'ShdPnd'].reduce((m, k) => m | BigInt(`0x${new RegExp(`^${k}:\\s*(\\S+)`, 'm').exec(status)[1]}`), 0n);
      if ((pending & (1n << 8n)) === 0n) out.push(Number(d));
    } catch { /* gone */ }
  }
  return out;
}

/** `count` distinct 12-megapixel JPEGs (one picture, a different trailer each), made once by ffmpeg. */
function makePhotos(count) {
  const photo = path.join(WORK, 'photo.jpg');
  if (!fs.existsSync(photo)) {
    execFileSync('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'testsrc2=s=4000x3000,noise=alls=25:allf=t',
      '-frames:v', '1', '-q:v', '3', photo]);
  }
  const base = fs.readFileSync(photo);
  return Array.from({ length: count }, (_, i) => ({ name: `IMG_${1000 + i}.JPG`, body: Buffer.concat([base, Buffer.from(`photo ${i}`)]) }));
}

function putBody(port, key, runId, name, body) {
  return new Promise((resolve, reject) => {
    const q = new URLSearchParams({ name, sha256: crypto.createHash('sha256').update(body).digest('hex') });
    const r = http.request({
      host: '127.0.0.1', port, method: 'PUT', path: `/phone/v1/runs/${runId}/files?${q}`, agent: false,
      headers: { Authorization: `Bearer ${key}`, 'Content-Length': body.length },
    }, (res) => { res.resume(); res.on('end', () => resolve(res.statusCode)); });
    r.on('error', reject);
    r.end(body);
  });
}

/**
 * Upload throughput while previews are being made against none waiting: two
 * libraries, "waiting" (PHOTOS 12 MP JPEGs stored while previews were held
 * back) and "none" (empty). Only one service runs at a time: for each repeat it
 * starts on one library, (waiting) lets a preview job get under way, times one
 * upload, and stops; the two libraries alternate, their order swapped every
 * repeat. While each upload runs, the service's child processes at work (preview
 * tools, not counting ones killed or ending) are sampled every 20 ms.
 */
async function previewsMode() {
  console.log(`work folder ${WORK} (${SIZE_MB} MB uploads, ${REPEATS} repeats, ${PHOTOS} photos waiting for previews)`);
  const files = makeFiles(2 * REPEATS);
  const shas = files.map(sha256);
  const libs = {};
  for (const label of ['waiting', 'none']) {
    const folder = path.join(WORK, `library-${label}`);
    fs.mkdirSync(folder);
    const key = crypto.randomBytes(32).toString('hex');
    const svc = await startService(folder, key, { PELORIN_PREVIEW_START_MS: String(3600_000) });
    try {
      const paired = JSON.parse((await req(svc.port, 'POST', '/phone/v1/pair', { key, json: { name: 'bench' } })).text);
      libs[label] = { folder, key, device: paired.device_key };
      if (label === 'waiting') {
        const run = JSON.parse((await req(svc.port, 'POST', '/phone/v1/runs', { key: paired.device_key, json: {} })).text);
        for (const p of makePhotos(PHOTOS)) {
          const status = await putBody(svc.port, paired.device_key, run.run_id, p.name, p.body);
          if (status !== 201) throw new Error(`photo upload answered ${status}`);
        }
        await req(svc.port, 'POST', `/phone/v1/runs/${run.run_id}/finish`, { key: paired.device_key, json: { outcome: 'done' } });
      }
    } finally {
      await svc.stop();
    }
  }
  const times = { waiting: [], none: [] };
  const toolMs = [];
  const remaining = [];
  let next = 0;
  for (let i = 0; i < REPEATS; i++) {
    for (const label of (i % 2 ? ['none', 'waiting'] : ['waiting', 'none'])) {
      const l = libs[label];
      const svc = await startService(l.folder, l.key, { PELORIN_PREVIEW_START_MS: '0', PELORIN_PREVIEW_IDLE_MS: '100' });
      try {
        if (label === 'waiting') {
          // A preview job under way when the backup begins, as when a phone arrives mid-work.
          const t0 = Date.now();
          while (childrenOf(svc.proc.pid).length === 0) {
            if (Date.now() - t0 > 20_000) throw new Error('no preview job started');
            await new Promise((r) => setTimeout(r, 10));
          }
        }
        const run = JSON.parse((await req(svc.port, 'POST', '/phone/v1/runs', { key: l.device, json: {} })).text);
        let busy = 0;
        const sampler = setInterval(() => { if (childrenOf(svc.proc.pid).length > 0) busy += 20; }, 20);
        const t0 = process.hrtime.bigint();
        const r = await upload(svc.port, l.device, run.run_id, files[next], shas[next]);
        times[label].push(ms(t0));
        clearInterval(sampler);
        next++;
        if (r.status !== 201) throw new Error(`upload answered ${r.status} ${r.text}`);
        if (label === 'waiting') {
          toolMs.push(busy);
          remaining.push(JSON.parse((await req(svc.port, 'GET', '/gallery/preview-status', { key: l.key })).text).remaining);
        }
        await req(svc.port, 'POST', `/phone/v1/runs/${run.run_id}/finish`, { key: l.device, json: { outcome: 'done' } });
      } finally {
        await svc.stop();
      }
    }
  }
  const mbps = (t) => +((SIZE_MB * 1.048576) / (t / 1000)).toFixed(0);
  const pairs = times.waiting.map((w, i) => +(times.none[i] / w).toFixed(2));
  const result = {
    size_mb: SIZE_MB,
    repeats: REPEATS,
    photos_waiting: PHOTOS,
    upload_mb_s_previews_waiting: times.waiting.map(mbps),
    upload_mb_s_none_waiting: times.none.map(mbps),
    upload_mb_s_previews_waiting_median: mbps(median(times.waiting)),
    upload_mb_s_none_waiting_median: mbps(median(times.none)),
    waiting_vs_none_each: pairs,
    waiting_vs_none_median: median(pairs),
    waiting_vs_none_range: range(pairs),
    preview_tool_alive_ms_during_upload: toolMs,
    previews_remaining_after_each: remaining,
  };
  console.log(`upload with previews waiting ${result.upload_mb_s_previews_waiting_median} MB/s, none waiting ${result.upload_mb_s_none_waiting_median} MB/s`);
  console.log(`waiting / none per pair: median ${result.waiting_vs_none_median}, range ${result.waiting_vs_none_range.join('–')} (target >= 0.90)`);
  console.log(`a preview tool still ran during the upload for ${toolMs.join(', ')} ms; previews left ${remaining.join(', ')}`);
  console.log(JSON.stringify(result));
}

async function throughputMode() {
  console.log(`work folder ${WORK} (${SIZE_MB} MB file, ${REPEATS} repeats)`);
  const files = makeFiles(REPEATS);
  const shas = files.map(sha256);
  const lib = path.join(WORK, 'library');
  fs.mkdirSync(lib);

  // cp on the same disk: into the library folder's drive.
  const cpPlain = files.map((f) => timeCp(f, path.join(lib, 'cp-copy.mov'), false));
  const cpSync = files.map((f) => timeCp(f, path.join(lib, 'cp-copy.mov'), true));


  const svc = await startService(lib, crypto.randomBytes(32).toString('hex'));
  const { port, proc, key } = svc;
  try {
    const paired = JSON.parse((await req(port, 'POST', '/phone/v1/pair', { key, json: { name: 'bench' } })).text);
    const run = JSON.parse((await req(port, 'POST', '/phone/v1/runs', { key: paired.device_key, json: {} })).text);
    // Each upload right after a bare receive of the same file, so that a shared machine's changing load hits both alike.
    const up = [];
    const upCpu = [];
    const upMainCpu = []; // the service's main thread alone: it receives every byte
    const tcp = [];
    const tcpCpu = [];
    for (let i = 0; i < files.length; i++) {
      const b = await tcpBaseline(files[i]);
      tcp.push(b.t);
      tcpCpu.push(b.cpu);
      const cpu0 = cpuMs(proc.pid);
      const main0 = threadCpuMs(proc.pid, proc.pid);
      const t0 = process.hrtime.bigint();
      const r = await upload(port, paired.device_key, run.run_id, files[i], shas[i]);
      up.push(ms(t0));
      upCpu.push(cpuMs(proc.pid) - cpu0);
      upMainCpu.push(threadCpuMs(proc.pid, proc.pid) - main0);
      if (r.status !== 201) throw new Error(`upload answered ${r.status} ${r.text}`);
    }
    await req(port, 'POST', `/phone/v1/runs/${run.run_id}/finish`, { key: paired.device_key, json: { outcome: 'done' } });

    // Health latency over one keep-alive connection, as the Hub polls it.
    const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
    for (let i = 0; i < 200; i++) await req(port, 'GET', '/health', { agent });
    const lat = [];
    for (let i = 0; i < HEALTH_N; i++) {
      const t0 = process.hrtime.bigint();
      await req(port, 'GET', '/health', { agent });
      lat.push(ms(t0));
    }
    agent.destroy();

    const mbps = (t) => (SIZE_MB * 1.048576) / (t / 1000); // MB/s (10^6 bytes)
    const pairs = up.map((u, i) => +(tcp[i] / u).toFixed(2));
    // The CPU a SHA-256 of the file costs in this process: the part of the upload's CPU no pipeline can remove.
    // Timed on the second pass: on some virtual machines the first read of freshly mapped memory costs more than the hash.
    const body = fs.readFileSync(files[0]);
    crypto.createHash('sha256').update(body).digest();
    const h0 = process.cpuUsage();
    crypto.createHash('sha256').update(body).digest();
    const hu = process.cpuUsage(h0);
    const hashCpu = (hu.user + hu.system) / 1000;
    const result = {
      size_mb: SIZE_MB,
      upload_ms_median: +median(up).toFixed(1),
      cp_ms_median: +median(cpPlain).toFixed(1),
      cp_fsync_ms_median: +median(cpSync).toFixed(1),
      upload_mb_s: +mbps(median(up)).toFixed(0),
      cp_mb_s: +mbps(median(cpPlain)).toFixed(0),
      cp_fsync_mb_s: +mbps(median(cpSync)).toFixed(0),
      upload_service_cpu_ms_median: +median(upCpu).toFixed(1),
      upload_service_main_thread_cpu_ms_median: +median(upMainCpu).toFixed(1),
      node_tcp_ms_median: +median(tcp).toFixed(1),
      node_tcp_sink_cpu_ms_median: +median(tcpCpu).toFixed(1),
      node_tcp_mb_s: +mbps(median(tcp)).toFixed(0),
      upload_vs_node_tcp: +(median(tcp) / median(up)).toFixed(2),
      upload_vs_node_tcp_each: pairs,
      upload_vs_node_tcp_pairs_median: median(pairs),
      upload_vs_node_tcp_pairs_range: range(pairs),
      sha256_cpu_ms: +hashCpu.toFixed(1),
      upload_vs_cp: +(median(cpPlain) / median(up)).toFixed(2),
      upload_vs_cp_fsync: +(median(cpSync) / median(up)).toFixed(2),
      health_requests: HEALTH_N,
      health_p50_ms: +median(lat).toFixed(3),
      health_p99_ms: +pct(lat, 99).toFixed(3),
    };
    console.log(`upload ${result.upload_ms_median} ms (${result.upload_mb_s} MB/s, flushed to disk before the answer), ` +
      `service CPU ${result.upload_service_cpu_ms_median} ms (main thread ${result.upload_service_main_thread_cpu_ms_median} ms)`);
    console.log(`cp     ${result.cp_ms_median} ms (${result.cp_mb_s} MB/s); cp + fsync ${result.cp_fsync_ms_median} ms (${result.cp_fsync_mb_s} MB/s)`);
    console.log(`node tcp ${result.node_tcp_ms_median} ms (${result.node_tcp_mb_s} MB/s: the file sent over loopback to a process that drops it), ` +
      `sink CPU ${result.node_tcp_sink_cpu_ms_median} ms`);
    console.log(`upload / cp = ${Math.round(result.upload_vs_cp * 100)} %; upload / (cp + fsync) = ${Math.round(result.upload_vs_cp_fsync * 100)} %; upload / node tcp = ${Math.round(result.upload_vs_node_tcp * 100)} %`);
    console.log(`upload / node tcp per interleaved pair: median ${result.upload_vs_node_tcp_pairs_median}, ` +
      `range ${result.upload_vs_node_tcp_pairs_range.join('–')} (target >= 0.75); SHA-256 of the file alone ${result.sha256_cpu_ms} ms CPU`);
    console.log(`health p50 ${result.health_p50_ms} ms, p99 ${result.health_p99_ms} ms (target p99 < 5 ms)`);
    console.log(JSON.stringify(result));
  } finally {
    await svc.stop();
  }
}

async function main() {
  try {
    await (process.env.BENCH_MODE === 'previews' ? previewsMode() : throughputMode());
  } finally {
    if (!process.env.BENCH_DIR) fs.rmSync(WORK, { recursive: true, force: true });
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
