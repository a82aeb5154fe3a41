// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// Requests the HTTP parser refuses get the JSON error shape, and leave no part file behind.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const net = require('node:net');
const crypto = require('node:crypto');
const { startService, request, pair, mediaFiles, waitFor } = require('./helpers');

/** Sends raw bytes (then a half close, if asked) and reads every answer until the service closes: [{status, type, data}]. */
function raw(port, bytes, halfClose) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    const s = net.connect(port, '127.0.0.1', () => (halfClose ? s.end(bytes) : s.write(bytes)));
    s.on('data', (c) => chunks.push(c));
    s.on('error', reject);
    s.on('close', () => {
      let rest = Buffer.concat(chunks);
      const answers = [];
      for (;;) {
        const end = rest.indexOf('\r\n\r\n');
        if (end < 0) break;
        const head = rest.subarray(0, end).toString('latin1');
        const status = Number(/^HTTP\/1\.1 (\d{3})/.exec(head)[1]);
        const length = Number((/\r\ncontent-length: *(\d+)/i.exec(head) || [0, 0])[1]);
        const type = (/\r\ncontent-type: *([^\r]*)/i.exec(head) || [0, ''])[1];
        const body = rest.subarray(end + 4, end + 4 + length).toString('utf8');
        let data = null;
        try { data = JSON.parse(body); } catch { /* not JSON */ }
        answers.push({ status, type, data });
        rest = rest.subarray(end + 4 + length);
      }
      resolve(answers);
    });
  });
}

test('parse errors answer in JSON and leave nothing behind', async (t) => {
  const svc = await startService({ libraries: [{ name: 'Ana' }] });
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const ana = svc.libs[0];
  const port = svc.main.port;
  const p = await pair(port, ana.key, 'Phone');
  const run = (await request(port, 'POST', '/phone/v1/runs', { key: p.device_key, json: {} })).data.run_id;
  const put = (body, length, sha = crypto.createHash('sha256').update(body).digest('hex')) => Buffer.concat([Buffer.from(
    `PUT /phone/v1/runs/${run}/files?name=${crypto.randomUUID()}.JPG&sha256=${sha} HTTP/1.1\r\nHost: x\r\n` +
    `Authorization: Bearer ${p.device_key}\r\nContent-Length: ${length}\r\n\r\n`), body]);
  const body = crypto.randomBytes(1500);

  const cases = [
    ['100 KiB of headers', Buffer.from(`GET /health HTTP/1.1\r\nHost: x\r\nX-Pad: ${'a'.repeat(100 * 1024)}\r\n\r\n`),
      false, [[431, 'headers_too_large']]],
    // The first 1000 bytes are the upload (not what the hash names), the other 500 no request at all.
    ['a body longer than its Content-Length', put(body, 1000), false, [[422, 'hash_mismatch'], [400, 'bad_request']]],
    // The phone's connection ends inside the body.
    ['a body cut short', put(body.subarray(0, 700), 1500, crypto.createHash('sha256').update(body).digest('hex')),
      true, [[400, 'incomplete']]],
  ];
  for (const [what, bytes, halfClose, expected] of cases) {
    const answers = await raw(port, bytes, halfClose);
    assert.deepEqual(answers.map((a) => [a.status, a.data && a.data.error]), expected, what);
    for (const a of answers) assert.match(a.type, /^application\/json/, what);
  }
  await waitFor(() => fs.readdirSync(path.join(ana.folder, '.pelorin', '.parts')).length === 0, { what: 'no part file', timeout: 2000 });
  assert.deepEqual(mediaFiles(ana.folder), []);
  assert.equal((await request(port, 'GET', '/health')).status, 200);
});
