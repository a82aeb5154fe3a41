// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// Odd values from a paired phone: each is refused with a 400 that names its
// field, and nothing of that request is recorded; or it is kept in the
// documented form. What the Hub then reads is in that form too.

const test = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const { startService, request, pair, uploadFile, mediaFiles } = require('./helpers');

const UNWANTED = /[\u0000-\u001f\u007f-\u009f\u202a-\u202e\u2066-\u2069]/u;
const ISO = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/;
const BAD_COUNTS = [1e308, -1, 2.5, 2 ** 31, '1e3', '-4', '', true, [3], { n: 3 }];
const BAD_DATES = ['2024-02-30T10:00:00Z', '+275760-09-13T00:00:00Z', '-000001-01-01T00:00:00Z', '2024-05-01T25:00:00Z',
  'yesterday', 1714558830, ''];

test('odd values from a paired phone are refused by field, or kept in their documented form', async (t) => {
  const svc = await startService();
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const port = svc.main.port;
  const phone = await pair(port, svc.main.key, 'Phone');
  const key = phone.device_key;
  const post = (p, json) => request(port, 'POST', p, { key, json });
  const run = (await post('/phone/v1/runs', {})).data.run_id;
  const activity = async () => (await request(port, 'GET', '/gallery/activity?days=366', { key: svc.main.key })).data;
  const before = (await activity()).length;

  const refusals = [];
  for (const field of ['failed', 'daily_limit', 'added_today', 'still_pending']) {
    for (const v of BAD_COUNTS) refusals.push(['/phone/v1/report', { outcome: 'done', [field]: v }, field]);
  }
  for (const v of BAD_DATES) refusals.push(['/phone/v1/report', { outcome: 'skipped', started_at: v }, 'started_at']);
  for (const v of [1e308, -1, 'many']) {
    refusals.push(['/phone/v1/runs', { still_pending: v }, 'still_pending']);
    refusals.push([`/phone/v1/runs/${run}/finish`, { outcome: 'done', failed: v }, 'failed']);
  }
  for (const [p, json, field] of refusals) {
    const r = await post(p, json);
    assert.deepEqual([r.status, r.data], [400, { error: 'bad_field', field }], `${p} ${JSON.stringify(json)}`);
  }
  assert.equal((await activity()).length, before, 'nothing refused was recorded');

  const photo = crypto.randomBytes(1000);
  for (const [q, error] of [
    [{ name: 'IMG_1.JPG', takenAt: '2024-02-30T10:00:00Z' }, { error: 'bad_field', field: 'taken_at' }],
    [{ name: 'rtl\u202Egpj.exe' }, { error: 'bad_name' }],
    [{ name: 'c1\u0085.JPG' }, { error: 'bad_name' }],
    [{ name: 'iso\u2066late.JPG' }, { error: 'bad_name' }],
  ]) {
    const r = await uploadFile(port, key, run, { ...q, body: photo });
    assert.deepEqual([r.status, r.data], [400, error], JSON.stringify(q));
  }
  assert.deepEqual(mediaFiles(svc.main.folder), []);

  // Values kept in their normal form.
  const kept = await post('/phone/v1/report', {
    outcome: 'sk\u202Eipped', detail: 'not_on_wifi\u0085', failed: '7', still_pending: 3.0,
    started_at: '2024-05-01T10:20:30.123456+02:00', trigger: 'bg\u2069',
  });
  assert.equal(kept.status, 201, kept.text);
  const future = await post('/phone/v1/report', { outcome: 'done', started_at: '9999-12-31T23:59:59Z' });
  assert.equal(future.status, 201, future.text);
  const { data: done } = await post(`/phone/v1/runs/${run}/finish`, { outcome: 'done', failed: 2 ** 31 - 1 });
  const runs = await activity();
  const byId = new Map(runs.map((r) => [r.id, r]));
  assert.deepEqual(
    ['outcome', 'detail', 'trigger', 'failed', 'still_pending', 'started_at'].map((k) => byId.get(kept.data.id)[k]),
    ['skipped', 'not_on_wifi', 'bg', 7, 3, '2024-05-01T08:20:30.123Z']);
  assert.ok(byId.get(future.data.id).started_at <= byId.get(future.data.id).ended_at, 'a run does not start after its end');
  assert.equal(byId.get(done.id).failed, 2 ** 31 - 1);
  for (const r of runs) {
    for (const k of ['started_at', 'ended_at']) assert.match(r[k], ISO, `${k} of ${r.id}`);
    for (const k of ['added', 'failed', 'daily_limit', 'still_pending', 'added_today']) {
      assert.ok(r[k] === null || (Number.isSafeInteger(r[k]) && r[k] >= 0), `${k} of ${r.id}: ${r[k]}`);
    }
  }
});

test('the names a phone gives are kept without control or direction characters', async (t) => {
  const svc = await startService();
  t.after(async () => { await svc.stop(); svc.cleanup(); });
  const port = svc.main.port;
  const names = [
    // [name in the pairing body, model, name in the X-Pelorin-Device-Name header]
    ['Ana\u202E\u0085phone', 'Pixel\u2066 8\u0007', null],
    ['', null, encodeURIComponent('Bea\u202Dphone\u009b')],
    ['\ud83d Cara \ud83d\ude00', null, null],
  ];
  for (const [name, model, header] of names) {
    const headers = header ? { 'X-Pelorin-Device-Name': header } : {};
    const r = await request(port, 'POST', '/phone/v1/pair', { key: svc.main.key, json: { name, model, phone_tag: crypto.randomUUID() }, headers });
    assert.equal(r.status, 201, r.text);
  }
  const devices = (await request(port, 'GET', '/gallery/devices', { key: svc.main.key })).data;
  assert.deepEqual(devices.map((d) => [d.name, d.model]).sort(),
    [['Ana  phone', 'Pixel  8'], ['Bea phone', null], ['Cara \ud83d\ude00', null]]);
  for (const d of devices) assert.ok(!UNWANTED.test(JSON.stringify(d)), JSON.stringify(d));
});
