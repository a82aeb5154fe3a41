'use strict';
// SHA-256 of an upload's body, on the main thread.

const crypto = require('node:crypto');

class Hasher {
  constructor() {
    this.hash = crypto.createHash('sha256');
    this.onError = null;
  }

  /** Hashes `buf`; `done` once it is no longer read. */
  update(buf, done) {
    this.hash.update(buf);
    done();
  }

  cancel() {}

  digest() {
    return Promise.resolve(this.hash.digest('hex'));
  }
}

module.exports = { Hasher };
