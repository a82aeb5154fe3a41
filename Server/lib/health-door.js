'use strict';
// The Hub asks the main port for /health every 2 s, on a connection it keeps
// for that alone. A connection from this computer is first read here, and
// while every request on it is a plain GET or HEAD of /health, it is answered
// here from bytes made beforehand, below Node's HTTP layer: a service at rest
// spends about a third less on each poll. At anything else (another request,
// a head this reader does not take apart with certainty, a service that is
// stopping) the connection, with the bytes read so far, is handed to the HTTP
// server, which serves it from then on as its own. Connections from the
// network (phones) go to the HTTP server at once.

const { isLoopback } = require('./http-util');

const HEAD_END = Buffer.from('\r\n\r\n');
const REQUEST_LINES = { GET: 'GET /health HTTP/1.1\r\n', HEAD: 'HEAD /health HTTP/1.1\r\n' };
// A head longer than this is left to the HTTP server and its limits.
const HEAD_LIMIT = 2048;
// Fields that change how a request is framed or what the connection becomes.
const FRAMING = new Set(['content-length', 'transfer-encoding', 'expect', 'upgrade', 'connection']);
const FIELD = /^([!#$%&'*+.^_`|~0-9A-Za-z-]+):[ \t]*([^\r\n]*)$/;

class HealthDoor {
  /**
   * Takes over the connections of `server` (an http.Server). `answer()` gives
   * the body of the health answer, or null when the HTTP server is to answer.
   * A connection read here is closed when it has been without a request for
   * as long as the HTTP server keeps its own idle ones.
   */
  constructor(server, answer) {
    const own = server.listeners('connection');
    if (own.length !== 1) throw new Error('the HTTP server must have only its own connection listener');
    this.server = server;
    this.serve = own[0];
    this.answer = answer;
    this.connections = new Set();
    this.made = { second: -1, length: -1, head: null }; // the answer's head, made again each second for its date
    server.removeListener('connection', this.serve);
    server.on('connection', (socket) => {
      if (isLoopback(socket.remoteAddress)) new DoorConnection(this, socket);
      else this.serve.call(server, socket);
    });
  }

  /** Closes the connections still read here (the HTTP server closes its own). */
  closeAll() {
    for (const c of this.connections) c.socket.destroy();
  }

  /** The answer's bytes, as the HTTP server writes the same answer. */
  answerBytes(method, body) {
    const second = Math.floor(Date.now() / 1000);
    if (this.made.second !== second || this.made.length !== body.length) {
      const head = 'HTTP/1.1 200 OK\r\nX-Content-Type-Options: nosniff\r\n' +
        `Date: ${new Date(second * 1000).toUTCString()}\r\n` +
        `Content-Type: application/json; charset=utf-8\r\nContent-Length: ${body.length}\r\n` +
        'Cache-Control: no-store\r\nConnection: keep-alive\r\n' +
        `Keep-Alive: timeout=${Math.floor(this.server.keepAliveTimeout / 1000)}\r\n\r\n`;
      this.made = { second, length: body.length, head: Buffer.from(head, 'latin1') };
    }
    return method === 'HEAD' ? this.made.head : Buffer.concat([this.made.head, body]);
  }
}

class DoorConnection {
  constructor(door, socket) {
    this.door = door;
    this.socket = socket;
    this.pending = null; // the start of a head whose end has not come yet
    this.on = {
      data: (chunk) => this.read(chunk),
      end: () => socket.end(),
      error: () => socket.destroy(),
      timeout: () => socket.destroy(),
      close: () => door.connections.delete(this),
      drain: () => socket.resume(),
    };
    for (const [event, listener] of Object.entries(this.on)) socket.on(event, listener);
    socket.setTimeout(door.server.keepAliveTimeout);
    door.connections.add(this);
  }

  read(chunk) {
    let bytes = this.pending ? Buffer.concat([this.pending, chunk]) : chunk;
    this.pending = null;
    for (;;) {
      const end = bytes.indexOf(HEAD_END);
      if (end < 0) {
        if (bytes.length > HEAD_LIMIT || !mayBecomeHealth(bytes)) { this.handOver(bytes); return; }
        this.pending = bytes;
        return;
      }
      const method = healthMethod(bytes.toString('latin1', 0, end + 2));
      const body = method && this.door.answer();
      if (!body) { this.handOver(bytes); return; }
      // A peer that sends faster than it reads waits, as the HTTP server makes it wait.
      if (!this.socket.write(this.door.answerBytes(method, body))) this.socket.pause();
      bytes = bytes.subarray(end + HEAD_END.length);
      if (bytes.length === 0) return;
    }
  }

  handOver(bytes) {
    const { socket, door } = this;
    for (const [event, listener] of Object.entries(this.on)) socket.removeListener(event, listener);
    door.connections.delete(this);
    if (bytes.length > 0) socket.unshift(bytes);
    door.serve.call(door.server, socket);
    if (socket.isPaused()) socket.resume();
  }
}

/** Whether the start of a head may still be that of a health request. */
function mayBecomeHealth(bytes) {
  const start = bytes.toString('latin1', 0, 24);
  return Object.values(REQUEST_LINES).some((line) => line.startsWith(start) || start.startsWith(line));
}

/** 'GET' or 'HEAD' for a plain health request (`head`: its lines, each ending in CRLF), else null. */
function healthMethod(head) {
  const method = Object.keys(REQUEST_LINES).find((m) => head.startsWith(REQUEST_LINES[m]));
  if (!method) return null;
  let hosts = 0;
  for (const line of head.slice(REQUEST_LINES[method].length, -2).split('\r\n')) {
    const field = FIELD.exec(line);
    if (!field) return null;
    const name = field[1].toLowerCase();
    if (FRAMING.has(name)) return null;
    if (name === 'host') hosts += 1;
  }
  return hosts === 1 ? method : null;
}

module.exports = { HealthDoor };
