// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// A device on the home network that holds no key and does not play fair: it
// opens hundreds of connections, crawls through bodies, pipelines requests it
// never reads. The Hub's own requests over loopback are answered throughout,
// and the device gets a bounded share. Run from a second network namespace.

const test = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const { startService } = require('./helpers');
const { makeNetwork, hostile, nodeIn, requestFrom, HOSTILE } = require('./netns');

/** A service in the service namespace, listening on every address, as the Hub starts it. */
async function serviceOnTheNetwork(t, net, env = {}) {
  const svc = await startService({
    env: { HOST: '0.0.0.0', ...env },
    wrap: ['ip', 'netns', 'exec', net.service],
    probe: (port) => requestFrom(net.service, '127.0.0.1', port, 'GET', '/health'),
  });
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  return svc;
}

/** The Hub's poll over loopback: `count` health requests on one kept-alive connection, each given `timeoutMs`. */
const hubProbe = (net, svc, count = 10, gapMs = 100, timeoutMs = 5000) =>
  nodeIn(net.service, [HOSTILE, 'probe', '127.0.0.1', svc.main.port, count, gapMs, timeoutMs], { timeout: count * (gapMs + timeoutMs + 1000) });

test('hundreds of keyless connections from one host neither lock the Hub out nor stay', async (t) => {
  const net = makeNetwork(t);
  if (!net) return;
  const firstRequestMs = 5000;
  const svc = await serviceOnTheNetwork(t, net, { PELORIN_FIRST_REQUEST_MS: String(firstRequestMs) });
  for (const ask of [false, true]) {
    const device = hostile(net.phone, ['hold', net.serviceAddr, svc.main.port, 520, ask ? 1 : 0]);
    t.after(() => device.kill());
    const held = await device.ready;
    const probe = await hubProbe(net, svc);
    assert.deepEqual(probe.statuses, [200], 'the Hub is answered');
    assert.ok(probe.maxMs < 1000, `the Hub waited ${probe.maxMs} ms`);
    if (ask) {
      // Answered, then closed: a connection that showed no key is not kept.
      assert.ok(held.answered > 0, 'the device is served');
      assert.equal(held.open, 0, 'keyless connections are closed once answered');
    } else {
      // One host gets tens of connections, each for a short wait for its first request.
      assert.ok(held.open > 0 && held.open <= 32, `the device holds ${held.open} connections`);
      await new Promise((r) => setTimeout(r, firstRequestMs + 1000));
    }
    assert.equal((await device.finish()).open, 0, 'nothing is left held');
  }
});

test('bodies that crawl are cut: a wrong key at once, a phone below the rate floor after a window', async (t) => {
  const net = makeNetwork(t);
  if (!net) return;
  const windowMs = 1000;
  const svc = await serviceOnTheNetwork(t, net, { PELORIN_BODY_WINDOW_MS: String(windowMs), PELORIN_BODY_MIN_BYTES_PER_SEC: '1024' });
  const port = svc.main.port;
  const paired = await requestFrom(net.phone, net.serviceAddr, port, 'POST', '/phone/v1/pair', { key: svc.main.key, json: { name: 'Phone' } });
  const key = paired.data.device_key;
  const upload = async (length) => {
    const run = (await requestFrom(net.phone, net.serviceAddr, port, 'POST', '/phone/v1/runs', { key, json: {} })).data.run_id;
    const sha = crypto.createHash('sha256').update(`{${' '.repeat(length - 1)}`).digest('hex');
    return `/phone/v1/runs/${run}/files?name=IMG_${length}.JPG&sha256=${sha}`;
  };
  // [what, connections, its path (a new run for an upload), key, ms between steps, bytes a step, body length, the answer, when the connection is closed]
  const cases = [
    ['a wrong key, a byte every 500 ms', 10, () => '/phone/v1/pair', 'wrong', 500, 1, 60000, 401, [0, windowMs / 2]],
    ['a phone, a byte every 100 ms', 1, () => upload(60000), key, 100, 1, 60000, null, [windowMs, 3 * windowMs]],
    ['a phone at 6 KB/s, past the floor', 1, () => upload(12000), key, 100, 600, 12000, 201, null],
  ];
  for (const [what, n, path, k, everyMs, step, length, status, closedWithin] of cases) {
    const device = hostile(net.phone, ['crawl', net.serviceAddr, port, n, await path(), k, everyMs, step, length]);
    t.after(() => device.kill());
    const timer = setTimeout(() => device.finish(), 4 * windowMs + 3000);
    const conns = await device.result;
    clearTimeout(timer);
    for (const c of conns) {
      assert.equal(c.status, status, what);
      if (closedWithin) {
        assert.ok(c.closedAfterMs !== null, `${what}: closed`);
        assert.ok(c.closedAfterMs >= closedWithin[0] && c.closedAfterMs <= closedWithin[1], `${what}: closed after ${c.closedAfterMs} ms`);
      }
    }
  }
});

/** The service process's resident memory, in MiB. */
function rssMiB(svc) {
  const status = require('node:fs').readFileSync(`/proc/${svc.proc.pid}/status`, 'utf8');
  return Number(/VmRSS:\s+(\d+)/.exec(status)[1]) / 1024;
}

test('requests pipelined and never read cost bounded memory, and the Hub is served meanwhile', async (t) => {
  const net = makeNetwork(t);
  if (!net) return;
  const svc = await serviceOnTheNetwork(t, net);
  // From the network, then from this computer (trusted connections, kept alive).
  const attacks = [['a network host', net.phone, net.serviceAddr, 100], ['this computer', net.service, '127.0.0.1', 20]];
  for (const [who, ns, address, connections] of attacks) {
    const before = rssMiB(svc);
    let peak = before;
    const sampler = setInterval(() => { peak = Math.max(peak, rssMiB(svc)); }, 50);
    const device = hostile(ns, ['pipeline', address, svc.main.port, connections, 100_000]);
    t.after(() => { clearInterval(sampler); device.kill(); });
    await device.ready;
    // Answered, however loaded the machine that runs the test: how long it took is reported, not asserted.
    const probe = await hubProbe(net, svc, 20, 200, 30_000);
    await device.finish();
    clearInterval(sampler);
    t.diagnostic(`${who}, ${connections} connections: service RSS ${before.toFixed(0)} MiB before, ` +
      `${peak.toFixed(0)} MiB at most; the Hub waited ${probe.maxMs} ms at most`);
    assert.deepEqual(probe.statuses, [200], `${who}: the Hub is answered`);
    assert.ok(peak - before <= 128, `${who}: RSS grew by ${(peak - before).toFixed(0)} MiB`);
  }
});
