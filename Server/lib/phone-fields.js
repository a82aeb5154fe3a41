// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// The values a phone sends, read into the forms the service stores and
// answers with. A value of the wrong kind is refused with a 400
// `{"error": "bad_field", "field": <name>}` before anything is written;
// free texts (names, codes) are kept in a normal form instead: without control
// characters, bidirectional embeddings, overrides or isolates, or halves of
// UTF-16 pairs.

const { HttpError } = require('./http-util');

const MAX_COUNT = 2 ** 31 - 1;

// C0, DEL, C1; the bidirectional embeddings, overrides (U+202A-U+202E) and isolates (U+2066-U+2069); lone halves of
// UTF-16 pairs (whole pairs are one character to a /u expression).
const UNWANTED = /[\u0000-\u001f\u007f-\u009f\u202a-\u202e\u2066-\u2069\ud800-\udfff]/gu;
const UNWANTED_ONE = new RegExp(UNWANTED.source, 'u'); // without /g: test() keeps no position

const badField = (field) => new HttpError(400, 'bad_field', { field });

/** A free text in its normal form: unwanted characters become spaces, trimmed, at most `max` characters. */
function text(v, max = 80) {
  if (typeof v !== 'string') return '';
  return cut(v.replace(UNWANTED, ' ').trim(), max);
}

/** A short code (outcome, detail, trigger): unwanted characters dropped, at most 64 characters. */
function code(v) {
  if (typeof v !== 'string') return '';
  return cut(v.replace(UNWANTED, ''), 64);
}

/** At most `max` UTF-16 units, never half of a pair. */
function cut(s, max) {
  const c = s.slice(0, max);
  return /[\ud800-\udbff]$/.test(c) ? c.slice(0, -1) : c;
}

/**
 * The count in `body[field]`: a whole number from 0 to 2^31 - 1, as a JSON
 * number or a text of digits. Absent (or null): `absent`. Anything else throws
 * bad_field.
 */
function count(body, field, absent = 0) {
  const v = body[field];
  if (v === undefined || v === null) return absent;
  const n = typeof v === 'string' && /^\d{1,10}$/.test(v) ? Number(v) : v;
  if (!Number.isSafeInteger(n) || n < 0 || n > MAX_COUNT) throw badField(field);
  return n || 0; // -0 is 0
}

const DATE = /^(\d{4})-(\d{2})-(\d{2})(?:T(\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,9}))?)?(Z|([+-])(\d{2}):?(\d{2}))?)?$/;

/**
 * An ISO 8601 date with a four-digit year, with or without its time and offset
 * (without an offset, the time is read as UTC): { day: 'YYYY-MM-DD' as written,
 * ms }. Null for anything else, an impossible day or time among them.
 */
function parseDate(raw) {
  const m = typeof raw === 'string' ? DATE.exec(raw) : null;
  if (!m) return null;
  const [y, mo, d, h, mi, s] = m.slice(1, 7).map((v) => Number(v || 0));
  const [sign, oh, om] = [m[9], Number(m[10] || 0), Number(m[11] || 0)];
  if (mo < 1 || mo > 12 || d < 1 || d > daysIn(y, mo)) return null;
  if (h > 23 || mi > 59 || s > 59 || oh > 23 || om > 59) return null;
  const t = new Date(0);
  t.setUTCFullYear(y, mo - 1, d); // Date.UTC would read the years 0-99 as 1900-1999
  t.setUTCHours(h, mi, s, Math.floor(Number(`0.${m[7] || 0}`) * 1000));
  const offset = (sign === '-' ? -1 : 1) * (oh * 60 + om) * 60_000;
  return { day: `${m[1]}-${m[2]}-${m[3]}`, ms: t.getTime() - offset };
}

function daysIn(y, mo) {
  const t = new Date(0);
  t.setUTCFullYear(y, mo, 0);
  return t.getUTCDate();
}

/**
 * The day a file was taken (YYYY-MM-DD, as the phone's clock read it) and its
 * time, from `taken_at`. Absent, or a date before 1971 or after tomorrow (a
 * camera with a wrong clock): today and now, so the file is still backed up.
 * A value that is no date (an impossible one among them) throws bad_field.
 */
function takenDay(raw, now = new Date()) {
  if (raw !== null && raw !== undefined && raw !== '') {
    const t = parseDate(raw);
    if (!t) throw badField('taken_at');
    if (t.ms > Date.UTC(1971, 0, 1) && t.ms < now.getTime() + 86400_000) return { day: t.day, at: new Date(t.ms).toISOString() };
  }
  const pad = (n) => String(n).padStart(2, '0');
  return { day: `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`, at: now.toISOString() };
}

/**
 * A run's `started_at`: absent gives null; a time later than now is now;
 * anything but a date from 1970 on throws bad_field.
 */
function startedAt(raw, now = Date.now()) {
  if (raw === undefined || raw === null) return null;
  const t = parseDate(raw);
  if (!t || t.ms < 0) throw badField('started_at');
  return new Date(Math.min(t.ms, now)).toISOString();
}

/** A plain file name that stays in its folder and reads as it is stored, or null. */
function safeName(raw) {
  if (typeof raw !== 'string') return null;
  const name = raw.normalize('NFC');
  if (name.length === 0 || Buffer.byteLength(name) > 200) return null;
  if (UNWANTED_ONE.test(name)) return null; // controls, direction overrides
  if (/[/\\<>:"|?*]/.test(name)) return null; // separators, exFAT-invalid
  if (name.startsWith('.') || /[. ]$/.test(name)) return null; // ".", "..", hidden files, trailing dot or space
  return name;
}

module.exports = { text, code, count, takenDay, startedAt, safeName };
