// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// Logging: every line goes to stdout (info) or stderr (warn, error) and, when
// LOG_DIR can be used, to LOG_DIR/server.log (rotated at 5 MB, one old file
// kept). Access keys are never passed to the logger: callers log paths and
// ids, never headers, query strings or request bodies.

const fs = require('node:fs');
const path = require('node:path');

const MAX_LOG_BYTES = 5 * 1024 * 1024;
const RETRY_MS = 30_000;

class Logger {
  constructor() {
    this.dir = null;
    this.mayCreate = () => false;
    this.stream = null;
    this.written = 0;
    this.failedAt = 0;
    this.echo = true;
  }

  /** dir: LOG_DIR; mayCreate(): whether the folder may be created now (its library drive is present). */
  setDirectory(dir, mayCreate) {
    this.dir = dir || null;
    this.mayCreate = mayCreate || (() => true);
    this.closeFile();
  }

  openFile() {
    if (!this.dir) return null;
    if (this.stream) return this.stream;
    if (Date.now() - this.failedAt < RETRY_MS) return null;
    try {
      if (!fs.existsSync(this.dir)) {
        if (!this.mayCreate()) throw new Error('log folder not available');
        fs.mkdirSync(this.dir, { recursive: true });
      }
      const file = path.join(this.dir, 'server.log');
      let size = 0;
      try { size = fs.statSync(file).size; } catch { /* new file */ }
      if (size > MAX_LOG_BYTES) {
        fs.renameSync(file, file + '.1');
        size = 0;
      }
      const stream = fs.createWriteStream(file, { flags: 'a', mode: 0o600 });
      stream.on('error', () => {
        if (this.stream === stream) this.stream = null;
        this.failedAt = Date.now();
      });
      this.stream = stream;
      this.written = size;
      return stream;
    } catch {
      this.failedAt = Date.now();
      return null;
    }
  }

  closeFile() {
    if (this.stream) {
      const s = this.stream;
      this.stream = null;
      s.end();
    }
  }

  write(level, component, message) {
    const line = `${new Date().toISOString()} ${level} [${component}] ${message}\n`;
    if (this.echo) (level === 'INFO' ? process.stdout : process.stderr).write(line);
    const stream = this.openFile();
    if (stream) {
      stream.write(line);
      this.written += Buffer.byteLength(line);
      if (this.written > MAX_LOG_BYTES) this.closeFile(); // the next open rotates it
    }
  }

  /** A logger whose lines start with a bracketed component. */
  for(component) {
    return {
      info: (msg) => this.write('INFO', component, msg),
      warn: (msg) => this.write('WARN', component, msg),
      error: (msg) => this.write('ERROR', component, msg),
    };
  }
}

const logger = new Logger();
module.exports = { logger, Logger };
