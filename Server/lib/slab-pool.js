'use strict';
// Large buffers that upload bodies are gathered in, kept and handed out again.
//
// A body arrives in fresh 64 KiB buffers, one per socket read. Writing those to
// the part file makes the kernel read every page of memory it has never read
// before, which on virtual machines costs far more than the copy itself; the
// same few slabs, reused for every upload, are copied into once (cheap, in the
// process) and written from memory the kernel has already seen. They are shared
// memory, so that the hashing thread reads them where they are.

const SLAB_BYTES = 1 << 20;
const KEEP = 16; // slabs kept for the next upload; more are left to the garbage collector

class SlabPool {
  constructor({ slabBytes = SLAB_BYTES, keep = KEEP } = {}) {
    this.slabBytes = slabBytes;
    this.keep = keep;
    this.free = [];
  }

  /** A slab, `{ buf, users }`, with one user: whoever took it. */
  take() {
    const slab = this.free.pop() || { buf: Buffer.from(new SharedArrayBuffer(this.slabBytes)), users: 0 };
    slab.users = 1;
    return slab;
  }

  /** One user of `slab` is done with it; the last one puts it back. */
  release(slab) {
    slab.users -= 1;
    if (slab.users === 0 && this.free.length < this.keep) this.free.push(slab);
  }
}

module.exports = { SlabPool, SLAB_BYTES };
