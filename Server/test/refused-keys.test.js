// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// Refused keys are recorded ("Needs pairing") only for phones the library
// knows, and a stranger cannot grow the records without bound.

const test = require('node:test');
const assert = require('node:assert/strict');
const http = require('node:http');
const crypto = require('node:crypto');
const { startService, request, pair } = require('./helpers');

/** A keyless-or-wrong-key POST /phone/v1/runs from a chosen loopback address. */
function refusedFrom(localAddress, port, headers) {
  return new Promise((resolve, reject) => {
    const req = http.request({
      host: '127.0.0.1', port, localAddress, method: 'POST', path: '/phone/v1/runs', agent: false,
      headers: { 'Content-Type': 'application/json', 'Content-Length': 2, ...headers },
    }, (res) => { res.resume(); res.on('end', () => resolve(res.statusCode)); });
    req.on('error', reject);
    req.end('{}');
  });
}

test('refused keys: strangers are not recorded, known phones are, within limits per address and in total', async (t) => {
  const svc = await startService({ libraries: [{ name: 'Ana' }] });
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const ana = svc.libs[0];
  const port = svc.main.port;
  const refusedRuns = async () => {
    const runs = [];
    for (const [p, k] of [[ana.port, ana.key], [port, svc.main.key]]) {
      runs.push(...(await request(p, 'GET', '/gallery/activity?days=1', { key: k })).data.filter((r) => r.detail === 'unauthorized'));
    }
    return runs;
  };

  // Names, tags and device ids a stranger makes up: refused, never recorded.
  for (let i = 0; i < 25; i++) {
    const made = [
      { 'X-Pelorin-Device-Name': `Stranger ${i}` },
      { 'X-Pelorin-Phone-Tag': crypto.randomBytes(6).toString('hex'), 'X-Pelorin-Device-Name': `Tagged ${i}` },
      { 'X-Pelorin-Device': `d${crypto.randomBytes(8).toString('hex')}`, Authorization: 'Bearer dnope.secret' },
    ][i % 3];
    assert.equal(await refusedFrom('127.0.0.2', port, made), 401);
  }
  assert.deepEqual(await refusedRuns(), []);

  // 40 known phones with wrong keys, from seven addresses.
  const phones = [];
  for (let i = 0; i < 40; i++) phones.push(await pair(port, ana.key, `Phone ${i}`, `tag-${i}`));
  const wrong = (p) => ({ Authorization: `Bearer ${p.device_id}.wrong`, 'X-Pelorin-Phone-Tag': p.tag });
  for (const p of phones.slice(0, 10)) assert.equal(await refusedFrom('127.0.0.3', port, wrong(p)), 401);
  const one = await refusedRuns();
  assert.equal(one.length, 6, 'at most 6 recorded attempts per address and hour');
  assert.deepEqual(new Set(one.map((r) => r.device_id)).size, 6);
  for (const [i, p] of phones.slice(10).entries()) assert.equal(await refusedFrom(`127.0.0.${4 + (i % 6)}`, port, wrong(p)), 401);
  assert.equal((await refusedRuns()).length, 30, 'at most 30 recorded attempts per hour in total');
});
