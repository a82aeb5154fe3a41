// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// A library's web gallery sessions, kept in its data folder so that an open
// gallery tab outlives a restart of the service. The file holds only each
// session's SHA-256 (a copy of the file opens no gallery), its port and its
// expiry; it is written whole (mode 0600, then renamed over the old one), so
// a failed write leaves the previous file; a damaged file is renamed aside
// (gallery-sessions.json.damaged), never read as sessions nor overwritten.

const fs = require('node:fs');
const path = require('node:path');
const crypto = require('node:crypto');

const FILE_NAME = 'gallery-sessions.json';
const MAX_SESSIONS = 1000;
const SESSION_MS = 12 * 3600 * 1000;

const digest = (id) => crypto.createHash('sha256').update(id).digest('hex');

class GallerySessions {
  /** `log`: the library's logger. */
  constructor(log, lifetimeMs = SESSION_MS) {
    this.lifetimeMs = lifetimeMs;
    this.log = log;
    this.file = null;
    this.sessions = new Map(); // SHA-256 of the session id -> { port, expires }
  }

  /** Reads the sessions kept in `dataDir` (those still valid) and keeps them there from now on. */
  load(dataDir, now = Date.now()) {
    this.file = path.join(dataDir, FILE_NAME);
    let kept;
    try {
      kept = JSON.parse(fs.readFileSync(this.file, 'utf8'));
    } catch (e) {
      if (e.code === 'ENOENT') return;
      if (e.code) { this.log.warn(`gallery sessions not read (${e.code})`); this.file = null; return; }
      kept = null;
    }
    if (!kept || !Array.isArray(kept.sessions)) {
      this.log.warn(`gallery sessions file damaged: set aside as ${FILE_NAME}.damaged`);
      try { fs.renameSync(this.file, `${this.file}.damaged`); } catch { this.file = null; }
      return;
    }
    for (const s of kept.sessions) {
      if (s && typeof s.hash === 'string' && /^[0-9a-f]{64}$/.test(s.hash) && Number.isInteger(s.port) &&
          Number.isFinite(s.expires) && s.expires >= now && s.expires <= now + this.lifetimeMs) {
        this.sessions.set(s.hash, { port: s.port, expires: s.expires });
      }
    }
  }

  /** A new session for `port`: its id, for the cookie. */
  open(port, now = Date.now()) {
    this.dropExpired(now);
    while (this.sessions.size >= MAX_SESSIONS) this.sessions.delete(this.sessions.keys().next().value);
    const id = crypto.randomBytes(32).toString('base64url');
    this.sessions.set(digest(id), { port, expires: now + this.lifetimeMs });
    this.save();
    return id;
  }

  valid(id, port, now = Date.now()) {
    if (typeof id !== 'string' || id === '') return false;
    const s = this.sessions.get(digest(id));
    return !!s && s.expires >= now && s.port === port;
  }

  /** Ends the sessions opened on `port`: the port no longer serves this library. */
  dropPort(port) {
    let dropped = false;
    for (const [k, s] of this.sessions) if (s.port === port) { this.sessions.delete(k); dropped = true; }
    if (dropped) this.save();
  }

  dropExpired(now) {
    for (const [k, s] of this.sessions) if (s.expires < now) this.sessions.delete(k);
  }

  save() {
    if (!this.file) return;
    const body = JSON.stringify({ sessions: [...this.sessions].map(([hash, s]) => ({ hash, ...s })) });
    const tmp = `${this.file}.${process.pid}.tmp`;
    try {
      fs.writeFileSync(tmp, body, { mode: 0o600 });
      fs.renameSync(tmp, this.file);
    } catch (e) {
      try { fs.unlinkSync(tmp); } catch { /* not made */ }
      this.log.warn(`gallery sessions not kept (${e.code || e.message}): they last until the service stops`);
    }
  }
}

module.exports = { GallerySessions, SESSION_MS, FILE_NAME };
