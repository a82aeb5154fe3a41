// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// Large buffers that upload bodies are gathered in, kept and handed out again.
//
// A body arrives in fresh 64 KiB buffers, one per socket read. The pool's slabs
// are reused for every upload, so the memory that the kernel writes from is
// memory it has already seen, and most slabs start on a page boundary, so that
// the part file can be written past the page cache (O_DIRECT). They are shared
// memory, so that another thread can read them where they are.

const SLAB_BYTES = 1 << 20;
const PAGE = 4096;
// The aligned slabs: one mapping of more than 32 MiB, which the C allocator
// always takes fresh from the kernel, so that it starts a page past its 16-byte
// header. Where that guess is wrong, the first direct write fails (EINVAL) and
// that upload goes on through the page cache.
const REGION_SLABS = 32;
const REGION_SKIP = PAGE - 16;
// A pool whose slabs have all been back this long lets them go, so that a service at rest does not keep them.
const KEEP_IDLE_MS = 60_000;

class SlabPool {
  constructor({ slabBytes = SLAB_BYTES, regionSlabs = REGION_SLABS, regionSkip = REGION_SKIP, keepIdleMs = KEEP_IDLE_MS } = {}) {
    this.slabBytes = slabBytes;
    this.regionSlabs = regionSlabs;
    this.regionSkip = regionSkip;
    this.keepIdleMs = keepIdleMs;
    this.free = null; // made at the first take(), let go after keepIdleMs with every slab back
    this.letGo = null; // the timer that lets the region go
  }

  /** A slab, `{ buf, users, aligned }`, with one user: whoever took it. */
  take() {
    clearTimeout(this.letGo);
    this.letGo = null;
    if (!this.free) this.free = this.region();
    const slab = this.free.pop() || { buf: Buffer.from(new SharedArrayBuffer(this.slabBytes)), users: 0, aligned: false };
    slab.users = 1;
    return slab;
  }

  /** One user of `slab` is done with it; the last one puts a slab of the region back. */
  release(slab) {
    slab.users -= 1;
    if (slab.users !== 0 || !slab.aligned || slab.region !== this.free) return;
    this.free.push(slab);
    if (this.free.length === this.regionSlabs) {
      this.letGo = setTimeout(() => { this.free = null; this.letGo = null; }, this.keepIdleMs);
      this.letGo.unref();
    }
  }

  region() {
    const sab = new SharedArrayBuffer(this.regionSkip + this.regionSlabs * this.slabBytes + PAGE);
    const slabs = [];
    for (let i = this.regionSlabs - 1; i >= 0; i--) {
      slabs.push({ buf: Buffer.from(sab, this.regionSkip + i * this.slabBytes, this.slabBytes), users: 0, aligned: true, region: slabs });
    }
    return slabs;
  }
}

module.exports = { SlabPool, SLAB_BYTES, PAGE };
