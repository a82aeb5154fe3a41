// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// The phone API (/phone/v1/...), documented in Server/README.md.
//
// Two kinds of key: a library's access key (from the pairing payload) is used
// once, to pair; pairing gives the phone a device key of its own
// ("<device id>.<secret>", only its SHA-256 is stored) for everything else.
// On the main port a phone may pair with any library's key and then reaches
// that library with its device key; a listed library's own port only knows
// that library.

const path = require('node:path');
const crypto = require('node:crypto');
const { PartWriter } = require('./part-writer');
const { placeOrFail } = require('./placing');
const { RefusalLimiter } = require('./refusal-limiter');
const { HttpError, sendJson, sendJsonInPieces, wantBody, readJson } = require('./http-util');
const { text, code, count, takenDay, startedAt, safeName } = require('./phone-fields');
const { HashListScanner } = require('./hash-list-scanner');
const keys = require('./keys');
const { runJson, iso } = require('./store');
const { logger } = require('./log');

const VIDEO_EXT = new Set(['mov', 'mp4', 'm4v', '3gp', 'avi', 'mkv', 'webm', 'hevc', 'mts']);
const MAX_CHECK = 10_000;
const CHECK_SLICE = 500; // hashes checked for form at a time, and the pieces of the check's answer
const CHECK_TURN_NS = 1_000_000n; // the check's work between two looks at the event loop: 1 ms
const KEEP_REFUSED_PER_PHONE = 20; // older "unauthorized" runs of a phone are dropped

const refusals = new RefusalLimiter();

async function handle(ctx, req, res) {
  const p = ctx.path;
  const m = req.method;
  if (m === 'POST' && p === '/phone/v1/pair') return pair(ctx, req, res);

  const auth = authenticateDevice(ctx, req);
  if (auth === 'unavailable') return refuse(req, res, 503, { error: 'library_unavailable' });
  if (!auth) {
    if (m === 'POST' && (p === '/phone/v1/runs' || p === '/phone/v1/report')) recordRefused(ctx, req);
    return refuse(req, res, 401, { error: 'unauthorized' });
  }
  const { library, device } = auth;
  ctx.binding.budget.trust(req, res);
  ctx.dbLibrary = library;
  const store = library.store;
  try {
    store.seen(device.id, phoneName(req));
  } catch (e) {
    // "Last seen" can wait for room on the drive; what the phone asks for is answered all the same.
    if (e.code !== 'SQLITE_FULL') throw e;
  }

  if (m === 'GET' && p === '/phone/v1/me') {
    return sendJson(res, 200, {
      device_id: device.id, name: device.custom_name || device.reported_name, key_tag: device.key_tag,
      library: library.isMain ? 'main' : library.name, photo_count: store.mediaCount(),
      last_backup_at: store.device(device.id).last_backup_at, max_upload_bytes: ctx.service.cfg.maxUploadBytes,
    });
  }
  if (m === 'POST' && p === '/phone/v1/runs') return openRun(ctx, req, res, library, device);
  if (m === 'POST' && p === '/phone/v1/report') return report(ctx, req, res, library, device);
  if (m === 'POST' && p === '/phone/v1/check') {
    const body = await readJson(req, 1024 * 1024, new HashListScanner());
    const list = Array.isArray(body.sha256) ? body.sha256 : null;
    if (!list || list.length > MAX_CHECK) throw new HttpError(400, 'bad_list');
    return sendJsonInPieces(res, 200, needAnswer(await checkInSlices(library, store, list)));
  }
  if (m === 'POST' && p === '/phone/v1/moved') {
    await readJson(req);
    store.markMoved(device.id);
    return sendJson(res, 200, { ok: true });
  }
  const up = /^\/phone\/v1\/runs\/([A-Za-z0-9_-]{1,64})\/files$/.exec(p);
  if (up && (m === 'PUT' || m === 'POST')) return upload(ctx, req, res, library, device, up[1]);
  const fin = /^\/phone\/v1\/runs\/([A-Za-z0-9_-]{1,64})\/finish$/.exec(p);
  if (fin && m === 'POST') return finish(ctx, req, res, library, device, fin[1]);
  req.resume();
  throw new HttpError(404, 'not_found');
}

