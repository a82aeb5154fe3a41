// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// The Hub asks every 30 seconds over kept-alive loopback connections: they must outlive that pause.

const test = require('node:test');
const assert = require('node:assert/strict');
const net = require('node:net');
const { startService } = require('./helpers');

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
