// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// The hashing thread (lib/hash-thread.js): SHA-256 of upload bodies, read in
// place from the shared slabs they were gathered in.
//
// Messages: { id, data: Uint8Array } hashes and answers { id } once `data` is
// no longer read; { id, digest: true } answers { id, sha256 }; { id, cancel: true }
// forgets the hash. Messages of one id are handled in order.

const { parentPort } = require('node:worker_threads');
const crypto = require('node:crypto');

const hashes = new Map();

parentPort.on('message', (m) => {
  if (m.cancel) { hashes.delete(m.id); return; }
  let h = hashes.get(m.id);
  if (!h) { h = crypto.createHash('sha256'); hashes.set(m.id, h); }
  if (m.digest) {
    hashes.delete(m.id);
    parentPort.postMessage({ id: m.id, sha256: h.digest('hex') });
    return;
  }
  h.update(m.data);
  parentPort.postMessage({ id: m.id });
});
