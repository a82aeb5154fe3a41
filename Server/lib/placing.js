// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// Places a verified upload in its library folder and records it.
//
// A file is in the library only with its record. The link into the folder and
// the database's row cannot be made in one step, so a note goes first: beside
// the part file, `<part>.place` says where the file is about to be linked and
// what its record will be. The note and the part file are removed once the
// record is written. A process killed between the link and the record leaves
// its note behind; when the library opens again, takeInPlaced() reads the
// notes and records the files they name (checked to be the very files
// uploaded), before the parts folder is emptied.

const fs = require('node:fs');
const path = require('node:path');
const crypto = require('node:crypto');
const { HttpError } = require('./http-util');

const NOTE_EXT = '.place';

const noteOf = (part) => part.replace(/\.part$/, '') + NOTE_EXT;

/**
 * Moves a verified part file into the library, synchronously (so a stop signal
 * cannot fall between the move and the record): YYYY/MM/<name>, with " (n)"
 * added when the name is taken; a damaged copy is replaced in place; a file
 * the library had lost (removed from the folder) is stored again, as new.
 * f: { sha, name, size, media, runId, device, taken: { day, at } }.
 */
function place(library, store, part, f) {
  const existing = store.fileBySha(f.sha);
  if (existing && !existing.missing_at) {
    if (!existing.damaged_at) { unlinkQuiet(part); store.duplicate(f.runId); return [200, { status: 'duplicate', file_id: existing.id }]; }
    fs.renameSync(part, path.join(library.folder, existing.rel_path));
    store.repaired(existing.id, f.runId);
    return [200, { status: 'repaired', file_id: existing.id, path: existing.rel_path }];
  }
  const lost = existing ? existing.id : null;
  const [y, mo] = f.taken.day.split('-');
  const dirRel = path.join(y, mo);
  const dirAbs = path.join(library.folder, dirRel);
  fs.mkdirSync(dirAbs, { recursive: true });
  const ext = path.extname(f.name);
  const base = f.name.slice(0, f.name.length - ext.length);
  const note = noteOf(part);
  for (let n = 0; n < 10_000; n++) {
    const fileName = n === 0 ? f.name : `${base} (${n})${ext}`;
    const rel = path.join(dirRel, fileName);
    const abs = path.join(library.folder, rel);
    if (!abs.startsWith(library.folder + path.sep)) throw new HttpError(400, 'bad_name');
    if (store.pathTaken(rel, lost)) continue;
    const record = {
      sha256: f.sha, rel_path: rel, size: f.size, media: f.media, device_id: f.device.id, run_id: f.runId,
      original_name: f.name, taken_at: f.taken.at, day: f.taken.day,
    };
    fs.writeFileSync(note, JSON.stringify(record));
    try {
      linkNoReplace(part, abs);
    } catch (e) {
      if (e.code === 'EEXIST') continue;
      unlinkQuiet(note);
      throw e;
    }
    try {
      recordFile(store, lost, record);
    } catch (e) {
      unlinkQuiet(abs);
      unlinkQuiet(note);
      unlinkQuiet(part);
      if (String(e.code).startsWith('SQLITE_CONSTRAINT')) { store.duplicate(f.runId); return [200, { status: 'duplicate' }]; }
      throw e;
    }
    unlinkQuiet(note);
    unlinkQuiet(part);
    return [201, { status: 'stored', path: rel }];
  }
  unlinkQuiet(note);
  unlinkQuiet(part);
  throw new HttpError(409, 'name_taken');
}

/** Records a new file, or a file the library had lost (`lost`: its row's id) as stored again. */
function recordFile(store, lost, record) {
  if (lost === null) store.addFile(record);
  else store.restoreFile(lost, record);
}

/**
 * place(), with a file-system error (a folder gone, no permission, the drive
 * full) failing this upload only: the library stays open, as only a failing
 * database closes it.
 */
function placeOrFail(library, store, part, f) {
  try {
    return place(library, store, part, f);
  } catch (e) {
    if (e instanceof HttpError || String(e.code).startsWith('SQLITE_')) throw e;
    unlinkQuiet(part);
    library.log.warn(`could not place ${f.name}: ${e.code || e.message}`);
    if (e.code === 'ENOSPC' || e.code === 'EDQUOT') throw new HttpError(507, 'disk_full');
    throw new HttpError(500, 'file_error', { detail: String(e.code || 'unknown') });
  }
}