/**
 * store.check() of the well-formed hashes of `list`, a millisecond of work at a
 * time (each piece its own transaction) with the event loop free between
 * pieces, so that other requests (the Hub's /health among them) wait for one
 * piece at most, whatever the library's size: first the look-ups, then the
 * marks they call for, in the order of the files' rows (so that the pieces
 * rewrite few pages, whatever the list's order).
 */
async function checkInSlices(library, store, list) {
  const nextTurn = async () => {
    await new Promise((r) => setImmediate(r));
    if (library.store !== store) throw new HttpError(503, 'library_unavailable');
    return process.hrtime.bigint() + CHECK_TURN_NS;
  };
  const need = [];
  const mark = [];
  // The body was read in an I/O callback, after which an immediate runs before the loop looks for I/O again: a
  // second one lets the requests that came meanwhile in before the first piece.
  await nextTurn();
  let hashes = [];
  for (let i = 0; i < list.length || hashes.length > 0;) {
    const until = await nextTurn();
    if (hashes.length === 0) {
      hashes = list.slice(i, i + CHECK_SLICE).filter((h) => typeof h === 'string').map((h) => h.toLowerCase())
        .filter((h) => /^[0-9a-f]{64}$/.test(h));
      i += CHECK_SLICE;
    }
    const part = store.lookUpUntil(hashes, until);
    need.push(...part.need);
    mark.push(...part.mark);
    hashes = hashes.slice(part.taken);
  }
  mark.sort((a, b) => a - b);
  for (let i = 0; i < mark.length;) i += store.markOfferedUntil(mark.slice(i), await nextTurn());
  // And before the answer, so that it is not one stretch with the last piece.
  await nextTurn();
  return need;
}

/** The check's answer, {"need": [...]}, in pieces of CHECK_SLICE hashes, to be written one at a time. */
function needAnswer(need) {
  const pieces = [];
  for (let i = 0; i < need.length; i += CHECK_SLICE) pieces.push(JSON.stringify(need.slice(i, i + CHECK_SLICE)).slice(1, -1));
  if (pieces.length === 0) return ['{"need":[]}'];
  const last = pieces.length - 1;
  return pieces.map((piece, k) => `${k === 0 ? '{"need":[' : ','}${piece}${k === last ? ']}' : ''}`);
}

// ---- keys -----------------------------------------------------------------------

/** The bindings whose libraries this port reaches: all on the main port, its own elsewhere. */
function reachable(ctx) {
  return ctx.binding.isMain ? ctx.service.bindings : [ctx.binding];
}

function libraryForKey(ctx, token) {
  let found = null;
  for (const b of reachable(ctx)) {
    // Compare with every key (no early exit), each comparison in constant time.
    if (keys.sameSecret(token, b.keyFn()) && !found) found = b.library;
  }
  return found;
}

function authenticateDevice(ctx, req) {
  const token = keys.bearer(req);
  if (!token) return null;
  const dot = token.indexOf('.');
  if (dot < 1) return null;
  const id = token.slice(0, dot);
  const secret = token.slice(dot + 1);
  for (const b of reachable(ctx)) {
    const lib = b.library;
    if (!lib.deviceKeys.has(id)) continue;
    if (!keys.matchesHash(secret, lib.deviceKeys.get(id))) return null;
    // A known phone whose library's drive is unplugged (or read-only) is not told that its key is wrong.
    if (!lib.ready || lib.store.readOnlyReason) return 'unavailable';
    ctx.dbLibrary = lib;
    const device = lib.store.device(id);
    return device ? { library: lib, device } : null;
  }
  return null;
}

function phoneName(req) {
  const raw = req.headers['x-pelorin-device-name'];
  if (typeof raw !== 'string') return '';
  try { return text(decodeURIComponent(raw), 60); } catch { return text(raw, 60); }
}

/**
 * A phone's attempt was refused (wrong key): record an "unauthorized" run in the
 * library that knows the phone (by its device id or phone tag), so the Hub can
 * say "Needs pairing". Names, tags and ids the library does not know are never
 * recorded (anyone on the network could send them); how often is limited.
 */
