// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// Who may hold the service's connections. The Hub's, from this computer, have
// a budget of their own that the network cannot touch; the network's are
// bounded in all and per host, so that one device cannot take what the phones
// need. A network connection on which no request has yet shown a valid key
// has a short wait for its first request and is closed after each answer.
// Every connection has a bound on its requests in flight (received, their
// answer not yet taken by the peer): a peer that pipelines requests and does
// not read their answers is closed, before its backlog costs memory and time.

const { isLoopback } = require('./http-util');

const TRUSTED = Symbol('trusted');
const IN_FLIGHT = Symbol('in flight');

class ConnectionBudget {
  /**
   * limits: { loopback, network, perHost } connections, inFlight (requests
   * in flight on one connection), firstRequestMs (a
   * network connection's wait for its first request), idleMs (the server's
   * timeout, which a trusted connection gets back).
   */
  constructor(server, limits) {
    this.limits = limits;
    this.loopback = 0;
    this.network = 0;
    this.hosts = new Map(); // network address -> its open connections
    // Before the HTTP server's own listener, so that a refused socket is closed before it is read.
    server.prependListener('connection', (socket) => this.admit(socket));
    // After it, which sets the server's timeout on every socket.
    server.on('connection', (socket) => {
      if (!socket.destroyed && !socket[TRUSTED]) socket.setTimeout(limits.firstRequestMs);
    });
  }

  admit(socket) {
    if (isLoopback(socket.remoteAddress)) {
      if (this.loopback >= this.limits.loopback) { socket.destroy(); return; }
      this.loopback += 1;
      socket[TRUSTED] = true;
      socket.once('close', () => { this.loopback -= 1; });
      return;
    }
    const host = hostOf(socket.remoteAddress);
    const held = this.hosts.get(host) || 0;
    if (this.network >= this.limits.network || held >= this.limits.perHost) { socket.destroy(); return; }
    this.network += 1;
    this.hosts.set(host, held + 1);
    socket.once('close', () => {
      this.network -= 1;
      const left = this.hosts.get(host) - 1;
      if (left > 0) this.hosts.set(host, left); else this.hosts.delete(host);
    });
  }

  /**
   * Called for every request; false when its connection was closed (too many
   * requests in flight). One on a connection not trusted yet is its last unless it proves a key.
   */
  request(req, res) {
    const socket = req.socket;
    if (socket.destroyed) return false;
    socket[IN_FLIGHT] = (socket[IN_FLIGHT] || 0) + 1;
    if (socket[IN_FLIGHT] > this.limits.inFlight) { socket.destroy(); return false; }
    res.once('close', () => { socket[IN_FLIGHT] -= 1; });
    if (!socket[TRUSTED]) res.setHeader('Connection', 'close');
    return true;
  }

  /** A request showed a valid key: its connection is kept alive and timed as any other. */
  trust(req, res) {
    const socket = req.socket;
    if (!socket || socket[TRUSTED]) return;
    socket[TRUSTED] = true;
    res.removeHeader('Connection');
    socket.setTimeout(this.limits.idleMs);
  }
}

function hostOf(address) {
  const a = String(address || '');
  return a.startsWith('::ffff:') ? a.slice(7) : a;
}

module.exports = { ConnectionBudget };