/**
 * Gives `from` the new name `to`, failing with EEXIST instead of replacing a file.
 * Hard links make this atomic; where they are missing (exFAT drives) or the parts
 * folder is on another drive, the existence test and the rename run in one
 * synchronous step of this single writer.
 */
function linkNoReplace(from, to) {
  try {
    fs.linkSync(from, to);
    return;
  } catch (e) {
    if (e.code !== 'EXDEV' && e.code !== 'EPERM' && e.code !== 'ENOTSUP' && e.code !== 'EOPNOTSUPP') throw e;
    if (fs.existsSync(to)) { const err = new Error('exists'); err.code = 'EEXIST'; throw err; }
    if (e.code !== 'EXDEV') { fs.renameSync(from, to); return; }
  }
  // Another drive: copy beside the target (flushed), then rename into place, so the target is never half a file.
  const tmp = copyBeside(from, to);
  try {
    fs.copyFileSync(from, tmp);
    const fd = fs.openSync(tmp, 'r+');
    try { fs.fsyncSync(fd); } finally { fs.closeSync(fd); }
    fs.renameSync(tmp, to);
  } finally {
    unlinkQuiet(tmp);
  }
}

/** Where linkNoReplace() copies `part` on its way to `to`: named after the part, so a copy a stop cut short is found. */
function copyBeside(part, to) {
  return path.join(path.dirname(to), `.${path.basename(part)}.tmp`);
}

/**
 * Records the files that an earlier process linked into the library folder
 * but was stopped before recording, from the notes left in `partsDir`. A
 * file counts as that upload when it is the part file itself (a hard link)
 * or has its size and hash; a file the library already holds under another
 * name is removed (it was only ever a second copy); anything else at that
 * place is left alone, and a copy cut short on its way from another drive
 * goes. Runs before the parts folder is emptied.
 */
function takeInPlaced(library, store, partsDir) {
  for (const name of fs.readdirSync(partsDir)) {
    if (!name.endsWith(NOTE_EXT)) continue;
    let record;
    try { record = JSON.parse(fs.readFileSync(path.join(partsDir, name), 'utf8')); } catch { continue; }
    if (!record || typeof record.rel_path !== 'string' || typeof record.sha256 !== 'string') continue;
    const abs = path.resolve(library.folder, record.rel_path);
    if (!abs.startsWith(library.folder + path.sep) || store.pathTaken(record.rel_path)) continue;
    const part = path.join(partsDir, name.slice(0, -NOTE_EXT.length) + '.part');
    unlinkQuiet(copyBeside(part, abs));
    if (!isUpload(abs, part, record)) continue;
    const existing = store.fileBySha(record.sha256);
    if (existing && !existing.missing_at) {
      unlinkQuiet(abs);
      library.log.warn(`removed ${record.rel_path}, a second copy of ${existing.rel_path} left by a stopped upload`);
      continue;
    }
    recordFile(store, existing ? existing.id : null, record);
    library.log.info(`recorded ${record.rel_path}, placed by a stopped upload`);
  }
}

/** Whether the file at `abs` is the upload a note describes. */
function isUpload(abs, part, record) {
  let st;
  try { st = fs.lstatSync(abs); } catch { return false; }
  if (!st.isFile() || st.size !== record.size) return false;
  try {
    const p = fs.statSync(part);
    if (p.dev === st.dev && p.ino === st.ino) return true;
  } catch { /* moved, not linked */ }
  return hashFileSync(abs) === record.sha256;
}

function hashFileSync(file) {
  const h = crypto.createHash('sha256');
  const buf = Buffer.allocUnsafe(1 << 20);
  const fd = fs.openSync(file, 'r');
  try {
    for (let n; (n = fs.readSync(fd, buf, 0, buf.length, null)) > 0;) h.update(buf.subarray(0, n));
  } finally {
    fs.closeSync(fd);
  }
  return h.digest('hex');
}

function unlinkQuiet(p) {
  try { fs.unlinkSync(p); } catch { /* gone already */ }
}

module.exports = { placeOrFail, takeInPlaced };
