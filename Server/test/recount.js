// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// Full recounts over every file of a library database, the way the service
// counted before it kept totals: what the Hub's requests must keep answering.

const { deviceJson, OFFERED_WINDOW_MS, iso } = require('../lib/store');

function devices(db, now) {
  return db.prepare(`SELECT d.*, IFNULL(c.photos, 0) AS photos, IFNULL(c.videos, 0) AS videos, IFNULL(c.bytes, 0) AS bytes
      FROM devices d LEFT JOIN (
        SELECT device_id, SUM(media = 'photo') AS photos, SUM(media = 'video') AS videos, SUM(size) AS bytes
        FROM files WHERE missing_at IS NULL GROUP BY device_id) c ON c.device_id = d.id
      WHERE d.removed_at IS NULL ORDER BY d.created_at, d.id`).all().map((d) => deviceJson(d, now));
}

function stats(db) {
  return db.prepare(`SELECT f.device_id AS device_id, COALESCE(d.custom_name, d.reported_name, 'Phone') AS name,
        SUM(f.media = 'photo') AS photos, SUM(f.media = 'video') AS videos, SUM(f.size) AS bytes
      FROM files f LEFT JOIN devices d ON d.id = f.device_id
      WHERE f.missing_at IS NULL GROUP BY f.device_id ORDER BY MIN(f.added_at), f.device_id`).all().map((s) => ({
    device_id: s.device_id, name: s.name || 'Phone', photo_count: s.photos + s.videos, media_count: s.photos + s.videos,
    photos: s.photos, videos: s.videos, total_bytes: s.bytes,
  }));
}

function damaged(db, now) {
  // A file's offered mark is offered_at, or a later mark in offers (from version 2 on).
  const hasOffers = !!db.prepare("SELECT 1 FROM sqlite_master WHERE name = 'offers'").get();
  const offered = hasOffers ? '(f.offered_at >= @since OR (SELECT at FROM offers WHERE file_id = f.id) >= @sinceSec)' : 'f.offered_at >= @since';
  const r = db.prepare(`SELECT
      SUM(CASE WHEN d.id IS NOT NULL AND d.removed_at IS NULL AND d.moved_at IS NULL AND ${offered} THEN 1 ELSE 0 END) AS waiting,
      SUM(CASE WHEN d.id IS NOT NULL AND d.removed_at IS NULL AND d.moved_at IS NULL AND ${offered} THEN 0 ELSE 1 END) AS gone
    FROM files f LEFT JOIN devices d ON d.id = f.device_id
    WHERE f.damaged_at IS NOT NULL AND f.missing_at IS NULL`)
    .get({ since: iso(now - OFFERED_WINDOW_MS), ...(hasOffers ? { sinceSec: Math.floor((now - OFFERED_WINDOW_MS) / 1000) } : {}) });
  return { waiting: r.waiting || 0, gone: r.gone || 0 };
}

function mediaCount(db) {
  return db.prepare('SELECT COUNT(*) AS n FROM files WHERE missing_at IS NULL').get().n;
}

function dayCounts(db) {
  return Object.fromEntries(db.prepare('SELECT day, COUNT(*) AS n FROM files WHERE missing_at IS NULL GROUP BY day').all()
    .map((r) => [r.day, r.n]));
}

/** The files the phone added since `sinceIso` (the start of a day), counted from their rows. */
function addedSince(db, deviceId, sinceIso) {
  return db.prepare('SELECT COUNT(*) AS n FROM files WHERE device_id = ? AND added_at >= ?').get(deviceId, sinceIso).n;
}

/** Everything at once, for one comparison. */
function all(db, now = Date.now()) {
  return { devices: devices(db, now), stats: stats(db), damaged: damaged(db, now), mediaCount: mediaCount(db) };
}

module.exports = { all, devices, stats, damaged, mediaCount, dayCounts, addedSince };
