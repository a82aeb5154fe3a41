// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// The Hub asks every 30 seconds over kept-alive loopback connections: they must outlive that pause. A phone sends
// its whole backup over one: it must carry any number of requests.

const test = require('node:test');
const assert = require('node:assert/strict');
const net = require('node:net');
const http = require('node:http');
const { startService, request, pair } = require('./helpers');

test('a kept-alive connection outlives a pause between the Hub passes', async (t) => {
  const svc = await startService();
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const s = net.connect(svc.main.port, '127.0.0.1');
  t.after(() => s.destroy());
  let got = '';
  let closed = false;
  s.on('data', (c) => { got += c; });
  s.on('close', () => { closed = true; });
  const ask = async () => {
    const before = got.length;
    s.write('GET /health HTTP/1.1\r\nHost: x\r\n\r\n');
    for (let i = 0; i < 100 && !got.slice(before).includes('"ok":true'); i++) await new Promise((r) => setTimeout(r, 20));
    return got.slice(before);
  };
  const first = await ask();
  assert.match(first, /^HTTP\/1\.1 200/);
  assert.match(first, /\r\nKeep-Alive: timeout=65\r\n/i, 'clients are told how long the connection stays');
  await new Promise((r) => setTimeout(r, 6000)); // longer than the keep-alive Node gives by default
  assert.equal(closed, false);
  assert.match(await ask(), /^HTTP\/1\.1 200/);
});

test('a phone\'s many requests on one kept-alive connection leave nothing of theirs behind on it', async (t) => {
  const svc = await startService();
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
  t.after(() => agent.destroy());
  const phone = await pair(svc.main.port, svc.main.key, 'Phone');
  const sockets = new Set();
  agent.on('free', (s) => sockets.add(s));
  for (let i = 0; i < 30; i++) {
    const r = await request(svc.main.port, 'POST', '/phone/v1/check', { key: phone.device_key, json: { sha256: [] }, agent });
    assert.equal(r.status, 200);
  }
  assert.equal(sockets.size, 1, 'one connection carried them all');
  assert.doesNotMatch(svc.output(), /MaxListenersExceededWarning/);
});
