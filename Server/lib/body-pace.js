// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// A request's body must keep coming: at least `minBytesPerSec` over every
// window of `windowMs`, or its connection is closed. A floor on the rate, not
// a deadline for the whole body, so that a phone sending a long video over a
// weak Wi-Fi gets through, and a peer that sends a byte now and then does not
// hold a connection for ever. A window in which the service itself is not
// reading (the body waits for it, or is not asked for yet) does not count.

const { logger } = require('./log');

const log = logger.for('Service');

function watchBody(req, { minBytesPerSec, windowMs }) {
  if (!req.headers['transfer-encoding'] && !(Number(req.headers['content-length']) > 0)) return;
  const socket = req.socket;
  const floor = (minBytesPerSec * windowMs) / 1000;
  let mark = socket.bytesRead;
  const timer = setInterval(() => {
    if (req.complete || socket.destroyed) { clearInterval(timer); return; }
    const got = socket.bytesRead - mark;
    mark = socket.bytesRead;
    if (req.readableFlowing !== true || req.readableLength > 0) return;
    if (got >= floor) return;
    clearInterval(timer);
    log.warn(`${req.method} ${req.url.split('?')[0]}: the body came at ${Math.round(got / (windowMs / 1000))} bytes/s; connection closed`);
    socket.destroy();
  }, windowMs);
  timer.unref();
  // On the request, not its connection: a kept-alive connection carries many requests, and a listener on it for
  // each would keep every one of them (and its headers) until the connection closes.
  req.once('close', () => clearInterval(timer));
}

module.exports = { watchBody };
