// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// The web gallery: /gallery?lang=en|es&token=<key>.
//
// A valid key in the address is exchanged for a session cookie (HttpOnly,
// SameSite=Strict, one per port) and the browser is sent to the address
// without the key, so the key does not stay in the browser's history. The page
// shows the library's photos and videos by day, newest first, in English or
// Spanish, each tile a preview that opens the viewer (/gallery/view/<id>);
// files are served from /gallery/file/<id> and previews from
// /gallery/preview/<id>/<grid|grid2x|tile|view|video> to the same session only.

const fs = require('node:fs');
const path = require('node:path');
const keys = require('./keys');
const { HttpError, sendJson } = require('./http-util');
const { SESSION_MS } = require('./gallery-sessions');
const { TEXT, esc, dayHeading, duration, page } = require('./gallery-page');
const viewer = require('./gallery-viewer');

const DAYS_PER_PAGE = 30;
const TILES_PER_PAGE = 500; // a day with more continues on the next page
// The tiles a first screen shows (a 1440 × 900 window holds 40) load at once and
// first; the others only as they come near the window.
const FIRST_SCREEN = 40;

const TYPES = {
  jpg: 'image/jpeg', jpeg: 'image/jpeg', png: 'image/png', gif: 'image/gif', webp: 'image/webp', avif: 'image/avif',
  bmp: 'image/bmp', heic: 'image/heic', heif: 'image/heif', dng: 'image/x-adobe-dng', tif: 'image/tiff', tiff: 'image/tiff',
  mp4: 'video/mp4', m4v: 'video/mp4', mov: 'video/quicktime', webm: 'video/webm', '3gp': 'video/3gpp', mkv: 'video/x-matroska',
  avi: 'video/x-msvideo',
};
// What a browser shows itself, for a file whose preview is not made yet.
const SHOWN_IMAGES = new Set(['jpg', 'jpeg', 'png', 'gif', 'webp', 'avif', 'bmp']);
const PLAYED_VIDEOS = new Set(['mp4', 'm4v', 'webm', 'mov']);
const PREVIEW_TYPES = { grid: 'image/jpeg', grid2x: 'image/jpeg', tile: 'image/jpeg', view: 'image/jpeg', video: 'video/mp4' };
const PREVIEW_CACHE = 'private, max-age=604800'; // a file's previews never change
const AT_ONCE_BYTES = 64 * 1024; // a preview up to this size (a tile) is read at once

function cookieName(port) { return `pelorin_gallery_${port}`; }

function readCookie(req, name) {
  const header = req.headers.cookie;
  if (typeof header !== 'string') return null;
  for (const part of header.split(';')) {
    const i = part.indexOf('=');
    if (i > 0 && part.slice(0, i).trim() === name) return part.slice(i + 1).trim();
  }
  return null;
}

function langOf(url) {
  return url.searchParams.get('lang') === 'es' ? 'es' : 'en';
}

function sessionOk(ctx, req) {
  return ctx.binding.library.gallerySessions.valid(readCookie(req, cookieName(ctx.binding.port)), ctx.binding.port) ||
    keys.sameSecret(keys.bearer(req), ctx.binding.keyFn());
}

async function handle(ctx, req, res) {
  if (req.method !== 'GET' && req.method !== 'HEAD') throw new HttpError(405, 'method_not_allowed');
  if (ctx.path === '/gallery/viewer.js') return sendText(res, 'text/javascript', viewer.SCRIPT);
  const lang = langOf(ctx.url);
  const t = TEXT[lang];
  if (ctx.path === '/gallery') {
    const token = ctx.url.searchParams.get('token');
    const ticket = ctx.url.searchParams.get('ticket');
    if (token !== null || ticket !== null) {
      const valid = ticket !== null
        ? ctx.service.tickets.redeem(ticket, ctx.binding.library, ctx.binding.port)
        : keys.sameSecret(token, ctx.binding.keyFn()); // the older form, with the key itself
      if (!valid) return page(res, 401, lang, t.title, `<main><p class="note">${esc(t.denied)}</p></main>`);
      const sid = ctx.binding.library.gallerySessions.open(ctx.binding.port);
      const clean = new URLSearchParams(ctx.url.searchParams);
      clean.delete('token');
      clean.delete('ticket');
      res.writeHead(303, {
        Location: `/gallery?${clean.toString()}`,
        'Set-Cookie': `${cookieName(ctx.binding.port)}=${sid}; HttpOnly; SameSite=Strict; Path=/gallery; Max-Age=${SESSION_MS / 1000}`,
        'Cache-Control': 'no-store',
        'Referrer-Policy': 'no-referrer',
      });
      res.end();
      return;
    }
    if (!sessionOk(ctx, req)) return page(res, 401, lang, t.title, `<main><p class="note">${esc(t.denied)}</p></main>`);
    if (!ctx.library.ready) return page(res, 503, lang, t.title, `<main><p class="note">${esc(t.unavailable)}</p></main>`);
    return gallery(ctx, res, lang, t);
  }
  const [, kind, idText, previewKind] = ROUTE.exec(ctx.path) || [];
  const id = Number(idText);
  if (!Number.isSafeInteger(id) || id < 1 || (kind === 'preview') !== (previewKind !== undefined)) throw new HttpError(404, 'not_found');
  if (kind === 'view') {
    if (!sessionOk(ctx, req)) return page(res, 401, lang, t.title, `<main><p class="note">${esc(t.denied)}</p></main>`);
    if (!ctx.library.ready) return page(res, 503, lang, t.title, `<main><p class="note">${esc(t.unavailable)}</p></main>`);
    return view(ctx, res, lang, t, id);
  }
  if (!sessionOk(ctx, req)) throw new HttpError(401, 'unauthorized');
  if (!ctx.library.ready) throw new HttpError(503, 'library_unavailable');
  return kind === 'file' ? sendFile(ctx, req, res, id) : sendPreview(ctx, req, res, id, previewKind);
}

