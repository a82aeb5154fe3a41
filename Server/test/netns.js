// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// A second host for tests: two network namespaces joined by a veth pair, with
// addresses that exist only inside them. The service runs in one, a device on
// the home network in the other. Needs root and `ip netns`.

const path = require('node:path');
const { execFileSync, execFile, spawn } = require('node:child_process');

const SERVICE_ADDR = '10.213.7.1';
const PHONE_ADDR = '10.213.7.2';
const HOSTILE = path.join(__dirname, 'hostile-host.js');

function ip(...args) { execFileSync('ip', args, { stdio: 'pipe' }); }

/**
 * Makes the two namespaces, or returns null (and says why in `t`'s skip) where
 * namespaces cannot be made. They are removed when the test ends.
 */
function makeNetwork(t) {
  const net = { service: `pel-svc-${process.pid}`, phone: `pel-phone-${process.pid}`, serviceAddr: SERVICE_ADDR, phoneAddr: PHONE_ADDR };
  const drop = () => { for (const ns of [net.service, net.phone]) { try { ip('netns', 'del', ns); } catch { /* not made */ } } };
  try {
    ip('netns', 'add', net.service);
    ip('netns', 'add', net.phone);
    ip('link', 'add', 'pelsvc0', 'netns', net.service, 'type', 'veth', 'peer', 'name', 'pelphone0', 'netns', net.phone);
    ip('-n', net.service, 'addr', 'add', `${SERVICE_ADDR}/24`, 'dev', 'pelsvc0');
    ip('-n', net.phone, 'addr', 'add', `${PHONE_ADDR}/24`, 'dev', 'pelphone0');
    for (const [ns, dev] of [[net.service, 'pelsvc0'], [net.phone, 'pelphone0']]) {
      ip('-n', ns, 'link', 'set', dev, 'up');
      ip('-n', ns, 'link', 'set', 'lo', 'up');
    }
  } catch (e) {
    drop();
    t.skip(`cannot make test network namespaces here (needs root and ip netns): ${e.message.split('\n')[0]}`);
    return null;
  }
  t.after(drop);
  return net;
}

/** Runs `node <script> ...args` inside namespace `ns`; resolves with its last output line read as JSON. */
function nodeIn(ns, args, { timeout = 60000 } = {}) {
  return new Promise((resolve, reject) => {
    execFile('ip', ['netns', 'exec', ns, process.execPath, ...args.map(String)], { timeout, maxBuffer: 16 * 1024 * 1024 },
      (err, stdout, stderr) => {
        if (err) { reject(new Error(`${err.message}\n${stderr}`)); return; }
        const lines = stdout.trim().split('\n');
        resolve(JSON.parse(lines[lines.length - 1]));
      });
  });
}

/** Starts test/hostile-host.js inside `ns`; `ready` resolves at its first line, `result` at its last. */
function hostile(ns, args) {
  const proc = spawn('ip', ['netns', 'exec', ns, process.execPath, HOSTILE, ...args.map(String)], { stdio: ['pipe', 'pipe', 'inherit'] });
  let out = '';
  let readyLine;
  const ready = new Promise((resolve) => { readyLine = resolve; });
  proc.stdout.on('data', (c) => {
    out += c;
    if (out.includes('\n')) readyLine(JSON.parse(out.slice(0, out.indexOf('\n'))));
  });
  const result = new Promise((resolve, reject) => proc.on('exit', () => {
    const lines = out.trim().split('\n');
    try { resolve(JSON.parse(lines[lines.length - 1])); } catch { reject(new Error(`hostile-host printed: ${out}`)); }
  }));
  /** Asks it to report and end (closing its stdin). */
  const finish = () => { proc.stdin.end(); return result; };
  return { proc, ready, result, finish, kill: () => proc.kill('SIGKILL') };
}

/** One HTTP request made from inside a namespace: { status, data, headers }. */
async function requestFrom(ns, host, port, method, urlPath, { key, json } = {}) {
  const r = await nodeIn(ns, [HOSTILE, 'request', host, port, method, urlPath, key || '', json ? JSON.stringify(json) : ''], { timeout: 10000 });
  try { r.data = JSON.parse(r.text); } catch { r.data = null; }
  return r;
}

module.exports = { makeNetwork, nodeIn, hostile, requestFrom, HOSTILE };
