// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// A headless Chromium driven over its DevTools protocol on a pipe (file
// descriptors 3 and 4, messages ending in NUL), for the gallery's browser tests.

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

class Chromium {
  /** scale: the screen's pixels per point (1 unless given). */
  constructor({ width, height, scale = 1 }) {
    this.size = { width, height };
    this.scale = scale;
    this.profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pelorin-chromium-'));
    this.proc = spawn('chromium', ['--headless', '--no-sandbox', '--disable-gpu', '--remote-debugging-pipe', '--autoplay-policy=no-user-gesture-required',
      `--user-data-dir=${this.profile}`, `--window-size=${width},${height}`, 'about:blank'],
    // A group of its own: its helper processes end with it at close.
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe', 'pipe'], detached: true });
    this.proc.stdio[3].on('error', () => {}); // written to after the browser ended: the pending call times out
    this.closed = false;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = new Set();
    let buf = '';
    this.proc.stdio[4].on('data', (c) => {
      buf += c;
      for (let i = buf.indexOf('\0'); i >= 0; i = buf.indexOf('\0')) {
        const msg = JSON.parse(buf.slice(0, i));
        buf = buf.slice(i + 1);
        if (msg.id === undefined) { for (const fn of this.listeners) fn(msg); continue; }
        const p = this.pending.get(msg.id);
        if (!p) continue;
        this.pending.delete(msg.id);
        if (msg.error) p.reject(new Error(msg.error.message));
        else p.resolve(msg.result);
      }
    });
  }

  send(method, params = {}, sessionId) {
    const id = this.nextId++;
    this.proc.stdio[3].write(`${JSON.stringify({ id, method, params, ...(sessionId ? { sessionId } : {}) })}\0`);
    return new Promise((resolve, reject) => this.pending.set(id, { resolve, reject }));
  }

  /** Calls `fn` with every event the browser sends ({method, params, sessionId}). */
  onEvent(fn) { this.listeners.add(fn); }

  /** Opens a tab of the browser's size (a window is never narrower than 500 pixels: a phone's width is emulated); resolves with its session id. */
  async tab() {
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    await this.send('Emulation.setDeviceMetricsOverride', { ...this.size, deviceScaleFactor: this.scale, mobile: false }, sessionId);
    return sessionId;
  }

  /** The value of `expression` in the tab (promises awaited). */
  async eval(sessionId, expression) {
    const r = await this.send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true }, sessionId);
    if (r.exceptionDetails) throw new Error(r.exceptionDetails.exception ? r.exceptionDetails.exception.description : r.exceptionDetails.text);
    return r.result.value;
  }

  key(sessionId, key) {
    const code = key;
    const keyCode = { ArrowLeft: 37, ArrowRight: 39, Escape: 27 }[key];
    return this.send('Input.dispatchKeyEvent', { type: 'keyDown', key, code, windowsVirtualKeyCode: keyCode }, sessionId)
      .then(() => this.send('Input.dispatchKeyEvent', { type: 'keyUp', key, code, windowsVirtualKeyCode: keyCode }, sessionId));
  }

  async close() {
    if (this.closed) return;
    this.closed = true;
    try { await Promise.race([this.send('Browser.close'), new Promise((r) => setTimeout(r, 2000))]); } catch { /* gone */ }
    const ended = this.proc.exitCode === null && this.proc.signalCode === null
      ? new Promise((r) => this.proc.once('exit', r)) : Promise.resolve();
    // The browser's helpers may still write into the profile after it ended.
    try { process.kill(-this.proc.pid, 'SIGKILL'); } catch { /* all gone */ }
    await ended;
    fs.rmSync(this.profile, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  }
}

module.exports = { Chromium };