const ROUTE = /^\/gallery\/(file|view|preview)\/([1-9]\d{0,15})(?:\/(grid|grid2x|tile|view|video))?$/;

/** Whether this module answers `pathname`. */
function serves(pathname) {
  if (pathname === '/gallery' || pathname === '/gallery/viewer.js') return true;
  return /^\/gallery\/(file|view|preview)\//.test(pathname);
}

function sendText(res, type, text) {
  res.writeHead(200, { 'Content-Type': `${type}; charset=utf-8`, 'Cache-Control': 'max-age=3600' });
  res.end(text);
}

/** POST /hub/gallery-ticket (Bearer: this port's library key): a one-time ticket for /gallery?ticket=. */
function issueTicket(ctx, req, res) {
  req.resume();
  if (!keys.sameSecret(keys.bearer(req), ctx.binding.keyFn())) throw new HttpError(401, 'unauthorized');
  const ticket = ctx.service.tickets.issue(ctx.binding.library, ctx.binding.port);
  sendJson(res, 201, { ticket, expires_in: Math.ceil(ctx.service.cfg.ticketMs / 1000) });
}

function gallery(ctx, res, lang, t) {
  const q = ctx.url.searchParams;
  const beforeRaw = q.get('before');
  const before = beforeRaw && /^\d{4}-\d{2}-\d{2}$/.test(beforeRaw) ? beforeRaw : null;
  const afterRaw = q.get('after');
  const after = afterRaw && /^[1-9]\d{0,15}$/.test(afterRaw) ? Number(afterRaw) : null;
  const { days, next } = ctx.library.store.galleryPage({ after, before }, { maxTiles: TILES_PER_PAGE, maxDays: DAYS_PER_PAGE });
  const previews = ctx.library.previews;
  let body = `<header><h1>${esc(ctx.library.title || t.title)}</h1></header><main>`;
  let shown = 0;
  if (days.length === 0) body += `<p class="note">${esc(t.empty)}</p>`;
  for (const d of days) {
    const date = dayHeading(d.day, lang);
    const heading = d.continued ? t.continued.replace('{0}', date) : date;
    const n = d.total === 1 ? t.one : t.many.replace('{0}', d.total.toLocaleString(lang));
    body += `<section><h2>${esc(heading)}<small>${esc(n)}</small></h2><div class="grid">`;
    for (const f of d.files) body += tile(f, previews.records.get(f.id), lang, t, shown++ < FIRST_SCREEN);
    body += '</div></section>';
  }
  const nav = [];
  if (before || after) nav.push(`<a href="/gallery?lang=${lang}">${esc(t.newest)}</a>`);
  if (next) nav.push(`<a href="/gallery?lang=${lang}&amp;after=${next}">${esc(t.older)}</a>`);
  if (nav.length) body += `<nav>${nav.join('')}</nav>`;
  body += '</main>';
  page(res, 200, lang, ctx.library.title || t.title, body);
}

function extOf(f) { return path.extname(f.rel_path).slice(1).toLowerCase(); }

/**
 * One tile: its preview (or the original a browser shows while none is made),
 * opening the viewer. Its picture is a square tile as sharp as its place in
 * the grid, at one pixel per point or at two for a denser screen.
 */
