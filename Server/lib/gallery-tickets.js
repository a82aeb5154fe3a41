// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// One-time tickets that open the web gallery: the Hub asks for one (with the
// library's key, over loopback) and opens the browser with it, so the
// long-lived key never reaches an address bar, a command line or a history.
// A ticket works once, for the library that issued it and on the port it was
// issued on, within its lifetime: a port that passes to another library (a
// reload of the libraries file) opens nothing with the tickets issued before.

const crypto = require('node:crypto');

const MAX_OUTSTANDING = 256;

class GalleryTickets {
  constructor(lifetimeMs) {
    this.lifetimeMs = lifetimeMs;
    this.tickets = new Map(); // ticket -> { library, port, expires }
  }

  /** `library`: the Library object itself, whose identity the ticket holds. */
  issue(library, port, now = Date.now()) {
    for (const [k, v] of this.tickets) if (v.expires < now) this.tickets.delete(k);
    while (this.tickets.size >= MAX_OUTSTANDING) this.tickets.delete(this.tickets.keys().next().value);
    const ticket = crypto.randomBytes(32).toString('base64url');
    this.tickets.set(ticket, { library, port, expires: now + this.lifetimeMs });
    return ticket;
  }

  /** Whether `ticket` is valid for `library` on `port`; it is used up either way. */
  redeem(ticket, library, port, now = Date.now()) {
    const t = typeof ticket === 'string' ? this.tickets.get(ticket) : undefined;
    if (!t) return false;
    this.tickets.delete(ticket);
    return t.library === library && t.port === port && t.expires >= now;
  }

  /** Drops the tickets issued on `port` (it no longer serves the library they were issued for). */
  dropPort(port) {
    for (const [k, v] of this.tickets) if (v.port === port) this.tickets.delete(k);
  }
}

module.exports = { GalleryTickets };
