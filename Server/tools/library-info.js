#!/usr/bin/env node
// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// Library inspection:
//   node tools/library-info.js <library folder> [--count]
// prints one JSON object: "devices" (the paired phones, each with "id" and
// "name"), "lastBackupAt" (the latest backup of any phone, or null), with
// --count also "photoCount" (photos and videos in the library), and
// "readError" only when the library could not be read. The database is opened
// read-only; nothing in the folder is changed. The exit status is 0 whenever
// the JSON was printed.

const fs = require('node:fs');
const path = require('node:path');
const { LOCATIONS, DB_NAME } = require('../lib/keys');

function findDatabase(folder) {
  for (const place of LOCATIONS) {
    const file = path.join(folder, place, DB_NAME);
    if (fs.existsSync(file)) return file;
  }
  return null;
}

function inspect(folder, withCount) {
  const out = { devices: [], lastBackupAt: null };
  if (withCount) out.photoCount = null;
  let db = null;
  try {
    if (!folder) throw new Error('no folder given');
    const st = fs.statSync(folder);
    if (!st.isDirectory()) throw new Error('not a folder');
    const file = findDatabase(folder);
    if (!file) throw new Error('no library database in this folder');
    const Database = require('better-sqlite3');
    db = new Database(file, { readonly: true, fileMustExist: true });
    db.pragma('busy_timeout = 5000');
    out.devices = db.prepare(
      `SELECT id, COALESCE(custom_name, reported_name) AS name FROM devices
       WHERE removed_at IS NULL ORDER BY created_at, id`).all().map((d) => ({ id: d.id, name: d.name }));
    const last = db.prepare('SELECT MAX(last_backup_at) AS at FROM devices').get();
    out.lastBackupAt = last && last.at ? last.at : null;
    if (withCount) out.photoCount = db.prepare('SELECT COUNT(*) AS n FROM files WHERE missing_at IS NULL').get().n;
  } catch (e) {
    out.readError = e && e.message ? e.message : String(e);
  } finally {
    if (db) try { db.close(); } catch { /* ignore */ }
  }
  return out;
}

if (require.main === module) {
  const args = process.argv.slice(2);
  const withCount = args.includes('--count');
  const folder = args.find((a) => a !== '--count');
  process.stdout.write(JSON.stringify(inspect(folder ? path.resolve(folder) : null, withCount)) + '\n');
}

module.exports = { inspect };
