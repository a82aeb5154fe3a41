// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// A device on the home network, run by the tests inside a network namespace:
//   request HOST PORT METHOD PATH [KEY] [JSON]   one request; prints {status, headers, text} or {error}
//   hold HOST PORT N ASK             N connections held open, each sending one GET /health first if ASK is 1
//   crawl HOST PORT N PATH KEY MS [STEP] [LENGTH]
//                                    N POSTs of a LENGTH-byte body (60000), '{' then spaces, STEP bytes (1) every MS
//   pipeline HOST PORT N COUNT       N connections, each sending COUNT GET /health at once and reading nothing
//   probe HOST PORT COUNT GAP_MS [TIMEOUT_MS]
//                                    the Hub's poll: COUNT GET /health on one kept-alive connection, each given TIMEOUT_MS (5000)
// The long-running modes print a line once under way and a last line (JSON)
// when their standard input closes.

const net = require('node:net');
const http = require('node:http');

const [mode, host, portText, ...rest] = process.argv.slice(2);
const port = Number(portText);
const print = (v) => process.stdout.write(`${JSON.stringify(v)}\n`);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const HEALTH = 'GET /health HTTP/1.1\r\nHost: x\r\n\r\n';

/** Opens a connection and tracks it: what came back, whether and when it closed. */
function track(start) {
  const c = { got: '', closed: false, closedAfterMs: null, socket: net.connect(port, host) };
  c.socket.on('data', (d) => { if (c.got.length < 4096) c.got += d.toString('latin1'); });
  c.socket.on('error', () => {});
  c.socket.on('close', () => { c.closed = true; c.closedAfterMs = Date.now() - start; });
  return c;
}

const stdinClosed = () => new Promise((resolve) => { process.stdin.on('end', resolve); process.stdin.on('close', resolve); process.stdin.resume(); });

async function hold(n, ask) {
  const conns = [];
  for (let i = 0; i < n; i++) {
    const c = track(Date.now());
    if (ask) c.socket.on('connect', () => c.socket.write(HEALTH));
    conns.push(c);
  }
  const settled = () => conns.every((c) => c.closed || c.got.includes('\r\n\r\n'));
  const count = () => ({
    answered: conns.filter((c) => c.got.startsWith('HTTP/1.1 200')).length,
    open: conns.filter((c) => !c.closed).length,
  });
  for (let i = 0; i < 100 && ask && !settled(); i++) await sleep(50);
  // Until the service has taken every connection from its queue: the count stays the same for a second.
  for (let last = -1, since = Date.now(); Date.now() - since < 1000; await sleep(100)) {
    if (count().open !== last) { last = count().open; since = Date.now(); }
  }
  print({ under_way: true, ...count() });
  await stdinClosed();
  print(count());
  for (const c of conns) c.socket.destroy();
}

async function crawl(n, path, key, everyMs, step, length) {
  const start = Date.now();
  const conns = [];
  const answered = (c) => c.got.includes('\r\n\r\n');
  for (let i = 0; i < n; i++) {
    const c = track(start);
    c.socket.on('connect', async () => {
      c.socket.write(`POST ${path} HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer ${key}\r\n` +
        `Content-Type: application/json\r\nContent-Length: ${length}\r\n\r\n{`);
      for (let sent = 1; sent < length && !c.closed && !answered(c); sent += step) {
        await sleep(everyMs);
        if (!c.closed) c.socket.write(' '.repeat(Math.min(step, length - sent)));
      }
    });
    conns.push(c);
  }
  print({ under_way: true });
  await Promise.race([stdinClosed(), (async () => { while (conns.some((c) => !c.closed && !answered(c))) await sleep(50); })()]);
  print(conns.map((c) => ({ status: Number(c.got.slice(9, 12)) || null, closedAfterMs: c.closedAfterMs })));
  process.exit(0);
}

async function pipeline(n, count) {
  const burst = Buffer.from(HEALTH.repeat(count));
  const conns = [];
  for (let i = 0; i < n; i++) {
    const c = track(Date.now());
    c.socket.pause(); // nothing is read: the kernel's buffers fill, then the service's
    c.socket.on('connect', () => c.socket.write(burst));
    conns.push(c);
  }
  await sleep(1000);
  print({ under_way: true });
  await stdinClosed();
  print({ closed: conns.filter((c) => c.closed).length });
  for (const c of conns) c.socket.destroy();
}

async function probe(count, gapMs, timeoutMs) {
  const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
  const results = [];
  for (let i = 0; i < count; i++) {
    const began = Date.now();
    const status = await new Promise((resolve) => {
      const req = http.get({ host, port, path: '/health', agent, timeout: timeoutMs }, (res) => { res.resume(); res.on('end', () => resolve(res.statusCode)); });
      req.on('timeout', () => req.destroy(new Error('timeout')));
      req.on('error', (e) => resolve(e.code || e.message));
    });
    results.push({ status, ms: Date.now() - began });
    await sleep(gapMs);
  }
  agent.destroy();
  print({ statuses: [...new Set(results.map((r) => r.status))], maxMs: Math.max(...results.map((r) => r.ms)) });
}

function request(method, path, key, json) {
  const headers = key ? { Authorization: `Bearer ${key}` } : {};
  if (json) { headers['Content-Type'] = 'application/json'; headers['Content-Length'] = Buffer.byteLength(json); }
  const req = http.request({ host, port, method, path, headers, timeout: 5000 }, (res) => {
    let text = '';
    res.on('data', (c) => { text += c; });
    res.on('end', () => print({ status: res.statusCode, headers: res.headers, text }));
  });
  req.on('timeout', () => req.destroy(new Error('timeout')));
  req.on('error', (e) => print({ error: e.code || e.message }));
  req.end(json || undefined);
}

const modes = {
  request: () => request(...rest),
  hold: () => hold(Number(rest[0]), rest[1] === '1'),
  crawl: () => crawl(Number(rest[0]), rest[1], rest[2], Number(rest[3]), Number(rest[4] || 1), Number(rest[5] || 60000)),
  pipeline: () => pipeline(Number(rest[0]), Number(rest[1])),
  probe: () => probe(Number(rest[0]), Number(rest[1]), Number(rest[2] || 5000)),
};
modes[mode]();