function recordRefused(ctx, req) {
  try {
    const claimedId = text(req.headers['x-pelorin-device'] || '', 64) ||
      (keys.bearer(req) || '').split('.')[0].slice(0, 64);
    const tag = text(req.headers['x-pelorin-phone-tag'] || '', 128);
    let library = null;
    let device = null;
    for (const b of reachable(ctx)) {
      const lib = b.library;
      if (!lib.ready) continue;
      if (claimedId && lib.deviceKeys.has(claimedId)) device = lib.store.device(claimedId);
      if (!device && tag) device = lib.store.deviceByTag(tag);
      if (device) { library = lib; break; }
    }
    if (!device) return;
    if (!refusals.allow(`${library.folder}|${device.id}`, req.socket.remoteAddress || '')) return;
    library.store.recordRun({
      id: newId('r'),
      deviceId: device.id,
      deviceName: device.custom_name || device.reported_name,
      outcome: 'interrupted',
      detail: 'unauthorized',
    });
    library.store.pruneRefused(device.id, KEEP_REFUSED_PER_PHONE);
    logger.for(`Library ${library.name}`).warn(`refused a phone's key (${device.id})`);
  } catch (e) {
    logger.for('Phone').warn(`could not record a refused attempt: ${e.message}`);
  }
}

function newId(prefix) {
  return prefix + crypto.randomBytes(8).toString('hex');
}

// ---- pairing and runs -----------------------------------------------------------

async function pair(ctx, req, res) {
  // The key comes first: a wrong one is answered at once, and its body is never waited for.
  const library = libraryForKey(ctx, keys.bearer(req));
  if (!library) {
    recordRefused(ctx, req);
    return refuse(req, res, 401, { error: 'unauthorized' });
  }
  if (!library.ready) return refuse(req, res, 503, { error: 'library_unavailable' });
  ctx.binding.budget.trust(req, res);
  const body = await readJson(req);
  ctx.dbLibrary = library;
  const name = text(body.name, 60) || phoneName(req) || 'Phone';
  const tag = text(body.phone_tag, 128) || null;
  // The same phone (by its tag) pairing again replaces its pairing: one record, a new key.
  const earlier = tag ? library.store.deviceByTag(tag) : null;
  const id = earlier ? earlier.id : newId('d');
  const secret = crypto.randomBytes(32).toString('hex');
  const deviceKey = `${id}.${secret}`;
  const keyHash = keys.hashSecret(secret);
  const keyTag = crypto.createHash('sha256').update(deviceKey).digest('hex').slice(0, 12);
  const model = text(body.model, 80) || null;
  if (earlier) {
    library.store.replacePairing(id, { reported_name: name, model, key_hash: keyHash, key_tag: keyTag });
  } else {
    library.store.addDevice({ id, reported_name: name, phone_tag: tag, model, key_hash: keyHash, key_tag: keyTag, created_at: iso() });
  }
  library.addDeviceKey(id, keyHash);
  logger.for(`Library ${library.name}`).info(`${earlier ? 'paired a phone again' : 'paired a phone'} (${id})`);
  sendJson(res, 201, {
    device_id: id, device_key: deviceKey, key_tag: keyTag, library: library.isMain ? 'main' : library.name,
    max_upload_bytes: ctx.service.cfg.maxUploadBytes,
  });
}

async function openRun(ctx, req, res, library, device) {
  const body = await readJson(req);
  const stillPending = count(body, 'still_pending', null);
  const store = library.store;
  // A phone has one run at a time: an earlier one still open is ended.
  for (const r of store.openRuns()) {
    if (r.device_id === device.id) {
      store.closeRun(r.id, { outcome: 'stopped', detail: 'superseded' });
      ctx.service.runClosed(r.id);
    }
  }
  const id = newId('r');
  const fresh = store.device(device.id);
  let free = Infinity;
  try { free = await library.freeBytes(); } catch { /* unknown: go on */ }
  if (free < ctx.service.cfg.diskReserveBytes) {
    const run = store.recordRun({
      id, deviceId: device.id, deviceName: fresh.custom_name || fresh.reported_name, trigger: code(body.trigger),
      outcome: 'interrupted', detail: 'disk_full', stillPending,
    });
    return sendJson(res, 507, { error: 'disk_full', run: runJson(run) });
  }
  store.openRun({ id, device: fresh, trigger: code(body.trigger), stillPending });
  ctx.service.runOpened(library, id);
  sendJson(res, 201, { run_id: id, max_upload_bytes: ctx.service.cfg.maxUploadBytes });
}

