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

/** Reads a small JSON body (at most 64 KiB). An empty body gives {}. */
function readJson(req, limit = JSON_BODY_LIMIT) {
  return new Promise((resolve, reject) => {
    const declared = Number(req.headers['content-length'] || 0);
    if (declared > limit) { req.resume(); reject(new HttpError(413, 'too_large')); return; }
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
      if (!done) chunks.push(c);
    });
    req.on('end', () => {
      if (done) return;
      done = true;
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

/** A non-negative integer from a JSON value (numbers are cut toward zero, numeric strings read), else the fallback. */
function count(v, fallback = 0) {
  if (typeof v === 'number' && Number.isFinite(v)) return Math.max(0, Math.trunc(v));
  if (typeof v === 'string' && /^\+?\d{1,15}$/.test(v)) return Number(v);
  return fallback;
}

/** A short code text (outcome, detail, trigger): printable, at most 64 characters. */
function code(v) {
  if (typeof v !== 'string') return '';
  return v.replace(/[\u0000-\u001f\u007f]/g, '').slice(0, 64);
}

function text(v, max = 80) {
  if (typeof v !== 'string') return '';
  return v.replace(/[\u0000-\u001f\u007f]/g, ' ').trim().slice(0, max);
}

module.exports = { HttpError, sendJson, sendJsonBytes, sendError, readJson, count, code, text, JSON_BODY_LIMIT };
