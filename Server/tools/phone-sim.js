#!/usr/bin/env node
// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// Phone simulator: plays one Pelorin phone against the backup service through
// the phone API, for tests and by hand. See README.md ("Phone simulator").
//
//   node tools/phone-sim.js --payload 'tessaly://pair?v=2&u=...&t=...' [options]
//
// Prints exactly one line of JSON on standard output and exits 0 when the
// phone did what was asked (even a refused attempt that was asked for with
// --wrong-key), 1 when something failed, 2 on a bad command line.

const fs = require('node:fs');
const http = require('node:http');
const crypto = require('node:crypto');
const zlib = require('node:zlib');

const USAGE = `usage: node tools/phone-sim.js --payload TEXT [options]
  --payload TEXT     pairing payload "tessaly://pair?v=2&u=<url>&t=<key>" (required)
  --url URL          service address to use instead of the payload's first reachable one
  --state FILE       keep the phone's pairing in FILE (JSON); without it the phone pairs every time
  --name NAME        the phone's name (default "Test Phone")
  --tag TAG          the phone's tag, the same for every pairing of this phone (default: random)
  --count N          images to upload (default 3)
  --videos N         of those, how many are sent as videos (.mp4) (default 0)
  --bytes N          approximate size of each file (default: a small image)
  --seed TEXT        makes the generated files (and so their hashes) repeatable (default: random)
  --days N           spread the files' dates over the last N days (default 1: today)
  --outcome TEXT     the run's outcome (default "caught_up")
  --detail TEXT      the run's detail code (default "")
  --failed N         files the phone could not read (default 0)
  --still-pending N  files still to back up after this run (default 0)
  --daily-limit N    the phone's daily limit (default 0)
  --report           report a run without uploading (e.g. --outcome skipped --detail not_on_wifi)
  --wrong-key        present a wrong key (the pairing key, or the device key when paired)
  --no-finish        leave the run open (the service ends it when the phone goes quiet)
  --moved            tell the service this phone now backs up elsewhere
  --timeout MS       give up a request after MS milliseconds (default 30000)`;

function parseArgs(argv) {
  const o = {
    name: 'Test Phone', count: 3, videos: 0, bytes: 0, days: 1, outcome: 'caught_up', detail: '', failed: 0,
    stillPending: 0, dailyLimit: 0, report: false, wrongKey: false, finish: true, moved: false, timeout: 30000,
  };
  const num = (v, k) => {
    const n = Number(v);
    if (!Number.isInteger(n) || n < 0) throw new Error(`${k} needs a whole number`);
    return n;
  };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    const val = () => {
      if (i + 1 >= argv.length) throw new Error(`${a} needs a value`);
      return argv[++i];
    };
    switch (a) {
      case '--payload': o.payload = val(); break;
      case '--url': o.url = val(); break;
      case '--state': o.state = val(); break;
      case '--name': o.name = val(); break;
      case '--tag': o.tag = val(); break;
      case '--count': o.count = num(val(), a); break;
      case '--videos': o.videos = num(val(), a); break;
      case '--bytes': o.bytes = num(val(), a); break;
      case '--seed': o.seed = val(); break;
      case '--days': o.days = Math.max(1, num(val(), a)); break;
      case '--outcome': o.outcome = val(); break;
      case '--detail': o.detail = val(); break;
      case '--failed': o.failed = num(val(), a); break;
      case '--still-pending': o.stillPending = num(val(), a); break;
      case '--daily-limit': o.dailyLimit = num(val(), a); break;
      case '--report': o.report = true; break;
      case '--wrong-key': o.wrongKey = true; break;
      case '--no-finish': o.finish = false; break;
      case '--moved': o.moved = true; break;
      case '--timeout': o.timeout = num(val(), a); break;
      case '--help': case '-h': throw new Error('help');
      default: throw new Error(`unknown option ${a}`);
    }
  }
  if (!o.payload && !o.state) throw new Error('--payload is required');
  return o;
}

