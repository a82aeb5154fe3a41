// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// Reads the body of a check, {"sha256": ["<hex>", ...]}, piece by piece as it
// arrives, so that a body of 10,000 hashes is never one long parse of one
// large text (whose allocation alone takes milliseconds). It knows only that
// plain shape: an object whose one member is an array of plain ASCII strings
// (no escapes), with JSON's white space anywhere between. Anything else, valid
// or not, makes it step aside and the body is parsed whole as before, so the
// answer is always JSON.parse's.

const QUOTE = 0x22;
const KEY = 'sha256';
const PLAIN = /^[\x20\x21\x23-\x5b\x5d-\x7e]*$/; // printable ASCII but the quote and the backslash
const LONGEST_STRING = 4096; // a string cut by the end of a piece is kept up to this; a longer one is parsed whole

const isSpace = (b) => b === 0x20 || b === 0x0a || b === 0x0d || b === 0x09;

class HashListScanner {
  constructor() {
    this.state = 'object'; // object, key, colon, array, first, item, next, close, done; null once stepped aside
    this.list = [];
    this.rest = null; // the start of a string cut by the end of a piece
  }

  /** Takes the next piece of the body. */
  feed(chunk) {
    if (this.state === null) return;
    let from = 0;
    if (this.rest) {
      // The string cut at the end of the last piece, whole (or still cut) with the start of this one.
      const end = chunk.indexOf(QUOTE);
      const joined = Buffer.concat([this.rest, end < 0 ? chunk : chunk.subarray(0, end + 1)]);
      this.rest = null;
      this.scan(joined, 0);
      if (end < 0) return;
      from = end + 1;
    }
    this.scan(chunk, from);
  }

  scan(buf, from) {
    let i = from;
    while (i < buf.length && this.state !== null) {
      const b = buf[i];
      if (isSpace(b)) { i++; continue; }
      if (this.state === 'key' || this.state === 'first' || this.state === 'item') {
        if (this.state === 'first' && b === 0x5d) { this.state = 'close'; i++; continue; }
        if (b !== QUOTE) { this.state = null; break; }
        const end = buf.indexOf(QUOTE, i + 1);
        if (end < 0) {
          if (buf.length - i > LONGEST_STRING) this.state = null;
          else this.rest = Buffer.from(buf.subarray(i));
          break;
        }
        const text = buf.toString('latin1', i + 1, end);
        if (!PLAIN.test(text)) { this.state = null; break; }
        if (this.state === 'key') {
          if (text !== KEY) { this.state = null; break; }
          this.state = 'colon';
        } else {
          this.list.push(text);
          this.state = 'next';
        }
        i = end + 1;
        continue;
      }
      this.state = this.step(b);
      i++;
    }
  }

  /** The state after the byte `b` (not white space) outside strings; null when the shape is another. */
  step(b) {
    switch (this.state) {
      case 'object': return b === 0x7b ? 'key' : null;
      case 'colon': return b === 0x3a ? 'array' : null;
      case 'array': return b === 0x5b ? 'first' : null;
      case 'next': return b === 0x2c ? 'item' : b === 0x5d ? 'close' : null;
      case 'close': return b === 0x7d ? 'done' : null;
      default: return null;
    }
  }

  /** The body's value when it had the plain shape throughout, else undefined (parse it whole). */
  result() {
    return this.state === 'done' && this.rest === null ? { [KEY]: this.list } : undefined;
  }
}

module.exports = { HashListScanner };
