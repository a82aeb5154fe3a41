// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// The service: one Library per folder, one HTTP listener per port (the main
// port for the main library, one port per listed library), the in-memory
// count of open backup runs, and a clean stop.

const http = require('node:http');
const path = require('node:path');
const fs = require('node:fs');
const { Library } = require('./library');
const { readLibrariesFile } = require('./config');
const { logger } = require('./log');
const { sendJson, sendJsonBytes, sendError, HttpError, isLoopback } = require('./http-util');
const { ConnectionBudget } = require('./connection-budget');
const { watchBody } = require('./body-pace');
const galleryApi = require('./gallery-api');
const phoneApi = require('./phone-api');
const webGallery = require('./web-gallery');
const { iso } = require('./store');
const { GalleryTickets } = require('./gallery-tickets');
const { Schedule } = require('./schedule');
const keys = require('./keys');

const log = logger.for('Service');
const BIND_RETRY_MS = 10_000;

class Service {
  constructor(cfg) {
    this.cfg = cfg;
    this.libraries = new Map(); // folder -> Library
    this.bindings = []; // { port, library, isMain, keyFn, server, label }
    this.openRuns = new Map(); // run id -> { library, lastActivity }
    this.tickets = new GalleryTickets(cfg.ticketMs);
    this.timers = [];
    // Every library's periodic work and the run sweep share one timer, so that the service at rest wakes seldom.
    this.schedule = new Schedule((e) => log.error(`timer: ${e.stack || e.message}`));
    this.stopping = false;
  }

  // ---- set-up ----------------------------------------------------------------

  libraryFor(folder, opts) {
    let lib = this.libraries.get(folder);
    if (!lib) {
      lib = new Library({
        folder,
        timing: this.cfg.timing,
        schedule: this.schedule,
        reserveBytes: this.cfg.diskReserveBytes,
        onOpen: (l, runs) => this.restoreRuns(l, runs),
        onClose: (l) => this.dropRuns(l),
        ...opts,
      });
      lib.busy = () => this.libraryBusy(lib);
      this.libraries.set(folder, lib);
    } else {
      if (opts.title && !lib.title) lib.title = opts.title;
      lib.readFolderKey();
    }
    return lib;
  }

  async start() {
    const cfg = this.cfg;
    const main = this.libraryFor(cfg.uploadDir, {
      name: 'main',
      isMain: true,
      key: cfg.apiToken || null,
      dbPath: cfg.dbPath,
      partsDir: cfg.partsDir,
      stagingDir: cfg.stagingDir,
    });
    if (!cfg.apiToken) log.warn('API_TOKEN is not set: the main library refuses every request');
    this.bindings.push({ port: cfg.port, library: main, isMain: true, keyFn: () => cfg.apiToken, label: 'main' });

    for (const entry of this.listedEntries()) this.bind(entry);
    for (const lib of this.libraries.values()) lib.start();

    // The main port must listen, or the service is of no use: its failure ends start(). All ports start
    // listening in the same turn, so that the servers' own checks of their connections share one wakeup.
    const mainListening = this.listen(this.bindings[0], true);
    for (const b of this.bindings.slice(1)) this.listen(b, false).catch(() => {});
    await mainListening;

    this.schedule.every(Math.min(60_000, this.cfg.runIdleMs), () => this.sweepRuns());
    log.info(`serving the main library on ${cfg.host}:${cfg.port} and ${this.bindings.length - 1} listed ` +
      `librar${this.bindings.length === 2 ? 'y' : 'ies'}`);
    if (!cfg.silenceBanner) log.info('access keys are never printed; the Hub keeps them in each library folder');
  }

  /** The usable entries of the libraries file, each on a port of its own. */
  listedEntries() {
    const { libraries, problems } = readLibrariesFile(this.cfg.librariesFile);
    for (const p of problems) log.error(p);
    const usedPorts = new Set([this.cfg.port]);
    return libraries.filter((entry) => {
      if (usedPorts.has(entry.port)) {
        log.error(`library ${entry.id}: port ${entry.port} is already used; skipped`);
        return false;
      }
      usedPorts.add(entry.port);
      return true;
    });
  }

