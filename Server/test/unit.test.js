// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { readKey, dataDirFor, sameSecret } = require('../lib/keys');
const { readLibrariesFile, fromEnv } = require('../lib/config');
const { mediaOf } = require('../lib/phone-api');
const { safeName, takenDay } = require('../lib/phone-fields');
const { makeShardFolder } = require('../lib/preview-worker');
const { parsePayload, makePng, loopbackFirst } = require('../tools/phone-sim');
const { tmpDir, writeKey } = require('./helpers');
const hub = require('./hub-readers');
const { iso } = require('../lib/store');
const { HashListScanner } = require('../lib/hash-list-scanner');
const { readJson } = require('../lib/http-util');
const { PassThrough } = require('node:stream');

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
  for (const bad of ['..', '.', '../a', 'a/b', 'a\\b', '.x', 'a.', 'a ', 'a\u0000b', 'a:b', '', null, 5,
    'rtl\u202Egpj.exe', 'a\u2066b', 'a\u0085b', 'a\u009fb', 'a\ud800b']) assert.equal(safeName(bad), null, JSON.stringify(bad));
  assert.equal(mediaOf('a.MOV'), 'video');
  assert.equal(mediaOf('a.heic'), 'photo');
});

test('dates of taken files', () => {
  const now = new Date(Date.UTC(2025, 0, 10, 12));
  const today = { day: '2025-01-10', at: now.toISOString() };
  const cases = [
    // [taken_at, the day and time kept, or null for a refusal]
    ['2024-05-01T23:30:00+02:00', { day: '2024-05-01', at: '2024-05-01T21:30:00.000Z' }],
    ['2024-05-01T23:30:00.123456-0130', { day: '2024-05-01', at: '2024-05-02T01:00:00.123Z' }],
    ['2024-02-29T10:00:00Z', { day: '2024-02-29', at: '2024-02-29T10:00:00.000Z' }],
    ['2024-05-01', { day: '2024-05-01', at: '2024-05-01T00:00:00.000Z' }],
    [null, today], ['', today],
    // A camera's clock gone wrong: the file still goes.
    ['2999-01-01T00:00:00Z', today], ['1970-01-01T00:00:00Z', today], ['0000-01-01T00:00:00Z', today],
    ['2023-02-29T10:00:00Z', null], ['2024-02-30T10:00:00Z', null], ['2024-13-01T00:00:00Z', null],
    ['2024-05-01T24:00:00Z', null], ['2024-05-01T10:60:00Z', null], ['2024-05-01T10:00:00+24:00', null],
    ['+275760-09-13T00:00:00Z', null], ['-000001-01-01T00:00:00Z', null], ['0000-02-30T00:00:00Z', null],
    ['garbage', null], ['2024-05-01T10:00:00Z ', null], ['May 1, 2024', null],
  ];
  for (const [raw, kept] of cases) {
    if (kept) assert.deepEqual(takenDay(raw, now), kept, raw);
    else assert.throws(() => takenDay(raw, now), (e) => e.status === 400 && e.extra.field === 'taken_at', raw);
  }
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

test('a check\'s body read piece by piece gives what a parse of the whole gives', async () => {
  const hex = (i) => require('node:crypto').createHash('sha256').update(String(i)).digest('hex');
  // [body, read piece by piece?]: the plain shape is; anything else is parsed whole, as JSON.parse reads it.
  const cases = [
    [JSON.stringify({ sha256: [hex(1), hex(2).toUpperCase(), 'short'] }), true],
    [' \r\n{ "sha256" :\t[ ] }\n ', true],
    [JSON.stringify({ sha256: Array.from({ length: 3000 }, (_, i) => hex(i)) }), true],
    [`{"sha256":["${'a'.repeat(5000)}"]}`, 'uncut'], // a string this long is kept across pieces no further
    ['{"sha256":["a\\"b", "c"]}', false],
    ['{"sha256":["\\u0061"]}', false],
    ['{"sha256":["é"]}', false],
    ['{"sha256":[1, null, "a"]}', false],
    ['{"sha256":["a"], "sha256":["b"]}', false],
    ['{"other":1,"sha256":["a"]}', false],
    ['\ufeff{"sha256":["a"]}', false],
    ['{"sha256":["a",]}', false],
    ['{"sha256":["a"]} x', false],
    ['{"sha256":["a"]', false],
    ['{"sha256":["a"]]', false],
    ['{"sha256":\v["a"]}', false],
    ['{"sha256":["a\tb"]}', false],
    ['["a"]', false],
    ['', false],
  ];
  const parsed = (text) => { try { return JSON.parse(text.trim()); } catch { return 'bad_json'; } };
  const read = (text) => { // what the reader gave before: {} for nothing, objects only
    const v = text.trim() === '' ? {} : parsed(text);
    return v && typeof v === 'object' && !Array.isArray(v) ? v : 'bad_json';
  };
  for (const [body, inPieces] of cases) {
    const bytes = Buffer.from(body);
    for (const size of [1, 7, 64, 65536]) {
      const scanner = new HashListScanner();
      for (let i = 0; i < bytes.length; i += size) scanner.feed(bytes.subarray(i, i + size));
      const got = scanner.result();
      assert.equal(got !== undefined, inPieces === 'uncut' ? size >= bytes.length : inPieces, `${body.slice(0, 40)} in pieces of ${size}`);
      if (got !== undefined) assert.deepEqual(got, parsed(body));
      // Through the reader: the same value or the same refusal either way.
      const req = new PassThrough();
      req.headers = { 'content-length': String(bytes.length) };
      const reading = readJson(req, 1024 * 1024, new HashListScanner()).then((v) => v, (e) => e.code);
      for (let i = 0; i < bytes.length; i += size) req.write(bytes.subarray(i, i + size));
      req.end();
      assert.deepEqual(await reading, read(body), `${body.slice(0, 40)} read in pieces of ${size}`);
    }
  }
});