function tile(f, p, lang, t, first) {
  const name = esc(f.original_name);
  const made = p && p.state === 'done';
  let inner;
  if (made) {
    const how = first ? 'fetchpriority="high"' : 'loading="lazy"';
    inner = `<img ${how} decoding="async" width="240" height="240" src="/gallery/preview/${f.id}/grid" ` +
      `srcset="/gallery/preview/${f.id}/grid2x 2x" alt="${name}">`;
  } else if (f.media !== 'video' && SHOWN_IMAGES.has(extOf(f))) {
    // An original can be large: never before it comes near the window.
    inner = `<img loading="lazy" decoding="async" src="/gallery/file/${f.id}" alt="${name}">`;
  } else inner = `<span class="name">${name}</span>`;
  if (f.media === 'video') {
    const length = made ? duration(p.duration_ms) : '';
    inner += `<span class="mark" title="${esc(t.video)}">▶${length ? ` ${length}` : ''}</span>`;
  }
  return `<a class="tile" id="f${f.id}" href="/gallery/view/${f.id}?lang=${lang}">${inner}</a>`;
}

function view(ctx, res, lang, t, id) {
  const store = ctx.library.store;
  const f = store.file(id);
  if (!f || f.missing_at) throw new HttpError(404, 'not_found');
  const records = ctx.library.previews.records;
  viewer.render(res, {
    lang, t, f,
    p: records.get(id),
    neighbours: records.neighbours(f),
    shownImage: SHOWN_IMAGES.has(extOf(f)),
    playedVideo: PLAYED_VIDEOS.has(extOf(f)),
  });
}

function sendPreview(ctx, req, res, id, kind) {
  const p = ctx.library.previews.records.get(id);
  if (!p || p.state !== 'done') throw new HttpError(404, 'not_found');
  const f = ctx.library.store.file(id);
  if (!f || f.missing_at) throw new HttpError(404, 'not_found');
  const base = f.original_name.replace(/\.[^.]*$/, '');
  const previews = ctx.library.previews;
  let file = previews.file(id, kind);
  let cache = PREVIEW_CACHE;
  if (kind.startsWith('grid') && !fs.existsSync(file)) {
    // Previewed before square tiles were made: the tile stands in, asked for again next time, until they are made.
    previews.want(id);
    file = previews.file(id, 'tile');
    cache = 'no-cache';
  }
  sendPath(req, res, file, PREVIEW_TYPES[kind], `${base}${kind === 'video' ? '.mp4' : '.jpg'}`, cache, AT_ONCE_BYTES);
}

function sendFile(ctx, req, res, id) {
  const f = ctx.library.store.file(id);
  if (!f || f.missing_at) throw new HttpError(404, 'not_found');
  const abs = path.join(ctx.library.folder, f.rel_path);
  if (!abs.startsWith(ctx.library.folder + path.sep)) throw new HttpError(404, 'not_found');
  const type = TYPES[path.extname(abs).slice(1).toLowerCase()] || 'application/octet-stream';
  sendPath(req, res, abs, type, f.original_name, 'private, max-age=3600');
}

/** Sends a file, or the byte range asked for; an answer under `atOnce` bytes in one read and one write. */
function sendPath(req, res, abs, type, name, cache, atOnce = 0) {
  let st;
  try { st = fs.statSync(abs); } catch { throw new HttpError(404, 'not_found'); }
  let start = 0;
  let end = st.size - 1;
  let status = 200;
  const range = req.headers.range;
  if (typeof range === 'string') {
    const m = /^bytes=(\d*)-(\d*)$/.exec(range.trim());
    if (m && (m[1] !== '' || m[2] !== '')) {
      if (m[1] === '') { start = Math.max(0, st.size - Number(m[2])); }
      else { start = Number(m[1]); if (m[2] !== '') end = Math.min(end, Number(m[2])); }
      if (start > end || start >= st.size) {
        res.writeHead(416, { 'Content-Range': `bytes */${st.size}` });
        res.end();
        return;
      }
      status = 206;
    }
  }
  const headers = {
    'Content-Type': type,
    'Content-Length': end - start + 1,
    'Accept-Ranges': 'bytes',
    'Cache-Control': cache,
    'Content-Disposition': `inline; filename*=UTF-8''${encodeURIComponent(name)}`,
  };
  if (status === 206) headers['Content-Range'] = `bytes ${start}-${end}/${st.size}`;
  if (req.method === 'HEAD' || st.size === 0) { res.writeHead(status, headers); res.end(); return; }
  if (end - start < atOnce) {
    // Not a stream's several turns of the loop for each tile while a screenful waits.
    const body = Buffer.allocUnsafe(end - start + 1);
    let read;
    try {
      const fd = fs.openSync(abs, 'r');
      try { read = fs.readSync(fd, body, 0, body.length, start); } finally { fs.closeSync(fd); }
    } catch { throw new HttpError(404, 'not_found'); }
    if (read !== body.length) throw new HttpError(404, 'not_found'); // cut short since its size was read
    res.writeHead(status, headers);
    res.end(body);
    return;
  }
  res.writeHead(status, headers);
  const s = fs.createReadStream(abs, { start, end, highWaterMark: 1 << 20 });
  s.on('error', () => res.destroy());
  s.pipe(res);
}

module.exports = { handle, serves, issueTicket, cookieName };