  bind(entry) {
    const lib = this.libraryFor(entry.folder, { name: entry.id, title: entry.name });
    const binding = { port: entry.port, library: lib, isMain: false, keyFn: () => lib.folderKey, label: entry.id };
    this.bindings.push(binding);
    return binding;
  }

  /**
   * Takes a changed libraries file without a restart: libraries no longer
   * listed are closed and their ports freed, new ones are opened and served,
   * and the others keep serving, their uploads untouched.
   */
  async reload() {
    if (this.stopping || this.bindings.length === 0) return; // not started yet: start() reads the file
    const entries = this.listedEntries();
    const closing = [];
    for (const b of this.bindings.slice(1)) {
      const entry = entries.find((e) => e.port === b.port && e.folder === b.library.folder);
      if (entry) { if (entry.name) b.library.title = entry.name; continue; }
      b.removed = true;
      this.bindings.splice(this.bindings.indexOf(b), 1);
      // What was handed out for this library on this port opens nothing there any more, whoever the port serves next.
      this.tickets.dropPort(b.port);
      b.library.gallerySessions.dropPort(b.port);
      if (b.server) {
        closing.push(new Promise((r) => b.server.close(() => r())));
        b.server.closeAllConnections();
      }
      log.info(`no longer serving port ${b.port} (${b.label})`);
    }
    for (const [folder, lib] of this.libraries) {
      if (this.bindings.some((b) => b.library === lib)) continue;
      this.dropRuns(lib);
      lib.stop();
      this.libraries.delete(folder);
    }
    await Promise.all(closing); // a port may pass to another library
    const listening = [];
    for (const entry of entries) {
      if (this.bindings.some((b) => b.port === entry.port)) continue;
      const b = this.bind(entry);
      if (!b.library.started) b.library.start();
      listening.push(this.listen(b, false).catch(() => {}));
    }
    // The answer comes once the new ports listen (or failed their first try), so the Hub may use them at once.
    await Promise.all(listening);
    log.info(`libraries file read again: ${this.bindings.length - 1} listed`);
  }

  listen(binding, mustSucceed) {
    return new Promise((resolve, reject) => {
      // Kept-alive connections outlive the Hub's 30-second pause between passes. The head of a request still has
      // 20 seconds, counted from its first byte (an idle kept-alive connection is not timed by it).
      const server = http.createServer({ requestTimeout: 0, headersTimeout: 20_000, keepAliveTimeout: 65_000 });
      server.timeout = this.cfg.connections.idleMs;
      binding.budget = new ConnectionBudget(server, this.cfg.connections);
      const handler = (req, res) => this.handle(binding, req, res);
      server.on('request', handler);
      // `100 Continue` goes out only when the body is read (wantBody), never before an answer given without it.
      server.on('checkContinue', (req, res) => {
        req.expectsContinue = true;
        req.continueBody = () => res.writeContinue();
        handler(req, res);
      });
      server.on('clientError', (err, socket) => answerParseError(err, socket));
      server.once('error', (err) => {
        log.error(`port ${binding.port} (${binding.label}): ${err.code || err.message}`);
        if (mustSucceed) { reject(err); return; }
        if (!this.stopping && !binding.removed) {
          const t = setTimeout(() => { if (!binding.removed) this.listen(binding, false).catch(() => {}); }, BIND_RETRY_MS);
          t.unref();
          this.timers.push(t);
        }
        resolve();
      });
      server.listen(binding.port, this.cfg.host, () => {
        if (this.stopping || binding.removed) { server.close(); resolve(); return; }
        binding.server = server;
        server.on('error', (e) => log.error(`port ${binding.port}: ${e.message}`));
        log.info(`listening on ${this.cfg.host}:${binding.port} (${binding.label}: ${binding.library.folder})`);
        resolve();
      });
    });
  }

  // ---- requests ----------------------------------------------------------------