/** Reads "tessaly://pair?v=2&u=<url>&u=<url>&t=<key>" into { urls, key }. */
function parsePayload(text) {
  const q = String(text).trim();
  const m = /^tessaly:\/\/pair\?(.*)$/.exec(q);
  if (!m) throw new Error('not a pairing payload');
  const params = new URLSearchParams(m[1].replace(/\+/g, '%2B'));
  if (params.get('v') !== '2') throw new Error('unsupported payload version');
  const urls = params.getAll('u');
  const key = params.get('t');
  if (!urls.length || !key) throw new Error('the payload has no address or no key');
  return { urls, key };
}

function request(base, method, path, { token, body, json, headers = {}, timeout, expectContinue = false }) {
  return new Promise((resolve, reject) => {
    const url = new URL(path, base);
    const h = { ...headers };
    if (token) h.Authorization = `Bearer ${token}`;
    let payload = null;
    if (json !== undefined) {
      payload = Buffer.from(JSON.stringify(json));
      h['Content-Type'] = 'application/json';
    } else if (body) {
      payload = body;
      h['Content-Type'] = 'application/octet-stream';
    }
    if (payload) h['Content-Length'] = payload.length;
    if (expectContinue) h.Expect = '100-continue';
    const req = http.request(url, { method, headers: h, timeout }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => {
        const textBody = Buffer.concat(chunks).toString('utf8');
        let data = null;
        try { data = JSON.parse(textBody); } catch { /* not JSON */ }
        resolve({ status: res.statusCode, data });
      });
    });
    req.on('timeout', () => req.destroy(new Error('timeout')));
    req.on('error', reject);
    if (payload && expectContinue) req.on('continue', () => req.end(payload));
    else req.end(payload || undefined);
  });
}

/** Loopback addresses first: on the computer itself the simulator reaches the service without the network. */
function loopbackFirst(urls) {
  const isLoop = (u) => { try { return /^(127\.|localhost$|\[::1\]$)/.test(new URL(u).hostname); } catch { return false; } };
  return [...urls.filter(isLoop), ...urls.filter((u) => !isLoop(u))];
}

async function reachableBase(urls, timeout) {
  for (const u of loopbackFirst(urls)) {
    try {
      const r = await request(u, 'GET', '/health', { timeout: Math.min(timeout, 3000) });
      if (r.status >= 200 && r.status < 300) return u;
    } catch { /* next address */ }
  }
  return null;
}

// ---- generated media ---------------------------------------------------------------

const CRC_TABLE = (() => {
  const t = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  return t;
})();

function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const len = Buffer.alloc(4);
  len.writeUInt32BE(data.length);
  const td = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(td));
  return Buffer.concat([len, td, crc]);
}

/** A real PNG image (a colour gradient picked from the seed), padded with a private chunk to about `bytes`. */
function makePng(seed, bytes) {
  const h = crypto.createHash('sha256').update(seed).digest();
  const w = 96;
  const ht = 64;
  const raw = Buffer.alloc((w * 3 + 1) * ht);
  for (let y = 0; y < ht; y++) {
    raw[y * (w * 3 + 1)] = 0;
    for (let x = 0; x < w; x++) {
      const o = y * (w * 3 + 1) + 1 + x * 3;
      raw[o] = (h[0] + x * 2) & 0xff;
      raw[o + 1] = (h[1] + y * 3) & 0xff;
      raw[o + 2] = (h[2] + x + y) & 0xff;
    }
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0);
  ihdr.writeUInt32BE(ht, 4);
  ihdr[8] = 8; ihdr[9] = 2; ihdr[10] = 0; ihdr[11] = 0; ihdr[12] = 0;
  const parts = [Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', ihdr),
    chunk('tEXt', Buffer.from(`Comment\0${seed}`, 'latin1')), chunk('IDAT', zlib.deflateSync(raw))];
  const base = parts.reduce((n, b) => n + b.length, 0) + 12;
  if (bytes > base + 12) parts.push(chunk('prVt', filler(seed, bytes - base - 12)));
  parts.push(chunk('IEND', Buffer.alloc(0)));
  return Buffer.concat(parts);
}

