// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// The Hub asks for /health every 2 s over a connection it keeps: those requests
// are the HTTP server's like any other, with its limits, answered in order.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const net = require('node:net');
const { startService, request, waitFor } = require('./helpers');

/** A raw connection: `send` writes, `answers(n)` waits for n whole answers, `closed` resolves at close. */
function connect(port) {
  const socket = net.connect(port, '127.0.0.1');
  let got = Buffer.alloc(0);
  const closed = new Promise((resolve) => socket.on('close', resolve));
  socket.on('data', (c) => { got = Buffer.concat([got, c]); });
  socket.on('error', () => {});
  const split = () => {
    const out = [];
    let rest = got.toString('latin1');
    for (;;) {
      const end = rest.indexOf('\r\n\r\n');
      if (end < 0) return out;
      const head = rest.slice(0, end + 4);
      const length = Number((/\r\ncontent-length: (\d+)/i.exec(head) || [])[1] || 0);
      if (rest.length < end + 4 + length) return out;
      out.push({ head, body: rest.slice(end + 4, end + 4 + length) });
      rest = rest.slice(end + 4 + length);
    }
  };
  return {
    socket,
    closed,
    send: (text) => new Promise((resolve) => socket.write(text, resolve)),
    answers: async (n) => {
      await waitFor(() => split().length >= n, { timeout: 5000, what: `${n} answers` });
      return n === 0 ? split() : split().slice(0, n);
    },
  };
}

const health = (fields = '') => `GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n${fields}\r\n`;

test('health requests meet the HTTP server and its limits, whatever their head', async (t) => {
  const svc = await startService();
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const port = svc.main.port;
  const fields = (n, size) => Array.from({ length: n }, (_, i) => `X-F${i}: ${'v'.repeat(size)}\r\n`).join('');
  // [what, bytes sent, the status of the first answer, whether the connection is closed after it]
  const cases = [
    ['plain', health(), 200, false],
    ['NUL in a field', health('X-A: a\0b\r\n'), 400, true],
    ['control character in a field', health('X-A: a\x01b\r\n'), 400, true],
    ['20 KB of fields', health(fields(10, 2000)), 431, true],
    ['3,000 fields', health(fields(3000, 1)), 431, true],
    ['Proxy-Connection: close', health('Proxy-Connection: close\r\n'), 200, true],
    ['a field without its colon', 'GET /health HTTP/1.1\r\nHost 127.0.0.1\r\n\r\n', 400, true],
    ['a head ended by bare LFs', 'GET /health HTTP/1.1\nHost: 127.0.0.1\n\n', 400, true],
  ];
  for (const [what, bytes, status, closes] of cases) {
    const c = connect(port);
    await c.send(bytes);
    const [answer] = await c.answers(1);
    assert.equal(Number(answer.head.slice(9, 12)), status, what);
    if (closes) await c.closed;
    else {
      await c.send(health());
      await c.answers(2);
      assert.deepEqual(JSON.parse(answer.body), { ok: true, library: 'ready', storage: { full: false, low: false } });
    }
    c.socket.destroy();
  }
});

test('requests cut anywhere and sent together are answered in order, and a half-closed connection is closed after its answers', async (t) => {
  const svc = await startService();
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const port = svc.main.port;
  const stream = health() + health('Accept: */*\r\nUser-Agent: test\r\n') +
    'GET /no-such-page HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n' + health();
  const statuses = [200, 200, 404, 200];
  // Whole, a byte at a time, and cut inside the second head and inside the request line of the third.
  const cuts = [[], [...Array(stream.length).keys()].slice(1), [60], [stream.indexOf('GET /no') + 5]];
  for (const at of cuts) {
    const c = connect(port);
    let from = 0;
    for (const to of [...at, stream.length]) {
      await c.send(stream.slice(from, to));
      from = to;
      if (at.length < 10) await new Promise((r) => setTimeout(r, 30));
    }
    c.socket.end();
    const answers = await c.answers(4);
    assert.deepEqual(answers.map((a) => Number(a.head.slice(9, 12))), statuses, `cut at ${at.length > 5 ? 'every byte' : at}`);
    await c.closed;
  }
});

test('a port taken away closes the connections it still had', async (t) => {
  const svc = await startService({ libraries: [{ name: 'Ana' }] });
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const ana = svc.libs[0];
  const c = connect(ana.port);
  await c.send(health());
  await c.answers(1);
  fs.writeFileSync(svc.env.LIBRARIES_FILE, JSON.stringify({ version: 1, people: [] }));
  const reloaded = await request(svc.main.port, 'POST', '/hub/reload', { key: svc.main.key, timeout: 5000 });
  assert.equal(reloaded.status, 200);
  await c.closed;

});

test('100 Continue goes out only before a body that is read', async (t) => {
  const svc = await startService();
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const expect = 'Expect: 100-continue\r\n';
  const pair = (key) => 'POST /phone/v1/pair HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n' +
    `Authorization: Bearer ${key}\r\nContent-Length: 2\r\n${expect}\r\n`;
  // [what, bytes sent, the body sent once asked for, the statuses of the answers]
  const cases = [
    ['health behind another request', `GET /nope HTTP/1.1\r\nHost: x\r\n\r\n${health(expect)}`, null, [404, 200]],
    ['health alone', health(expect), null, [200]],
    ['pairing with a wrong key', pair('wrong'), null, [401]],
    ['pairing with the key', pair(svc.main.key), '{}', [100, 201]],
  ];
  for (const [what, bytes, body, statuses] of cases) {
    const c = connect(svc.main.port);
    await c.send(bytes);
    if (body) { await c.answers(1); await c.send(body); }
    const answers = await c.answers(statuses.length);
    assert.deepEqual(answers.map((a) => Number(a.head.slice(9, 12))), statuses, what);
    for (const a of answers) if (a.body) assert.doesNotThrow(() => JSON.parse(a.body), `${what}: ${a.body}`);
    await new Promise((r) => setTimeout(r, 100));
    assert.equal((await c.answers(0)).length, statuses.length, `${what}: nothing more`);
    c.socket.destroy();
  }
});