  async handle(binding, req, res) {
    if (!binding.budget.request(req, res)) return;
    res.setHeader('X-Content-Type-Options', 'nosniff');
    // Given here, the Date header spares Node's own date cache, which sets a timer to the next second after every answer.
    res.setHeader('Date', new Date().toUTCString());
    watchBody(req, this.cfg.body);
    if (this.stopping) { sendJson(res, 503, { error: 'stopping' }, { Connection: 'close' }); req.resume(); return; }
    let url;
    try {
      url = new URL(req.url, 'http://service.invalid');
    } catch {
      sendJson(res, 400, { error: 'bad_request' });
      return;
    }
    const ctx = { service: this, binding, library: binding.library, url, path: url.pathname };
    try {
      // The Hub and the browser it opens are on this computer: only phones and health answer the network.
      if (forThisComputer(url.pathname) && !isLoopback(req.socket.remoteAddress)) throw new HttpError(403, 'loopback_only');
      if (url.pathname === '/health' && (req.method === 'GET' || req.method === 'HEAD')) return this.health(ctx, res);
      if (url.pathname === '/hub/busy' && req.method === 'GET') return sendJson(res, 200, { backing_up: this.openRuns.size > 0 });
      if (url.pathname === '/hub/gallery-ticket' && req.method === 'POST') return webGallery.issueTicket(ctx, req, res);
      if (url.pathname === '/hub/reload' && req.method === 'POST' && binding.isMain) return await this.reloadRequest(req, res);
      if (url.pathname === '/hub/changes' && req.method === 'GET' && binding.isMain) return this.changes(req, res);
      if (url.pathname.startsWith('/phone/')) return await phoneApi.handle(ctx, req, res);
      if (webGallery.serves(url.pathname)) {
        return await webGallery.handle(ctx, req, res);
      }
      if (url.pathname.startsWith('/gallery/')) return await galleryApi.handle(ctx, req, res);
      if (url.pathname === '/' && req.method === 'GET') {
        res.writeHead(302, { Location: '/gallery' });
        res.end();
        return;
      }
      throw new HttpError(404, 'not_found');
    } catch (e) {
      let err = e;
      if (!(e instanceof HttpError)) {
        // The library whose database answered (a profile's phone on the main port reaches the profile's library).
        const lib = ctx.dbLibrary || ctx.library;
        if (e.code === 'SQLITE_FULL') {
          lib.log.warn(`${req.method} ${url.pathname}: the drive is full`);
          err = new HttpError(507, 'disk_full');
        } else {
          log.error(`${req.method} ${url.pathname}: ${e.stack || e.message}`);
          if (lib.ready) lib.storeFailed(e);
          err = new HttpError(500, 'server_error');
        }
      }
      if (!res.headersSent) sendError(res, err);
      else res.destroy();
    }
  }

  /** POST /hub/reload on the main port, with the main key: the libraries file is read again. */
  async reloadRequest(req, res) {
    req.resume();
    if (!keys.sameSecret(keys.bearer(req), this.cfg.apiToken)) throw new HttpError(401, 'unauthorized');
    await this.reload();
    sendJson(res, 200, { libraries: this.bindings.length - 1 });
  }

  /** GET /hub/changes on the main port, with the main key: each port's change mark, for the Hub to read only what moved. */
  changes(req, res) {
    if (!keys.sameSecret(keys.bearer(req), this.cfg.apiToken)) throw new HttpError(401, 'unauthorized');
    const now = Date.now();
    const libraries = {};
    for (const b of this.bindings) libraries[b.port] = b.library.changeMark(now);
    sendJson(res, 200, { libraries });
  }

  health(ctx, res) {
    sendJsonBytes(res, 200, ctx.library.healthAnswer());
  }

  // ---- busy: open backup runs ---------------------------------------------------

  restoreRuns(library, runs) {
    for (const r of runs) {
      this.openRuns.set(r.id, { library, lastActivity: Date.parse(r.last_activity_at) || Date.now() });
    }
  }

  dropRuns(library) {
    for (const [id, r] of this.openRuns) if (r.library === library) this.openRuns.delete(id);
  }

  /**
   * Ends a run in its library's database. When that cannot be written (a full
   * drive, a failing database) the run is logged, refuses further files, and is
   * recorded by a later sweep. True when it was recorded now.
   */
  endRun(library, id, fields) {
    try {
      library.store.closeRun(id, fields);
    } catch (e) {
      logger.for(`Library ${library.name}`).error(`run ${id} could not be recorded as ended: ${e.code || e.message}`);
      library.endsToRecord.set(id, fields);
      this.runClosed(id); // over all the same: nobody backs up in it any more
      library.storeFailed(e);
      return false;
    }
    library.endsToRecord.delete(id);
    this.runClosed(id);
    return true;
  }

