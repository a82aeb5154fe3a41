// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// The gallery and the Hub's requests answer this computer only; phones and
// health answer every address. Checked from a second host: two network
// namespaces joined by a veth pair, with addresses that exist only inside them.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startService } = require('./helpers');
const { makeNetwork, requestFrom } = require('./netns');

test('the gallery and the Hub requests answer loopback only; phones and health answer the network', async (t) => {
  const net = makeNetwork(t);
  if (!net) return;
  const svc = await startService({
    libraries: [{ name: 'Ana' }],
    env: { HOST: '0.0.0.0' },
    wrap: ['ip', 'netns', 'exec', net.service],
    probe: (port) => requestFrom(net.service, '127.0.0.1', port, 'GET', '/health'),
  });
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const ana = svc.libs[0];
  const fromPhone = (port, m, p, o) => requestFrom(net.phone, net.serviceAddr, port, m, p, o);
  const fromHub = (port, m, p, o) => requestFrom(net.service, '127.0.0.1', port, m, p, o);

  const refused = [
    [ana.port, 'GET', '/gallery/devices', { key: ana.key }],
    [svc.main.port, 'GET', '/gallery/activity?days=30', { key: svc.main.key }],
    [ana.port, 'GET', `/gallery?token=${ana.key}`, {}],
    [ana.port, 'GET', '/gallery', {}],
    [ana.port, 'GET', '/gallery/file/1', {}],
    [ana.port, 'DELETE', '/gallery/devices/x', { key: ana.key }],
    [svc.main.port, 'GET', '/hub/busy', {}],
  ];
  for (const [port, m, p, o] of refused) {
    const r = await fromPhone(port, m, p, o);
    assert.deepEqual([r.status, r.data && r.data.error], [403, 'loopback_only'], `${m} ${p}`);
    assert.match(r.headers['content-type'], /application\/json/);
  }
  // This computer still has all of it.
  assert.equal((await fromHub(ana.port, 'GET', '/gallery/devices', { key: ana.key })).status, 200);
  assert.equal((await fromHub(ana.port, 'GET', `/gallery?token=${ana.key}`)).status, 303);
  assert.equal((await fromHub(svc.main.port, 'GET', '/hub/busy')).status, 200);
  // Phones pair and back up over the network, and health answers there.
  assert.equal((await fromPhone(ana.port, 'GET', '/health')).status, 200);
  const paired = await fromPhone(svc.main.port, 'POST', '/phone/v1/pair', { key: ana.key, json: { name: 'Phone' } });
  assert.equal(paired.status, 201);
  const me = await fromPhone(svc.main.port, 'GET', '/phone/v1/me', { key: paired.data.device_key });
  assert.equal(me.status, 200);
});
