// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// The Hub's readers of the gallery answers (and of the health, busy and
// inspection answers), written again in JavaScript, so the tests check the
// service's answers with the rules the Hub applies to them.

function str(v) {
  if (typeof v !== 'string') return undefined;
  return v.replace(/^[ \t]+|[ \t]+$/g, '') === '' ? undefined : v;
}

function int(v) {
  if (typeof v === 'number' && Number.isFinite(v)) return Math.trunc(v);
  if (typeof v === 'string' && /^[+-]?\d+$/.test(v)) {
    const n = BigInt(v);
    if (n > 2n ** 63n - 1n || n < -(2n ** 63n)) return undefined;
    return Number(n);
  }
  return undefined;
}

const ISO_FRAC = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d+(Z|[+-]\d{2}:\d{2})$/;
const ISO = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(Z|[+-]\d{2}:\d{2})$/;
const PLAIN = /^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}(\.\d{3})?$/;

function date(v) {
  if (typeof v !== 'string') return undefined;
  let t = v.replace(/^[ \t]+|[ \t]+$/g, '');
  if (t === '') return undefined;
  if (ISO_FRAC.test(t) || ISO.test(t)) return new Date(t);
  if (!/Z$/.test(t) && !/[+-]\d{2}:?\d{2}$/.test(t) && t.includes('T')) {
    const z = `${t}Z`;
    if (ISO_FRAC.test(z) || ISO.test(z)) return new Date(z);
  }
  t = t.replace(/T/g, ' ').replace(/Z/g, '');
  if (PLAIN.test(t)) return new Date(`${t.replace(' ', 'T')}Z`);
  return undefined;
}

function parse(text) {
  try { return JSON.parse(text); } catch { return undefined; }
}

const isObj = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

function phones(text) {
  const a = parse(text);
  if (!Array.isArray(a) || !a.every(isObj)) return undefined;
  const out = [];
  for (const e of a) {
    const id = str(e.id);
    if (id === undefined) continue;
    const name = str(e.name) ?? 'Phone';
    out.push({
      id, name,
      reportedName: str(e.reported_name) ?? name,
      hasCustomName: str(e.custom_name) !== undefined,
      createdAt: date(e.created_at), lastSeenAt: date(e.last_seen_at), lastBackupAt: date(e.last_backup_at),
      mediaCount: int(e.photo_count) ?? int(e.media_count) ?? 0,
      photoCount: int(e.photo_count),
      stillPending: int(e.still_pending), pendingAt: date(e.pending_at),
      backupOverdue: typeof e.backup_overdue === 'boolean' ? e.backup_overdue : false,
      phoneTag: str(e.phone_tag), movedAt: date(e.moved_at),
    });
  }
  return out;
}

function activity(text) {
  const a = parse(text);
  if (!Array.isArray(a) || !a.every(isObj)) return undefined;
  const out = [];
  for (const e of a) {
    const endedAt = date(e.ended_at);
    if (!endedAt) continue;
    const kind = typeof e.kind === 'string' ? e.kind : '';
    const added = int(e.added) ?? 0;
    const addedVideos = int(e.added_videos) ?? 0;
    out.push({
      kind,
      phoneName: str(e.device_name) ?? 'a phone',
      startedAt: date(e.started_at) ?? endedAt, endedAt,
      photos: kind === 'run' ? Math.max(0, added - addedVideos) : int(e.photos) ?? 0,
      videos: kind === 'run' ? addedVideos : int(e.videos) ?? 0,
      trigger: typeof e.trigger === 'string' ? e.trigger : '',
      added, addedVideos,
      failed: int(e.failed) ?? 0, dailyLimit: int(e.daily_limit) ?? 0,
      addedToday: int(e.added_today) ?? added, stillPending: int(e.still_pending) ?? 0,
      outcome: typeof e.outcome === 'string' ? e.outcome : '',
      detail: typeof e.detail === 'string' ? e.detail : '',
    });
  }
  return out;
}

function damaged(text) {
  const o = parse(text);
  if (!isObj(o)) return undefined;
  return { waiting: int(o.waiting) ?? 0, gone: int(o.gone) ?? 0 };
}

function preview(text) {
  const o = parse(text);
  if (!isObj(o) || 'error' in o) return undefined;
  const remaining = int(o.remaining);
  if (remaining === undefined || remaining < 0) return undefined;
  if (typeof o.automatic !== 'boolean' || typeof o.diskFull !== 'boolean') return undefined;
  return { remaining, automatic: o.automatic, diskFull: o.diskFull };
}

function stats(text) {
  const a = parse(text);
  if (!Array.isArray(a) || !a.every(isObj)) return undefined;
  let mediaCount = 0;
  let totalBytes = 0;
  for (const e of a) {
    mediaCount += int(e.photo_count) ?? int(e.media_count) ?? 0;
    totalBytes += int(e.total_bytes) ?? 0;
  }
  return { isKnown: true, mediaCount, totalBytes, deviceCount: a.length, pairedDeviceCount: -1 };
}

function pairing(text) {
  const a = parse(text);
  if (!Array.isArray(a) || !a.every(isObj)) return undefined;
  const out = [];
  for (const e of a) {
    const id = str(e.id);
    const name = str(e.name);
    const keyTag = str(e.key_tag);
    if (id === undefined || name === undefined || keyTag === undefined) return undefined;
    out.push({ id, name, keyTag, createdAt: date(e.created_at) });
  }
  return out;
}

function health(status, text) {
  if (status !== 200) return undefined;
  const o = parse(text);
  if (!isObj(o) || o.ok !== true) return undefined;
  const s = isObj(o.storage) ? o.storage : {};
  return { storageFull: typeof s.full === 'boolean' ? s.full : false, storageLow: typeof s.low === 'boolean' ? s.low : false };
}

function busy(status, text) {
  if (status !== 200) return undefined;
  const o = parse(text);
  return isObj(o) && typeof o.backing_up === 'boolean' ? o.backing_up : undefined;
}

module.exports = { str, int, date, phones, activity, damaged, preview, stats, pairing, health, busy };
