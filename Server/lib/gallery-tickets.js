'use strict';
// One-time tickets that open the web gallery: the Hub asks for one (with the
// library's key, over loopback) and opens the browser with it, so the
// long-lived key never reaches an address bar, a command line or a history.
// A ticket works once, on the port that issued it, within its lifetime.

const crypto = require('node:crypto');

const MAX_OUTSTANDING = 256;

class GalleryTickets {
  constructor(lifetimeMs) {
    this.lifetimeMs = lifetimeMs;
    this.tickets = new Map(); // ticket -> { port, expires }
  }

  issue(port, now = Date.now()) {
    for (const [k, v] of this.tickets) if (v.expires < now) this.tickets.delete(k);
    while (this.tickets.size >= MAX_OUTSTANDING) this.tickets.delete(this.tickets.keys().next().value);
    const ticket = crypto.randomBytes(32).toString('base64url');
    this.tickets.set(ticket, { port, expires: now + this.lifetimeMs });
    return ticket;
  }

  /** Whether `ticket` is valid for `port`; it is used up either way. */
  redeem(ticket, port, now = Date.now()) {
    const t = typeof ticket === 'string' ? this.tickets.get(ticket) : undefined;
    if (!t) return false;
    this.tickets.delete(ticket);
    return t.port === port && t.expires >= now;
  }
}

module.exports = { GalleryTickets };