  runOpened(library, id) {
    this.openRuns.set(id, { library, lastActivity: Date.now() });
    if (library.previews) library.previews.yieldToBackup();
  }
  runTouched(id) { const r = this.openRuns.get(id); if (r) r.lastActivity = Date.now(); }
  runClosed(id) { this.openRuns.delete(id); }
  libraryBusy(library) {
    for (const r of this.openRuns.values()) if (r.library === library) return true;
    return false;
  }

  /** Ends runs whose phone went quiet, as interrupted because it could not reach this computer. */
  sweepRuns() {
    for (const lib of this.libraries.values()) {
      if (!lib.ready) continue;
      for (const [id, fields] of [...lib.endsToRecord]) {
        if (this.endRun(lib, id, fields)) lib.log.info(`run ${id} ended: ${fields.outcome}/${fields.detail}, recorded late`);
      }
    }
    const limit = Date.now() - this.cfg.runIdleMs;
    for (const [id, r] of this.openRuns) {
      if (r.lastActivity > limit) continue;
      if ([...r.library.uploads].some((u) => u.runId === id)) { r.lastActivity = Date.now(); continue; }
      this.openRuns.delete(id);
      if (!r.library.ready) continue;
      try {
        r.library.store.closeRun(id, { outcome: 'interrupted', detail: 'server_unreachable' });
        logger.for(`Library ${r.library.name}`).info(`run ${id} ended: the phone went quiet`);
      } catch (e) {
        r.library.storeFailed(e);
      }
    }
  }

  // ---- stop ------------------------------------------------------------------------

  /** Stops listening, aborts uploads (their part files are removed), closes every database. */
  async stop() {
    if (this.stopping) return;
    this.stopping = true;
    log.info('stopping');
    for (const t of this.timers) clearTimeout(t);
    this.schedule.stop();
    const closing = [];
    for (const b of this.bindings) {
      if (!b.server) continue;
      closing.push(new Promise((r) => b.server.close(() => r())));
    }
    for (const lib of this.libraries.values()) lib.stop();
    for (const b of this.bindings) {
      if (!b.server) continue;
      b.server.closeAllConnections();
    }
    await Promise.race([Promise.all(closing), new Promise((r) => setTimeout(r, 1500).unref())]);
    log.info(`stopped at ${iso()}`);
  }
}

const PARSE_ERRORS = {
  HPE_HEADER_OVERFLOW: [431, 'Request Header Fields Too Large', 'headers_too_large'],
  HPE_INVALID_EOF_STATE: [400, 'Bad Request', 'incomplete'], // the connection ended inside a body
};

/**
 * A request the HTTP parser refused: answered in the usual JSON shape, then the
 * connection is closed. When it follows a request whose answer is still being
 * made (bytes past a body's Content-Length), that answer goes first; a request
 * cut inside its body is given up at once, so its upload is removed.
 */
function answerParseError(err, socket) {
  const [status, reason, code] = PARSE_ERRORS[err.code] || [400, 'Bad Request', 'bad_request'];
  const write = () => {
    if (!socket.writable || socket.destroyed) { socket.destroy(); return; }
    const body = JSON.stringify({ error: code });
    socket.end(`HTTP/1.1 ${status} ${reason}\r\nContent-Type: application/json; charset=utf-8\r\n` +
      `Content-Length: ${Buffer.byteLength(body)}\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n${body}`);
    socket.destroySoon();
  };
  const pending = socket._httpMessage;
  if (pending && !pending.writableFinished && pending.req && pending.req.complete) {
    pending.once('finish', write);
    pending.once('close', () => socket.destroy());
  } else {
    write();
  }
}

function forThisComputer(p) {
  return p === '/gallery' || p.startsWith('/gallery/') || p === '/hub/busy' || p.startsWith('/hub/');
}

module.exports = { Service };