async function finish(ctx, req, res, library, device, runId) {
  const body = await readJson(req);
  const store = library.store;
  const run = store.run(runId);
  if (!run || run.device_id !== device.id) throw new HttpError(404, 'run_not_found');
  if (run.ended_at) return sendJson(res, 409, { error: 'run_closed', run: runJson(run) });
  const ended = store.closeRun(runId, runFields(body));
  ctx.service.runClosed(runId);
  library.log.info(`run ${runId} of ${device.id} ended: ${ended.outcome || '-'}/${ended.detail || '-'}, ` +
    `${ended.added} added, ${ended.duplicates} already there, ${ended.failed} unreadable`);
  sendJson(res, 200, runJson(ended));
}

async function report(ctx, req, res, library, device) {
  const body = await readJson(req);
  const f = runFields(body);
  const started = startedAt(body.started_at);
  const d = library.store.device(device.id);
  const run = library.store.recordRun({
    id: newId('r'), deviceId: device.id, deviceName: d.custom_name || d.reported_name, trigger: code(body.trigger),
    ...f, startedAt: started,
  });
  library.log.info(`run ${run.id} of ${device.id} reported: ${run.outcome || '-'}/${run.detail || '-'}`);
  sendJson(res, 201, runJson(run));
}

function runFields(body) {
  return {
    outcome: code(body.outcome),
    detail: code(body.detail),
    failed: count(body, 'failed'),
    dailyLimit: count(body, 'daily_limit'),
    addedToday: count(body, 'added_today', null),
    stillPending: count(body, 'still_pending', null),
  };
}

// ---- uploads ----------------------------------------------------------------------

function mediaOf(name) {
  const ext = path.extname(name).slice(1).toLowerCase();
  return VIDEO_EXT.has(ext) ? 'video' : 'photo';
}

/**
 * Sends a refusal before the body was read. A client that asked for
 * "Expect: 100-continue" has not sent its body; any other connection is closed
 * after the answer so that the body is not read.
 */
function refuse(req, res, status, body) {
  sendJson(res, status, body, { Connection: 'close' });
  if (!req.expectsContinue) res.on('finish', () => setTimeout(() => req.destroy(), 1000).unref());
}

/**
 * Answers a phone that may still be sending its body. The rest of the body is
 * read and dropped first (for two seconds at most): a connection closed with
 * unread bytes is reset, and the reset would lose the answer on its way.
 */
function answerMidBody(req, res, status, body) {
  const answer = () => { clearTimeout(timer); if (!res.headersSent) sendJson(res, status, body); };
  const timer = setTimeout(() => { answer(); res.on('finish', () => req.destroy()); }, 2000);
  timer.unref();
  req.on('data', () => {});
  req.on('end', answer);
  req.on('close', () => clearTimeout(timer));
  req.resume();
  if (req.complete) answer();
}

