'use strict';
// Backup service benchmark (see service-bench.sh):
//  1. upload throughput of one 200 MB file over loopback (pair, open a run,
//     PUT the file) against a plain `cp` of the same file on the same disk;
//  2. latency of GET /health (median and 99th percentile).
// Each upload and each bare receive also gives the receiver's CPU time (/proc/<pid>/schedstat).
// Prints a human summary and, last, one line of JSON.

const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const http = require('node:http');
const net = require('node:net');
const crypto = require('node:crypto');

const SERVER_DIR = path.resolve(__dirname, '..', 'Server');
const SIZE_MB = Number(process.env.BENCH_SIZE_MB || 200);
const REPEATS = Number(process.env.BENCH_REPEATS || 3);
const HEALTH_N = Number(process.env.BENCH_HEALTH_REQUESTS || 2000);
const WORK = process.env.BENCH_DIR || fs.mkdtempSync(path.join(os.tmpdir(), 'pelorin-bench-'));

const median = (a) => { const s = [...a].sort((x, y) => x - y); return s[Math.floor((s.length - 1) / 2)]; };
const pct = (a, p) => { const s = [...a].sort((x, y) => x - y); return s[Math.min(s.length - 1, Math.ceil((p / 100) * s.length) - 1)]; };
const ms = (t0) => Number(process.hrtime.bigint() - t0) / 1e6;
/** CPU time a process has run, all its threads, in ms (the first field of each /proc/<pid>/task/<tid>/schedstat). */
const cpuMs = (pid) => fs.readdirSync(`/proc/${pid}/task`).reduce((sum, tid) => {
  try { return sum + Number(fs.readFileSync(`/proc/${pid}/task/${tid}/schedstat`, 'utf8').split(' ')[0]) / 1e6; } catch { return sum; }
}, 0);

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

function makeFiles() {
  // REPEATS files of SIZE_MB that differ in their first bytes (so none is a duplicate of another).
  const base = crypto.randomBytes(1 << 20);
  const files = [];
  for (let i = 0; i < REPEATS; i++) {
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

async function main() {
  console.log(`work folder ${WORK} (${SIZE_MB} MB file, ${REPEATS} repeats)`);
  const files = makeFiles();
  const shas = files.map(sha256);
  const lib = path.join(WORK, 'library');
  fs.mkdirSync(lib);

  // cp on the same disk: into the library folder's drive.
  const cpPlain = files.map((f) => timeCp(f, path.join(lib, 'cp-copy.mov'), false));
  const cpSync = files.map((f) => timeCp(f, path.join(lib, 'cp-copy.mov'), true));


  const port = await freePort();
  const key = crypto.randomBytes(32).toString('hex');
  const nodeArgs = (process.env.BENCH_SERVICE_NODE_ARGS || '').split(' ').filter(Boolean); // e.g. --cpu-prof
  const proc = spawn(process.execPath, [...nodeArgs, 'server.js'], {
    cwd: SERVER_DIR,
    stdio: ['ignore', 'ignore', 'inherit'],
    env: {
      ...process.env, PORT: String(port), HOST: '127.0.0.1', UPLOAD_DIR: lib, DB_PATH: `${lib}/.pelorin/app.db`,
      LOG_DIR: `${lib}/.pelorin/.logs`, PARTS_DIR: `${lib}/.pelorin/.parts`, UPLOADS_TMP_DIR: `${lib}/.pelorin/.staging`,
      API_TOKEN: key, SILENCE_TOKEN_BANNER: '1', LIBRARIES_FILE: path.join(WORK, 'none.json'),
    },
  });
  try {
    for (let i = 0; ; i++) {
      try { if ((await req(port, 'GET', '/health')).status === 200) break; } catch { /* starting */ }
      if (i > 200) throw new Error('service did not start');
      await new Promise((r) => setTimeout(r, 50));
    }
    const paired = JSON.parse((await req(port, 'POST', '/phone/v1/pair', { key, json: { name: 'bench' } })).text);
    const run = JSON.parse((await req(port, 'POST', '/phone/v1/runs', { key: paired.device_key, json: {} })).text);
    // Each upload right after a bare receive of the same file, so that a shared machine's changing load hits both alike.
    const up = [];
    const upCpu = [];
    const tcp = [];
    const tcpCpu = [];
    for (let i = 0; i < files.length; i++) {
      const b = await tcpBaseline(files[i]);
      tcp.push(b.t);
      tcpCpu.push(b.cpu);
      const cpu0 = cpuMs(proc.pid);
      const t0 = process.hrtime.bigint();
      const r = await upload(port, paired.device_key, run.run_id, files[i], shas[i]);
      up.push(ms(t0));
      upCpu.push(cpuMs(proc.pid) - cpu0);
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
    const result = {
      size_mb: SIZE_MB,
      upload_ms_median: +median(up).toFixed(1),
      cp_ms_median: +median(cpPlain).toFixed(1),
      cp_fsync_ms_median: +median(cpSync).toFixed(1),
      upload_mb_s: +mbps(median(up)).toFixed(0),
      cp_mb_s: +mbps(median(cpPlain)).toFixed(0),
      cp_fsync_mb_s: +mbps(median(cpSync)).toFixed(0),
      upload_service_cpu_ms_median: +median(upCpu).toFixed(1),
      node_tcp_ms_median: +median(tcp).toFixed(1),
      node_tcp_sink_cpu_ms_median: +median(tcpCpu).toFixed(1),
      node_tcp_mb_s: +mbps(median(tcp)).toFixed(0),
      upload_vs_node_tcp: +(median(tcp) / median(up)).toFixed(2),
      upload_vs_node_tcp_each: up.map((u, i) => +(tcp[i] / u).toFixed(2)),
      upload_vs_cp: +(median(cpPlain) / median(up)).toFixed(2),
      upload_vs_cp_fsync: +(median(cpSync) / median(up)).toFixed(2),
      health_requests: HEALTH_N,
      health_p50_ms: +median(lat).toFixed(3),
      health_p99_ms: +pct(lat, 99).toFixed(3),
    };
    console.log(`upload ${result.upload_ms_median} ms (${result.upload_mb_s} MB/s, flushed to disk before the answer), ` +
      `service CPU ${result.upload_service_cpu_ms_median} ms`);
    console.log(`cp     ${result.cp_ms_median} ms (${result.cp_mb_s} MB/s); cp + fsync ${result.cp_fsync_ms_median} ms (${result.cp_fsync_mb_s} MB/s)`);
    console.log(`node tcp ${result.node_tcp_ms_median} ms (${result.node_tcp_mb_s} MB/s: the file sent over loopback to a process that drops it), ` +
      `sink CPU ${result.node_tcp_sink_cpu_ms_median} ms`);
    console.log(`upload / cp = ${Math.round(result.upload_vs_cp * 100)} % (target >= 80 %); upload / (cp + fsync) = ${Math.round(result.upload_vs_cp_fsync * 100)} %; upload / node tcp = ${Math.round(result.upload_vs_node_tcp * 100)} %`);
    console.log(`health p50 ${result.health_p50_ms} ms, p99 ${result.health_p99_ms} ms (target p99 < 5 ms)`);
    console.log(JSON.stringify(result));
  } finally {
    proc.kill('SIGTERM');
    await new Promise((r) => proc.on('exit', r));
    if (!process.env.BENCH_DIR) fs.rmSync(WORK, { recursive: true, force: true });
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
