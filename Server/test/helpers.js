// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// Test helpers: real service processes on free loopback ports with temporary folders.

const { spawn, execFile } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const net = require('node:net');
const http = require('node:http');
const crypto = require('node:crypto');

const SERVER_DIR = path.resolve(__dirname, '..');
const SERVER = path.join(SERVER_DIR, 'server.js');
const SIM = path.join(SERVER_DIR, 'tools', 'phone-sim.js');
const INFO = path.join(SERVER_DIR, 'tools', 'library-info.js');

/** A port that was free a moment ago (the kernel picks it, so parallel runs do not collide). */
function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.unref();
    s.on('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

function tmpDir(prefix = 'pelorin-test-') {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

function token() {
  return crypto.randomBytes(32).toString('hex');
}

function writeKey(folder, key, place = '.pelorin') {
  const dir = path.join(folder, place);
  fs.mkdirSync(dir, { recursive: true });
  const file = path.join(dir, 'server-secrets.json');
  fs.writeFileSync(file, JSON.stringify({ apiToken: key, signedUrlSecret: token() }, null, 2), { mode: 0o600 });
}

function request(port, method, urlPath, { key, body, json, headers = {}, timeout = 10000, agent = false } = {}) {
  return new Promise((resolve, reject) => {
    const h = { ...headers };
    if (key) h.Authorization = `Bearer ${key}`;
    let payload = null;
    if (json !== undefined) { payload = Buffer.from(JSON.stringify(json)); h['Content-Type'] = 'application/json'; }
    else if (body !== undefined) payload = Buffer.isBuffer(body) ? body : Buffer.from(body);
    if (payload) h['Content-Length'] = payload.length;
    const req = http.request({ host: '127.0.0.1', port, method, path: urlPath, headers: h, timeout, agent }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => {
        const raw = Buffer.concat(chunks);
        let data = null;
        try { data = JSON.parse(raw.toString('utf8')); } catch { /* not JSON */ }
        resolve({ status: res.statusCode, headers: res.headers, data, text: raw.toString('utf8'), raw });
      });
    });
    req.on('timeout', () => req.destroy(new Error('timeout')));
    req.on('error', reject);
    req.end(payload || undefined);
  });
}

/** PUT of a file to a run, with Expect: 100-continue. */
function uploadFile(port, deviceKey, runId, { name, body, sha256, takenAt, expect = true, headers = {} }) {
  const sha = sha256 || crypto.createHash('sha256').update(body).digest('hex');
  const q = new URLSearchParams({ name, sha256: sha });
  if (takenAt) q.set('taken_at', takenAt);
  return new Promise((resolve, reject) => {
    const h = { Authorization: `Bearer ${deviceKey}`, 'Content-Length': body.length, ...headers };
    if (expect) h.Expect = '100-continue';
    const req = http.request({ host: '127.0.0.1', port, method: 'PUT', path: `/phone/v1/runs/${runId}/files?${q}`, headers: h, agent: false },
      (res) => {
        const chunks = [];
        res.on('data', (c) => chunks.push(c));
        res.on('end', () => {
          let data = null;
          try { data = JSON.parse(Buffer.concat(chunks).toString('utf8')); } catch { /* none */ }
          resolve({ status: res.statusCode, data });
        });
      });
    req.on('error', reject);
    if (expect) req.on('continue', () => req.end(body));
    else req.end(body);
  });
}

async function waitFor(fn, { timeout = 15000, interval = 50, what = 'condition' } = {}) {
  const end = Date.now() + timeout;
  let last;
  while (Date.now() < end) {
    try {
      last = await fn();
      if (last) return last;
    } catch (e) { last = e; }
    await new Promise((r) => setTimeout(r, interval));
  }
  throw new Error(`timed out waiting for ${what} (last: ${last && last.message ? last.message : JSON.stringify(last)})`);
}

/**
 * Starts a service. libraries: [{ name, key?, keyPlace?, folder? }]. Returns the
 * handle { proc, root, main: {port, key, folder}, libs: [{port, key, folder, id}], output(), stop() }.
 */