async function upload(ctx, req, res, library, device, runId) {
  const cfg = ctx.service.cfg;
  const store = library.store;
  const params = ctx.url.searchParams;
  const run = store.run(runId);
  if (!run || run.device_id !== device.id) return refuse(req, res, 404, { error: 'run_not_found' });
  if (run.ended_at) return refuse(req, res, 409, { error: 'run_closed', outcome: run.outcome, detail: run.detail });
  if (library.endsToRecord.has(runId)) return refuse(req, res, 409, { error: 'run_closed', ...library.endsToRecord.get(runId) });
  const name = safeName(params.get('name'));
  if (!name) return refuse(req, res, 400, { error: 'bad_name' });
  const sha = String(params.get('sha256') || '').toLowerCase();
  if (!/^[0-9a-f]{64}$/.test(sha)) return refuse(req, res, 400, { error: 'bad_hash' });
  let taken;
  try { taken = takenDay(params.get('taken_at')); } catch (e) { return refuse(req, res, 400, { error: e.code, ...e.extra }); }
  const cl = req.headers['content-length'];
  if (req.headers['transfer-encoding'] || typeof cl !== 'string' || !/^\d{1,16}$/.test(cl)) {
    return refuse(req, res, 411, { error: 'length_required' });
  }
  const size = Number(cl);
  if (size > cfg.maxUploadBytes) return refuse(req, res, 413, { error: 'too_large', max_upload_bytes: cfg.maxUploadBytes });

  ctx.service.runTouched(runId);
  const existing = store.fileBySha(sha);
  if (existing && !existing.damaged_at && !existing.missing_at) {
    store.duplicate(runId);
    return refuse(req, res, 200, { status: 'duplicate', file_id: existing.id });
  }
  let free = Infinity;
  try { free = await library.freeBytes(); } catch { /* unknown */ }
  if (free - size < cfg.diskReserveBytes) return refuse(req, res, 507, endDiskFull(ctx, library, runId));

  const part = path.join(library.partsDir, `${runId}-${crypto.randomUUID()}.part`);
  const writer = new PartWriter(part);
  let aborted = null;
  const job = {
    runId,
    abort(reason) {
      if (aborted) return;
      aborted = reason;
      writer.abort();
      req.destroy();
    },
  };
  library.uploads.add(job);
  // However the connection ends before the answer (at any moment, even before the part file is open), the upload goes.
  res.once('close', () => { if (!res.writableFinished) job.abort('connection closed'); });
  try {
    await writer.open();
    wantBody(req);
    let got;
    try {
      got = await writer.consume(req);
    } catch (e) {
      await writer.abort();
      if (aborted) return;
      if (e.code === 'ENOSPC' || e.code === 'EDQUOT') {
        // The part file's space is free again (abort waited for its descriptor to close): now there is room to record.
        return answerMidBody(req, res, 507, endDiskFull(ctx, library, runId));
      }
      // A request read to its end is destroyed too: whether the phone is still there is its connection's to say.
      const phoneGone = !req.socket || req.socket.destroyed;
      if (e.code !== 'ECONNRESET' && !phoneGone) {
        // The drive or the hashing thread failed, not the phone: it is told, and may send the file again.
        library.log.warn(`upload into run ${runId} failed: ${e.code || e.message}`);
        return answerMidBody(req, res, 500, e.code ? { error: 'file_error', detail: String(e.code) } : { error: 'server_error' });
      }
      if (!res.headersSent && !phoneGone) sendJson(res, 400, { error: 'incomplete' }, { Connection: 'close' });
      return;
    }
    if (aborted || library.store !== store) { writer.abort(); throw new HttpError(503, 'library_unavailable'); }
    if (got.bytes !== size) { writer.abort(); return sendJson(res, 400, { error: 'incomplete' }); }
    if (got.sha256 !== sha) { writer.abort(); return sendJson(res, 422, { error: 'hash_mismatch' }); }
    ctx.service.runTouched(runId);
    return sendJson(res, ...placeOrFail(library, store, part, {
      sha, name, size, media: mediaOf(name), runId, device, taken,
    }));
  } catch (e) {
    writer.abort();
    if (aborted && !(e instanceof HttpError)) return; // cut off: nobody is there to answer
    throw e;
  } finally {
    library.uploads.delete(job);
  }
}

/** Ends a run for a full drive; the answer to give the phone, which says "ended" only when that was recorded. */
function endDiskFull(ctx, library, runId) {
  const fields = { outcome: 'interrupted', detail: 'disk_full' };
  if (!ctx.service.endRun(library, runId, fields)) return { error: 'disk_full' };
  library.log.warn(`run ${runId} ended: the disk is full`);
  return { error: 'disk_full', ...fields };
}

module.exports = { handle, mediaOf };
