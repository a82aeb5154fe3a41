'use strict';
// The gallery and the Hub's requests answer this computer only; phones and
// health answer every address. Checked from a second host: two network
// namespaces joined by a veth pair, with addresses that exist only inside them.

const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync, execFile } = require('node:child_process');
const { startService } = require('./helpers');

const NS_SERVICE = `pel-svc-${process.pid}`;
const NS_PHONE = `pel-phone-${process.pid}`;
const SERVICE_ADDR = '10.213.7.1';
const PHONE_ADDR = '10.213.7.2';

function ip(...args) { execFileSync('ip', args, { stdio: 'pipe' }); }

function makeNetwork() {
  ip('netns', 'add', NS_SERVICE);
  ip('netns', 'add', NS_PHONE);
  ip('link', 'add', 'pelsvc0', 'netns', NS_SERVICE, 'type', 'veth', 'peer', 'name', 'pelphone0', 'netns', NS_PHONE);
  ip('-n', NS_SERVICE, 'addr', 'add', `${SERVICE_ADDR}/24`, 'dev', 'pelsvc0');
  ip('-n', NS_PHONE, 'addr', 'add', `${PHONE_ADDR}/24`, 'dev', 'pelphone0');
  for (const [ns, dev] of [[NS_SERVICE, 'pelsvc0'], [NS_PHONE, 'pelphone0']]) {
    ip('-n', ns, 'link', 'set', dev, 'up');
    ip('-n', ns, 'link', 'set', 'lo', 'up');
  }
}

function dropNetwork() {
  for (const ns of [NS_SERVICE, NS_PHONE]) { try { ip('netns', 'del', ns); } catch { /* not made */ } }
}

/** One HTTP request made from inside a namespace: { status, data, headers }. */
function requestFrom(ns, host, port, method, urlPath, { key, json } = {}) {
  const script = `
    const http = require('node:http');
    const [host, port, method, path, key, json] = process.argv.slice(1);
    const headers = key ? { Authorization: 'Bearer ' + key } : {};
    if (json) { headers['Content-Type'] = 'application/json'; headers['Content-Length'] = Buffer.byteLength(json); }
    const req = http.request({ host, port: Number(port), method, path, headers, timeout: 5000 }, (res) => {
      let t = ''; res.on('data', (c) => { t += c; });
      res.on('end', () => console.log(JSON.stringify({ status: res.statusCode, headers: res.headers, text: t })));
    });
    req.on('error', (e) => console.log(JSON.stringify({ error: e.code || e.message })));
    req.end(json || undefined);`;
  return new Promise((resolve, reject) => {
    execFile('ip', ['netns', 'exec', ns, process.execPath, '-e', script, host, String(port), method, urlPath, key || '', json ? JSON.stringify(json) : ''],
      { timeout: 10000 }, (err, stdout) => {
        if (err) { reject(err); return; }
        const r = JSON.parse(stdout);
        try { r.data = JSON.parse(r.text); } catch { r.data = null; }
        resolve(r);
      });
  });
}

test('the gallery and the Hub requests answer loopback only; phones and health answer the network', async (t) => {
  try {
    makeNetwork();
  } catch (e) {
    dropNetwork();
    t.skip(`cannot make test network namespaces here (needs root and ip netns): ${e.message.split('\n')[0]}`);
    return;
  }
  t.after(dropNetwork);
  const svc = await startService({
    libraries: [{ name: 'Ana' }],
    env: { HOST: '0.0.0.0' },
    wrap: ['ip', 'netns', 'exec', NS_SERVICE],
    probe: (port) => requestFrom(NS_SERVICE, '127.0.0.1', port, 'GET', '/health'),
  });
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const ana = svc.libs[0];
  const fromPhone = (port, m, p, o) => requestFrom(NS_PHONE, SERVICE_ADDR, port, m, p, o);
  const fromHub = (port, m, p, o) => requestFrom(NS_SERVICE, '127.0.0.1', port, m, p, o);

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
