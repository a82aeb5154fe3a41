'use strict';
// A loopback connection whose requests are all health requests is answered
// below the HTTP layer; at anything else it goes to the HTTP server. Either
// way a client sees the same answers, in order.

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
      return split().slice(0, n);
    },
    raw: () => got.toString('latin1'),
  };
}

const health = (method = 'GET', fields = '') => `${method} /health HTTP/1.1\r\nHost: 127.0.0.1\r\n${fields}\r\n`;
const withoutDate = (head) => head.replace(/\r\nDate: [^\r]*/, '');

test('a health request gets the bytes the HTTP server gives, apart from the date, and anything else is served as before', async (t) => {
  const svc = await startService();
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const port = svc.main.port;

  // A connection that only asks for health, and one that the HTTP server serves from its first request
  // (a field that changes the connection leaves it to the HTTP server).
  const door = connect(port);
  const http = connect(port);
  t.after(() => { door.socket.destroy(); http.socket.destroy(); });
  await door.send(health());
  await http.send(health('GET', 'Connection: keep-alive\r\n'));
  const [ours] = await door.answers(1);
  const [theirs] = await http.answers(1);
  assert.equal(withoutDate(ours.head), withoutDate(theirs.head));
  assert.equal(ours.body, theirs.body);
  assert.match(ours.head, /\r\nDate: \w{3}, \d\d \w{3} \d{4} \d\d:\d\d:\d\d GMT\r\n/);
  assert.deepEqual(JSON.parse(ours.body), { ok: true, library: 'ready', storage: { full: false, low: false } });

  // Another request on a connection that began with health goes to the HTTP server, and so does what follows.
  await door.send(`GET /hub/busy HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n${health()}`);
  const [, busy, after] = await door.answers(3);
  assert.deepEqual(JSON.parse(busy.body), { backing_up: false });
  assert.equal(withoutDate(after.head), withoutDate(theirs.head));

  // HEAD: the same head, no body, and the connection stays for the next request.
  const head = connect(port);
  t.after(() => head.socket.destroy());
  await head.send(health('HEAD'));
  await waitFor(() => head.raw().endsWith('\r\n\r\n'), { what: 'the HEAD answer' });
  assert.equal(withoutDate(head.raw()), withoutDate(ours.head));
  await head.send(health());
  await waitFor(() => head.raw().endsWith(ours.body), { what: 'the GET after HEAD' });

  // Bad heads are the HTTP server's to refuse, as before.
  const bad = connect(port);
  t.after(() => bad.socket.destroy());
  await bad.send('GET /health HTTP/1.1\r\nHost 127.0.0.1\r\n\r\n');
  const [refused] = await bad.answers(1);
  assert.match(refused.head, /^HTTP\/1\.1 400 /);
  await bad.closed;
});

test('requests cut anywhere and sent together are answered in order, and a half-closed connection is closed after its answers', async (t) => {
  const svc = await startService();
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const port = svc.main.port;
  const stream = health() + health('GET', 'Accept: */*\r\nUser-Agent: test\r\n') +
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

test('a port taken away closes the health connections it still had', async (t) => {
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
