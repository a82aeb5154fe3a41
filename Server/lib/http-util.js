// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';

const JSON_BODY_LIMIT = 64 * 1024;

class HttpError extends Error {
  constructor(status, code, extra) {
    super(code);
    this.status = status;
    this.code = code;
    this.extra = extra || {};
  }
}

function sendJson(res, status, body, headers = {}) {
  if (res.headersSent) { res.end(); return; }
  sendJsonBytes(res, status, Buffer.from(JSON.stringify(body)), headers);
}

/**
 * A long JSON answer written a piece at a time, each piece in its own turn of
 * the event loop (and after the socket drained), so that other requests are
 * answered between them. `pieces` are texts that together make the JSON.
 */
async function sendJsonInPieces(res, status, pieces) {
  let length = 0;
  for (const piece of pieces) length += Buffer.byteLength(piece);
  res.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8', 'Content-Length': length, 'Cache-Control': 'no-store' });
  for (const piece of pieces) {
    if (res.destroyed) return;
    if (!res.write(piece)) await settled(res, 'drain');
    await new Promise((r) => setImmediate(r));
  }
  if (!res.destroyed) res.end();
}

/** Resolves at the stream's `event`, or when it closes first. */
function settled(stream, event) {
  return new Promise((resolve) => {
    const done = () => { stream.off(event, done); stream.off('close', done); resolve(); };
    stream.on(event, done);
    stream.on('close', done);
  });
}

/** An answer whose JSON was made before (and may be sent many times). */
function sendJsonBytes(res, status, bytes, headers = {}) {
  res.writeHead(status, {
    'Content-Type': 'application/json; charset=utf-8',
    'Content-Length': bytes.length,
    'Cache-Control': 'no-store',
    ...headers,
  });
  res.end(bytes);
}

function sendError(res, err) {
  sendJson(res, err.status || 500, { error: err.code || 'server_error', ...(err.extra || {}) });
}

/** The body is about to be read: a client that waits for `100 Continue` is told to send it, once. */
function wantBody(req) {
  const go = req.continueBody;
  if (!go) return;
  req.continueBody = null;
  go();
}

/**
 * Reads a small JSON body (at most 64 KiB, or `limit`). An empty body gives {}.
 * A `scanner` (feed(piece), result()) may read the body as it arrives; its
 * result, when it has one, spares the parse of the whole text.
 */
function readJson(req, limit = JSON_BODY_LIMIT, scanner = null) {
  return new Promise((resolve, reject) => {
    const declared = Number(req.headers['content-length'] || 0);
    if (declared > limit) { req.resume(); reject(new HttpError(413, 'too_large')); return; }
    wantBody(req);
    const chunks = [];
    let size = 0;
    let done = false;
    req.on('data', (c) => {
      size += c.length;
      if (size > limit && !done) {
        done = true;
        req.resume();
        reject(new HttpError(413, 'too_large'));
        return;
      }
      if (done) return;
      chunks.push(c);
      if (scanner) scanner.feed(c);
    });
    req.on('end', () => {
      if (done) return;
      done = true;
      const scanned = scanner ? scanner.result() : undefined;
      if (scanned !== undefined) { resolve(scanned); return; }
      const text = Buffer.concat(chunks).toString('utf8').trim();
      if (text === '') { resolve({}); return; }
      try {
        const v = JSON.parse(text);
        if (!v || typeof v !== 'object' || Array.isArray(v)) throw new Error('not an object');
        resolve(v);
      } catch {
        reject(new HttpError(400, 'bad_json'));
      }
    });
    req.on('error', (e) => { if (!done) { done = true; reject(e); } });
  });
}

/** Whether a peer address is this computer's loopback (127.0.0.0/8, ::1, or either mapped into IPv6). */
function isLoopback(address) {
  if (typeof address !== 'string') return false;
  const a = address.startsWith('::ffff:') ? address.slice(7) : address;
  return a === '::1' || /^127\.\d{1,3}\.\d{1,3}\.\d{1,3}$/.test(a);
}

module.exports = {
  HttpError, sendJson, sendJsonBytes, sendJsonInPieces, sendError, wantBody, readJson, isLoopback, JSON_BODY_LIMIT,
};