async function startService({
  libraries = [], env = {}, librariesFileText = null, mainKey = token(), mainExists = true, wrap = [], probe = null,
} = {}) {
  const root = tmpDir();
  const mainFolder = path.join(root, 'main');
  if (mainExists) fs.mkdirSync(mainFolder);
  const cfgDir = path.join(root, 'config');
  fs.mkdirSync(cfgDir);
  const mainPort = await freePort();
  const libs = [];
  for (const [i, l] of libraries.entries()) {
    const folder = l.folder || path.join(root, `lib${i}`);
    const key = l.key === undefined ? token() : l.key;
    if (!l.missing) {
      fs.mkdirSync(folder, { recursive: true });
      if (key) writeKey(folder, key, l.keyPlace || '.pelorin');
      if (l.dbPlace !== undefined) {
        fs.mkdirSync(path.join(folder, l.dbPlace), { recursive: true });
        fs.writeFileSync(path.join(folder, l.dbPlace, 'app.db'), ''); // an empty file is an empty SQLite database
      }
    }
    libs.push({ id: `p${String(i).padStart(8, '0')}`, name: l.name || `Person ${i}`, folder, key, port: await freePort() });
  }
  const librariesFile = path.join(cfgDir, 'libraries.json');
  fs.writeFileSync(librariesFile, librariesFileText !== null ? librariesFileText : JSON.stringify({
    note: 'test', version: 1,
    people: libs.map((l) => ({ folder: l.folder, id: l.id, name: l.name, port: l.port })),
  }, null, 2));
  const fullEnv = {
    ...process.env,
    PORT: String(mainPort),
    HOST: '127.0.0.1',
    UPLOAD_DIR: mainFolder,
    DB_PATH: `${mainFolder}/.pelorin/app.db`,
    LOG_DIR: `${mainFolder}/.pelorin/.logs`,
    PARTS_DIR: `${mainFolder}/.pelorin/.parts`,
    UPLOADS_TMP_DIR: `${mainFolder}/.pelorin/.staging`,
    API_TOKEN: mainKey,
    SILENCE_TOKEN_BANNER: '1',
    LIBRARIES_FILE: librariesFile,
    ...env,
  };
  // wrap: a command that runs the service, such as ["ip", "netns", "exec", name]; probe(port): its health check then.
  const [cmd, ...args] = [...wrap, process.execPath, SERVER];
  const proc = spawn(cmd, args, { cwd: SERVER_DIR, env: fullEnv, stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  proc.stdout.on('data', (c) => { out += c; });
  proc.stderr.on('data', (c) => { out += c; });
  const exited = new Promise((resolve) => proc.on('exit', (code, signal) => resolve({ code, signal })));
  const handle = {
    proc, root, env: fullEnv, exited,
    main: { port: mainPort, key: mainKey, folder: mainFolder },
    libs,
    output: () => out,
    payload: (key, port = mainPort) => `tessaly://pair?v=2&u=${encodeURIComponent(`http://127.0.0.1:${port}`)}&t=${encodeURIComponent(key)}`,
    async stop() {
      if (proc.exitCode === null && proc.signalCode === null) proc.kill('SIGTERM');
      const r = await Promise.race([exited, new Promise((res) => setTimeout(() => res(null), 5000))]);
      if (!r) { proc.kill('SIGKILL'); await exited; }
      return r;
    },
    cleanup() {
      fs.rmSync(root, { recursive: true, force: true });
    },
  };
  const ports = [mainPort, ...libs.map((l) => l.port)];
  try {
    await waitFor(async () => {
      if (proc.exitCode !== null) throw new Error(`service exited: ${out}`);
      for (const p of ports) {
        const r = probe ? await probe(p) : await request(p, 'GET', '/health', { timeout: 1000 });
        if (r.status !== 200) return false;
      }
      return true;
    }, { what: 'service health', timeout: 15000 });
  } catch (e) {
    await handle.stop();
    throw new Error(`${e.message}\n--- service output ---\n${out}`);
  }
  return handle;
}

/** Runs the phone simulator; resolves with its one-line JSON result and exit code. */
function sim(args, { timeout = 60000 } = {}) {
  return new Promise((resolve, reject) => {
    execFile(process.execPath, [SIM, ...args], { cwd: SERVER_DIR, timeout }, (err, stdout, stderr) => {
      const lines = stdout.trim().split('\n');
      let result;
      try { result = JSON.parse(lines[lines.length - 1]); } catch {
        reject(new Error(`phone-sim printed no JSON: ${stdout} ${stderr}`));
        return;
      }
      resolve({ code: err ? err.code : 0, result, lines: lines.length, stderr });
    });
  });
}

function libraryInfo(folder, count = false) {
  return new Promise((resolve, reject) => {
    execFile(process.execPath, [INFO, folder, ...(count ? ['--count'] : [])], { cwd: os.tmpdir(), timeout: 30000 }, (err, stdout) => {
      if (err) { reject(err); return; }
      resolve(JSON.parse(stdout));
    });
  });
}

/** Pairs a phone directly through the API. */
async function pair(port, libraryKey, name = 'Phone', tag = crypto.randomBytes(6).toString('hex')) {
  const r = await request(port, 'POST', '/phone/v1/pair', { key: libraryKey, json: { name, phone_tag: tag } });
  if (r.status !== 201) throw new Error(`pair failed: ${r.status} ${r.text}`);
  return { ...r.data, tag };
}

/** Lists the media files of a library folder (everything but its hidden data folders). */
function mediaFiles(folder) {
  const found = [];
  const walk = (dir, rel) => {
    let entries = [];
    try { entries = fs.readdirSync(dir, { withFileTypes: true }); } catch { return; }
    for (const e of entries) {
      if (e.name.startsWith('.')) continue;
      const r = rel ? `${rel}/${e.name}` : e.name;
      if (e.isDirectory()) walk(path.join(dir, e.name), r);
      else found.push(r);
    }
  };
  walk(folder, '');
  return found.sort();
}

module.exports = {
  SERVER_DIR, freePort, tmpDir, token, writeKey, request, uploadFile, waitFor, startService, sim, libraryInfo, pair, mediaFiles,
};