/** Bytes for a stand-in video file: an MP4 "ftyp" box followed by seeded filler. */
function makeVideo(seed, bytes) {
  const ftyp = Buffer.from('000000186674797069736f6d0000020069736f6d69736f32', 'hex');
  return Buffer.concat([ftyp, filler(seed, Math.max(64, bytes - ftyp.length))]);
}

function filler(seed, n) {
  const out = Buffer.alloc(n);
  let block = crypto.createHash('sha256').update(`fill:${seed}`).digest();
  for (let o = 0; o < n; o += 32) {
    block.copy(out, o, 0, Math.min(32, n - o));
    if ((o & 0xffff) === 0) block = crypto.createHash('sha256').update(block).digest();
  }
  return out;
}

// ---- the phone ------------------------------------------------------------------------

function loadState(file) {
  if (!file) return {};
  try { return JSON.parse(fs.readFileSync(file, 'utf8')); } catch { return {}; }
}

function saveState(file, state) {
  if (!file) return;
  fs.writeFileSync(file, JSON.stringify(state, null, 2), { mode: 0o600 });
}

function wrong(key) {
  const last = key.slice(-1);
  return key.slice(0, -1) + (last === '0' ? '1' : '0');
}

async function main(o) {
  const state = loadState(o.state);
  const result = { ok: false };
  const payload = o.payload ? parsePayload(o.payload) : null;
  const tag = o.tag || state.phone_tag || crypto.randomBytes(8).toString('hex');
  const base = o.url || (payload && await reachableBase(payload.urls, o.timeout)) || state.url;
  if (!base) return { ...result, error: 'server_unreachable' };
  result.url = base;
  const idHeaders = { 'X-Pelorin-Device-Name': encodeURIComponent(o.name), 'X-Pelorin-Phone-Tag': tag };
  const opts = { timeout: o.timeout };
  const sameLibrary = payload && state.pairing_key_hash === crypto.createHash('sha256').update(payload.key).digest('hex');

  // Pair when there is no usable pairing kept for this payload's key.
  if (!state.device_key || (payload && !sameLibrary)) {
    const key = o.wrongKey ? wrong(payload.key) : payload.key;
    const r = await request(base, 'POST', '/phone/v1/pair',
      { ...opts, token: key, json: { name: o.name, phone_tag: tag, model: 'phone-sim' }, headers: idHeaders });
    result.pair_status = r.status;
    if (r.status !== 201) {
      return { ...result, ok: o.wrongKey && r.status === 401, status: r.status, error: (r.data && r.data.error) || 'pair_failed' };
    }
    Object.assign(state, {
      url: base, phone_tag: tag, device_id: r.data.device_id, device_key: r.data.device_key, key_tag: r.data.key_tag,
      pairing_key_hash: crypto.createHash('sha256').update(payload.key).digest('hex'),
    });
    saveState(o.state, state);
    if (o.wrongKey) o.wrongKey = false; // asked for a wrong key but it worked: report it below
  }
  result.device_id = state.device_id;
  result.key_tag = state.key_tag;
  const deviceKey = o.wrongKey ? wrong(state.device_key) : state.device_key;
  const auth = { ...opts, token: deviceKey, headers: { ...idHeaders, 'X-Pelorin-Device': state.device_id } };

  if (o.moved) {
    const r = await request(base, 'POST', '/phone/v1/moved', { ...auth, json: {} });
    return { ...result, ok: r.status === 200, status: r.status, moved: r.status === 200 };
  }

  if (o.report) {
    const r = await request(base, 'POST', '/phone/v1/report', {
      ...auth,
      json: { outcome: o.outcome, detail: o.detail, failed: o.failed, still_pending: o.stillPending, daily_limit: o.dailyLimit },
    });
    const ok = o.wrongKey ? r.status === 401 : r.status === 201;
    return { ...result, ok, status: r.status, run_id: r.data && r.data.id, outcome: r.data && (r.data.outcome || r.data.error),
      detail: r.data && r.data.detail };
  }

  const opened = await request(base, 'POST', '/phone/v1/runs',
    { ...auth, json: { trigger: 'manual', still_pending: o.stillPending + o.count } });
  result.status = opened.status;
  if (opened.status !== 201) {
    const error = (opened.data && opened.data.error) || 'run_refused';
    const ran = opened.data && opened.data.run;
    return { ...result, ok: o.wrongKey && opened.status === 401, error, outcome: ran ? ran.outcome : undefined,
      detail: ran ? ran.detail : (opened.status === 401 ? 'unauthorized' : undefined) };
  }
  const runId = opened.data.run_id;
  result.run_id = runId;

  // Generate the files, ask which ones the library needs, upload those.
  const seed = o.seed || crypto.randomBytes(6).toString('hex');
  const now = Date.now();
  const files = [];
  for (let i = 0; i < o.count; i++) {
    const video = i < o.videos;
    const body = video ? makeVideo(`${seed}:${i}`, o.bytes || 4096) : makePng(`${seed}:${i}`, o.bytes);
    const dayOffset = o.days > 1 ? i % o.days : 0;
    const taken = new Date(now - dayOffset * 86400_000 - i * 1000);
    files.push({
      name: `${video ? 'VID' : 'IMG'}_${seed}_${String(i).padStart(4, '0')}.${video ? 'mp4' : 'png'}`,
      body, sha256: crypto.createHash('sha256').update(body).digest('hex'), taken_at: taken.toISOString(),
    });
  }
  let need = new Set(files.map((f) => f.sha256));
  if (files.length) {
    const c = await request(base, 'POST', '/phone/v1/check', { ...auth, json: { sha256: [...need] } });
    if (c.status === 200 && Array.isArray(c.data.need)) need = new Set(c.data.need);
  }
  let uploaded = 0;
  let duplicates = 0;
  let refused = null;
  for (const f of files) {
    if (!need.has(f.sha256)) { duplicates++; continue; }
    const q = new URLSearchParams({ name: f.name, sha256: f.sha256, taken_at: f.taken_at });
    const r = await request(base, 'PUT', `/phone/v1/runs/${runId}/files?${q}`, { ...auth, body: f.body, expectContinue: true });
    if (r.status === 201 || (r.status === 200 && r.data && r.data.status === 'repaired')) uploaded++;
    else if (r.status === 200) duplicates++;
    else { refused = { status: r.status, error: r.data && r.data.error }; break; }
  }
  result.uploaded = uploaded;
  result.duplicates = duplicates;
  if (refused) {
    return { ...result, ok: false, status: refused.status, error: refused.error,
      outcome: refused.error === 'disk_full' ? 'interrupted' : undefined, detail: refused.error === 'disk_full' ? 'disk_full' : undefined };
  }
  if (!o.finish) return { ...result, ok: true, open: true };
  const fin = await request(base, 'POST', `/phone/v1/runs/${runId}/finish`, {
    ...auth,
    json: { outcome: o.outcome, detail: o.detail, failed: o.failed, still_pending: o.stillPending, daily_limit: o.dailyLimit },
  });
  const run = fin.data || {};
  return {
    ...result, ok: fin.status === 200, status: fin.status, added: run.added, outcome: run.outcome, detail: run.detail,
  };
}

if (require.main === module) {
  let o;
  try {
    o = parseArgs(process.argv.slice(2));
  } catch (e) {
    if (e.message !== 'help') process.stdout.write(JSON.stringify({ ok: false, error: 'usage', message: e.message }) + '\n');
    process.stderr.write(USAGE + '\n');
    process.exit(e.message === 'help' ? 0 : 2);
  }
  main(o).then((r) => {
    process.stdout.write(JSON.stringify(r) + '\n');
    process.exit(r.ok ? 0 : 1);
  }, (e) => {
    process.stdout.write(JSON.stringify({ ok: false, error: e.code === 'ECONNREFUSED' ? 'server_unreachable' : 'failed', message: e.message }) + '\n');
    process.exit(1);
  });
}

module.exports = { parsePayload, loopbackFirst, makePng, makeVideo, main };
