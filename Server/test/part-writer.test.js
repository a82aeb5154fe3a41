// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// The part writer on its own: bodies fed as a request would feed them, written
// to real files in a temp folder and hashed on the real hashing thread.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const crypto = require('node:crypto');
const { spawnSync } = require('node:child_process');
const { PassThrough } = require('node:stream');
const { PartWriter } = require('../lib/part-writer');
const { SlabPool } = require('../lib/slab-pool');
const { hashThread } = require('../lib/hasher');
const { tmpDir } = require('./helpers');

const SLAB = 8192;

/** Feeds `body` to a stream in pieces of `piece` bytes, a turn of the event loop apart. */
async function feed(req, body, piece) {
  for (let at = 0; at < body.length; at += piece) {
    req.write(body.subarray(at, at + piece));
    await new Promise((r) => setImmediate(r));
  }
  req.end();
}

/** The descriptors of this process open on `file`. */
const fdsOn = (file) => fs.readdirSync('/proc/self/fd').filter((fd) => {
  try { return fs.readlinkSync(`/proc/self/fd/${fd}`).startsWith(file); } catch { return false; }
});

test('bodies are stored and hashed whole across slab edges, with direct writes taken or refused', { timeout: 60_000 }, async () => {
  const dir = tmpDir();
  const pools = {
    // Slabs on page boundaries where the C allocator puts them: direct writes where the drive takes them.
    'default slabs': () => undefined,
    // Small slabs whose region is never aligned: every direct write is refused (EINVAL) and the page cache takes over;
    // past its 4 slabs the pool hands out unaligned ones.
    'misaligned small slabs': () => new SlabPool({ slabBytes: SLAB, regionSlabs: 4, regionSkip: 1 }),
  };
  const sizes = [0, 1, SLAB - 1, SLAB, SLAB + 1, 3 * SLAB + SLAB / 2, 40 * SLAB + 5, (3 << 20) + 4097];
  for (const [label, makePool] of Object.entries(pools)) {
    for (const size of sizes) {
      const body = crypto.randomBytes(size);
      const file = path.join(dir, `${label}-${size}.part`);
      const writer = new PartWriter(file, { pool: makePool() });
      await writer.open();
      const req = new PassThrough();
      const got = writer.consume(req);
      await feed(req, body, 3000);
      const res = await got;
      assert.equal(res.bytes, size, `${label}, ${size} bytes`);
      assert.equal(res.sha256, crypto.createHash('sha256').update(body).digest('hex'), `${label}, ${size} bytes`);
      assert.ok(fs.readFileSync(file).equals(body), `${label}, ${size} bytes: the file holds the body`);
      await writer.closed;
    }
  }
});

test('a hashing thread that dies fails the upload with its reason, and the next upload hashes on a new one', { timeout: 30_000 }, async () => {
  const dir = tmpDir();
  const file = path.join(dir, 'cut.part');
  const writer = new PartWriter(file);
  await writer.open();
  const req = new PassThrough();
  const got = writer.consume(req);
  req.write(crypto.randomBytes(3 << 20)); // three slabs handed to the thread
  await new Promise((r) => setImmediate(r));
  assert.equal(fdsOn(file).length, 2, 'the file is open twice, for direct writes and through the page cache');
  await hashThread.worker.terminate();
  await assert.rejects(got, /hashing thread stopped/);
  await writer.abort();
  assert.equal(fs.existsSync(file), false, 'the part file is removed');
  assert.deepEqual(fdsOn(file), [], 'no descriptor stays open');

  const next = new PartWriter(path.join(dir, 'next.part'));
  await next.open();
  const req2 = new PassThrough();
  const got2 = next.consume(req2);
  const body = crypto.randomBytes((2 << 20) + 17);
  await feed(req2, body, 65536);
  assert.equal((await got2).sha256, crypto.createHash('sha256').update(body).digest('hex'));
});

test('the hashing thread never keeps a process alive', () => {
  const dir = tmpDir();
  const script = `
    const { PassThrough } = require('node:stream');
    const { PartWriter } = require(${JSON.stringify(path.join(__dirname, '..', 'lib', 'part-writer'))});
    (async () => {
      const w = new PartWriter(${JSON.stringify(path.join(dir, 'alive.part'))});
      await w.open();
      const req = new PassThrough();
      const got = w.consume(req);
      req.end(Buffer.alloc(3 << 20, 7));
      console.log((await got).bytes);
    })();`;
  const t0 = Date.now();
  const r = spawnSync(process.execPath, ['-e', script], { encoding: 'utf8', timeout: 20_000 });
  assert.equal(r.status, 0, r.stderr);
  assert.equal(r.stdout.trim(), String(3 << 20));
  assert.ok(Date.now() - t0 < 15_000, 'the process ended without waiting for the thread to idle out');
});

test('a pool lets its slabs go once all have been back a while, and makes new ones when asked again', async () => {
  const pool = new SlabPool({ slabBytes: SLAB, regionSlabs: 3, keepIdleMs: 50 });
  const taken = [pool.take(), pool.take(), pool.take(), pool.take()]; // the fourth is made on the spot
  assert.deepEqual(taken.map((s) => s.aligned), [true, true, true, false]);
  for (const slab of taken.slice(0, 2)) pool.release(slab);
  await new Promise((r) => setTimeout(r, 120));
  assert.ok(pool.free, 'kept while a slab of the region is out');
  pool.release(taken[2]);
  pool.release(taken[3]);
  await new Promise((r) => setTimeout(r, 120));
  assert.equal(pool.free, null, 'let go once every slab was back for a while');
  const again = pool.take();
  assert.ok(again.aligned && !taken.includes(again), 'a new region');
});
