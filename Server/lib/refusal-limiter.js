// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// How often a refused key may be written down as an "unauthorized" run: once a
// minute per phone, a few times an hour per source address, a few dozen times
// an hour in all. Every table here is bounded, so a flood of refused requests
// costs neither memory nor database rows.

const PER_PHONE_MS = 60_000;
const WINDOW_MS = 3600_000;
const PER_ADDRESS = 6;
const IN_TOTAL = 30;
const MAX_KEYS = 2000;

class RefusalLimiter {
  constructor() {
    this.phones = new Map(); // phone -> time of its last recorded attempt
    this.addresses = new Map(); // source address -> times of its recorded attempts in the window
    this.all = []; // times of every recorded attempt in the window
  }

  /** Whether an attempt of `phone` from `address` may be recorded now; counts it when it may. */
  allow(phone, address, now = Date.now()) {
    const since = now - WINDOW_MS;
    this.all = this.all.filter((at) => at > since);
    const fromAddress = (this.addresses.get(address) || []).filter((at) => at > since);
    if (now - (this.phones.get(phone) || -Infinity) < PER_PHONE_MS) return false;
    if (fromAddress.length >= PER_ADDRESS || this.all.length >= IN_TOTAL) return false;
    fromAddress.push(now);
    this.all.push(now);
    remember(this.addresses, address, fromAddress);
    remember(this.phones, phone, now);
    return true;
  }
}

/** Sets a key, dropping the oldest entries past MAX_KEYS (a Map keeps insertion order). */
function remember(map, key, value) {
  map.delete(key);
  map.set(key, value);
  while (map.size > MAX_KEYS) map.delete(map.keys().next().value);
}

module.exports = { RefusalLimiter, PER_ADDRESS, IN_TOTAL };
