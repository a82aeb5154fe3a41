// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// Open gallery tabs outlive a restart of the service: sessions are kept in
// each library's data folder, as hashes only, and expire as before.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { SERVER_DIR, startService, request, waitFor, token, writeKey, freePort } = require('./helpers');

/** The same service started again on the same folders and ports. */
async function restart(svc) {
  await svc.stop();
  const proc = spawn(process.execPath, [path.join(SERVER_DIR, 'server.js')], { cwd: SERVER_DIR, env: svc.env, stdio: 'ignore' });
  const exited = new Promise((r) => proc.on('exit', r));
  await waitFor(async () => (await request(svc.libs[0].port, 'GET', '/health', { timeout: 1000 })).status === 200,
    { what: 'restarted service' });
  return async () => { proc.kill('SIGTERM'); await exited; };
}

test('gallery sessions survive a restart of the service, per library, as hashes only', async (t) => {
  const svc = await startService({ libraries: [{ name: 'Ana' }, { name: 'Bea' }] });
  let stopAgain = null;
  t.after(async () => { if (stopAgain) await stopAgain(); else await svc.stop(); svc.cleanup(); });
  const [ana, bea] = svc.libs;
  const open = async (lib) => {
    const ticket = (await request(lib.port, 'POST', '/hub/gallery-ticket', { key: lib.key })).data.ticket;
    return (await request(lib.port, 'GET', `/gallery?lang=en&ticket=${ticket}`)).headers['set-cookie'][0].split(';')[0];
  };
  const page = async (lib, cookie) => (await request(lib.port, 'GET', '/gallery?lang=en', { headers: { Cookie: cookie } })).status;
  const anaCookie = await open(ana);
  const beaCookie = await open(bea);
  assert.equal(await page(ana, anaCookie), 200);

  const kept = path.join(ana.folder, '.pelorin', 'gallery-sessions.json');
  assert.equal(fs.statSync(kept).mode & 0o777, 0o600);
  assert.ok(!fs.readFileSync(kept, 'utf8').includes(anaCookie.split('=')[1]), 'the session id itself is not kept');

  stopAgain = await restart(svc);
  const cases = [
    // [what, library, cookie, expected status]
    ['Ana\'s tab after the restart', ana, anaCookie, 200],
    ['Bea\'s tab after the restart', bea, beaCookie, 200],
    ['Ana\'s cookie on Bea\'s port', bea, `${beaCookie.split('=')[0]}=${anaCookie.split('=')[1]}`, 401],
    ['a made-up session', ana, `${anaCookie.split('=')[0]}=${'A'.repeat(43)}`, 401],
  ];
  for (const [what, lib, cookie, status] of cases) assert.equal(await page(lib, cookie), status, what);
});

test('a damaged sessions file is set aside, and a new session works', async (t) => {
  const svc = await startService({ libraries: [{ name: 'Ana' }] });
  const [ana] = svc.libs;
  const kept = path.join(ana.folder, '.pelorin', 'gallery-sessions.json');
  await svc.stop();
  fs.writeFileSync(kept, '{"sessions": [tru');
  const stopAgain = await restart(svc);
  t.after(async () => { await stopAgain(); svc.cleanup(); });
  assert.equal(fs.readFileSync(`${kept}.damaged`, 'utf8'), '{"sessions": [tru');
  const ticket = (await request(ana.port, 'POST', '/hub/gallery-ticket', { key: ana.key })).data.ticket;
  const cookie = (await request(ana.port, 'GET', `/gallery?ticket=${ticket}`)).headers['set-cookie'][0].split(';')[0];
  assert.equal((await request(ana.port, 'GET', '/gallery', { headers: { Cookie: cookie } })).status, 200);
});

test('a ticket or a tab of one library opens nothing once its port is given to another library', async (t) => {
  const svc = await startService({ libraries: [{ name: 'Bea' }] });
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const [bea] = svc.libs;
  const cara = { folder: path.join(svc.root, 'cara'), key: token() };
  fs.mkdirSync(cara.folder);
  writeKey(cara.folder, cara.key);
  const elsewhere = await freePort();
  const list = async (people) => {
    fs.writeFileSync(svc.env.LIBRARIES_FILE, JSON.stringify({ version: 1, people }));
    assert.equal((await request(svc.main.port, 'POST', '/hub/reload', { key: svc.main.key })).status, 200);
  };
  const ticket = async () => (await request(bea.port, 'POST', '/hub/gallery-ticket', { key: bea.key })).data.ticket;
  const tab = (await request(bea.port, 'GET', `/gallery?ticket=${await ticket()}`)).headers['set-cookie'][0].split(';')[0];
  const unused = await ticket();

  // Bea moves to another port and Cara takes hers; then Bea comes back to it.
  await list([{ folder: bea.folder, id: 'bea', name: 'Bea', port: elsewhere }, { folder: cara.folder, id: 'cara', name: 'Cara', port: bea.port }]);
  assert.equal((await request(bea.port, 'GET', `/gallery?ticket=${unused}`)).status, 401, 'Bea\'s ticket on Cara\'s port');
  assert.equal((await request(bea.port, 'GET', '/gallery', { headers: { Cookie: tab } })).status, 401, 'Bea\'s tab on Cara\'s port');
  await list([{ folder: bea.folder, id: 'bea', name: 'Bea', port: bea.port }]);
  assert.equal((await request(bea.port, 'GET', '/gallery', { headers: { Cookie: tab } })).status, 401, 'a tab from before the move');
  const kept = JSON.parse(fs.readFileSync(path.join(bea.folder, '.pelorin', 'gallery-sessions.json'), 'utf8'));
  assert.deepEqual(kept.sessions, []);
});
