// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// Folder keys, read exactly as the Hub's FolderKeys.readKey: the
// places ".pelorin", ".tessaly" and the folder itself, in that order; the first
// "server-secrets.json" that is a JSON object with a non-empty string
// "apiToken" gives the key. The service only reads key files, never writes them.

const fs = require('node:fs');
const path = require('node:path');
const crypto = require('node:crypto');

const LOCATIONS = ['.pelorin', '.tessaly', ''];
const KEY_FILE = 'server-secrets.json';
const DB_NAME = 'app.db';

/** The folder's access key, or null. Never throws. */
function readKey(folder) {
  for (const place of LOCATIONS) {
    const file = path.join(folder, place, KEY_FILE);
    let text;
    try {
      text = fs.readFileSync(file, 'utf8');
    } catch {
      continue;
    }
    try {
      const obj = JSON.parse(text);
      if (obj && typeof obj === 'object' && !Array.isArray(obj) &&
          typeof obj.apiToken === 'string' && obj.apiToken.length > 0) {
        return obj.apiToken;
      }
    } catch { /* not JSON: next place */ }
  }
  return null;
}

/**
 * The data folder of a listed library: the place whose "app.db" already
 * exists (".pelorin", then ".tessaly", then the folder itself), else ".pelorin".
 */
function dataDirFor(folder) {
  for (const place of LOCATIONS) {
    const dir = path.join(folder, place);
    if (fs.existsSync(path.join(dir, DB_NAME))) return dir;
  }
  return path.join(folder, '.pelorin');
}

function digest(text) {
  return crypto.createHash('sha256').update(String(text), 'utf8').digest();
}

/** Constant-time comparison of two secrets (their SHA-256 digests are compared). */
function sameSecret(given, expected) {
  if (typeof given !== 'string' || typeof expected !== 'string' || expected.length === 0) return false;
  return crypto.timingSafeEqual(digest(given), digest(expected));
}

/** Constant-time comparison of a secret with a stored SHA-256 hex digest. */
function matchesHash(given, hashHex) {
  if (typeof given !== 'string' || typeof hashHex !== 'string' || hashHex.length !== 64) return false;
  return crypto.timingSafeEqual(digest(given), Buffer.from(hashHex, 'hex'));
}

function hashSecret(secret) {
  return digest(secret).toString('hex');
}

/** The bearer token of a request, or null. */
function bearer(req) {
  const h = req.headers.authorization;
  if (typeof h !== 'string') return null;
  const m = /^Bearer (.+)$/.exec(h);
  return m ? m[1] : null;
}

module.exports = { LOCATIONS, KEY_FILE, DB_NAME, readKey, dataDirFor, sameSecret, matchesHash, hashSecret, bearer };
