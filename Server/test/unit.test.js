'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { readKey, dataDirFor, sameSecret } = require('../lib/keys');
const { readLibrariesFile, fromEnv } = require('../lib/config');
const { safeName, takenDay, mediaOf } = require('../lib/phone-api');
const { makeShardFolder } = require('../lib/preview-worker');
const { parsePayload, makePng, loopbackFirst } = require('../tools/phone-sim');
const { tmpDir, writeKey } = require('./helpers');
const hub = require('./hub-readers');
const { iso } = require('../lib/store');

test('keys are read in the order of FolderKeys', () => {
  const dir = tmpDir();
  assert.equal(readKey(dir), null);
  fs.writeFileSync(path.join(dir, 'server-secrets.json'), JSON.stringify({ apiToken: 'flat' }));
  assert.equal(readKey(dir), 'flat');
  writeKey(dir, 'tessaly', '.tessaly');
  assert.equal(readKey(dir), 'tessaly');
  fs.mkdirSync(path.join(dir, '.pelorin'));
  fs.writeFileSync(path.join(dir, '.pelorin', 'server-secrets.json'), JSON.stringify({ apiToken: 17 }));
  assert.equal(readKey(dir), 'tessaly', 'a number is not a key');
  fs.writeFileSync(path.join(dir, '.pelorin', 'server-secrets.json'), '{broken');
  assert.equal(readKey(dir), 'tessaly');
  fs.writeFileSync(path.join(dir, '.pelorin', 'server-secrets.json'), JSON.stringify({ apiToken: '' }));
  assert.equal(readKey(dir), 'tessaly');
  writeKey(dir, 'pelorin');
  assert.equal(readKey(dir), 'pelorin');
  fs.rmSync(dir, { recursive: true });
});

test('the database stays where it already is', () => {
  const dir = tmpDir();
  assert.equal(dataDirFor(dir), path.join(dir, '.pelorin'));
  fs.writeFileSync(path.join(dir, 'app.db'), '');
  assert.equal(dataDirFor(dir), dir);
  fs.mkdirSync(path.join(dir, '.tessaly'));
  fs.writeFileSync(path.join(dir, '.tessaly', 'app.db'), '');
  assert.equal(dataDirFor(dir), path.join(dir, '.tessaly'));
  fs.rmSync(dir, { recursive: true });
});

test('secrets compare in constant time and refuse empty keys', () => {
  assert.equal(sameSecret('abc', 'abc'), true);
  assert.equal(sameSecret('abc', 'abd'), false);
  assert.equal(sameSecret('', ''), false);
  assert.equal(sameSecret(null, 'abc'), false);
  assert.equal(sameSecret('abc', null), false);
});

test('libraries file reading', () => {
  const dir = tmpDir();
  const f = path.join(dir, 'libraries.json');
  assert.deepEqual(readLibrariesFile(f), { libraries: [], problems: [] });
  fs.writeFileSync(f, JSON.stringify({ note: 'n', version: 1, people: [{ folder: '/a/b/', id: 'p1', name: 'A', port: 3101 }] }));
  assert.deepEqual(readLibrariesFile(f).libraries, [{ id: 'p1', name: 'A', folder: '/a/b', port: 3101 }]);
  fs.writeFileSync(f, '[]');
  assert.equal(readLibrariesFile(f).problems.length, 1);
  fs.rmSync(dir, { recursive: true });
});

test('environment', () => {
  const c = fromEnv({ PORT: '3000', UPLOAD_DIR: '/x/y', API_TOKEN: 't' });
  assert.equal(c.dbPath, '/x/y/.pelorin/app.db');
  assert.equal(c.host, '0.0.0.0');
  assert.throws(() => fromEnv({ PORT: '70000', UPLOAD_DIR: '/x' }));
  assert.throws(() => fromEnv({ PORT: '3000' }));
});

test('file names that stay in their folder', () => {
  for (const ok of ['IMG_0001.HEIC', 'Foto año nuevo.jpg', 'a (1).png', 'x']) assert.equal(safeName(ok), ok.normalize('NFC'));
  for (const bad of ['..', '.', '../a', 'a/b', 'a\\b', '.x', 'a.', 'a ', 'a\u0000b', 'a:b', '', null, 5]) assert.equal(safeName(bad), null);
  assert.equal(mediaOf('a.MOV'), 'video');
  assert.equal(mediaOf('a.heic'), 'photo');
});

test('dates of taken files', () => {
  assert.deepEqual(takenDay('2024-05-01T23:30:00+02:00'), { day: '2024-05-01', at: '2024-05-01T21:30:00.000Z' });
  assert.match(takenDay('garbage').day, /^\d{4}-\d{2}-\d{2}$/);
  assert.match(takenDay('2999-01-01T00:00:00Z').day, /^20\d\d-/);
});

test('dates the service writes are read by the Hub reader', () => {
  const d = hub.date(iso(Date.UTC(2024, 4, 1, 10, 20, 30, 123)));
  assert.equal(d.toISOString(), '2024-05-01T10:20:30.123Z');
  assert.equal(hub.date('2024-05-01 10:20:30').toISOString(), '2024-05-01T10:20:30.000Z');
  assert.equal(hub.date(1714558830), undefined);
});

test('pairing payloads', () => {
  const p = parsePayload('tessaly://pair?v=2&u=http%3A%2F%2F192.168.1.20%3A3000&u=http%3A%2F%2F10.0.0.5%3A3000&t=a%2Bb%20c');
  assert.deepEqual(p, { urls: ['http://192.168.1.20:3000', 'http://10.0.0.5:3000'], key: 'a+b c' });
  assert.deepEqual(loopbackFirst(['http://192.168.1.20:3000', 'http://127.0.0.1:3000']), ['http://127.0.0.1:3000', 'http://192.168.1.20:3000']);
  assert.throws(() => parsePayload('https://example.invalid'));
  assert.throws(() => parsePayload('tessaly://pair?v=1&u=x&t=y'));
});

test('generated images are PNG files of about the asked size', () => {
  const png = makePng('seed', 50000);
  assert.deepEqual([...png.subarray(1, 4)], [0x50, 0x4e, 0x47]);
  assert.ok(Math.abs(png.length - 50000) < 64);
  assert.notDeepEqual(makePng('a', 0), makePng('b', 0));
});

test('previews make their own folders only, never a library folder that went away', async (t) => {
  const root = tmpDir('pelorin-shard-');
  t.after(() => fs.rmSync(root, { recursive: true, force: true }));
  const previews = path.join(root, 'Ana', '.pelorin', 'previews');
  fs.mkdirSync(path.dirname(previews), { recursive: true });
  await makeShardFolder(previews, path.join(previews, '007'));
  await makeShardFolder(previews, path.join(previews, '007')); // again: already there
  assert.ok(fs.statSync(path.join(previews, '007')).isDirectory());

  fs.renameSync(path.join(root, 'Ana'), path.join(root, 'Ana moved'));
  await assert.rejects(makeShardFolder(previews, path.join(previews, '008')), { code: 'ENOENT' });
  assert.equal(fs.existsSync(path.join(root, 'Ana')), false);
});
