'use strict';
// The web gallery: /gallery?lang=en|es&token=<key>.
//
// A valid key in the address is exchanged for a session cookie (HttpOnly,
// SameSite=Strict, one per port) and the browser is sent to the address
// without the key, so the key does not stay in the browser's history. The page
// shows the library's photos and videos by day, newest first, in English or
// Spanish; files are served from /gallery/file/<id> to the same session.

const fs = require('node:fs');
const path = require('node:path');
const keys = require('./keys');
const { HttpError, sendJson } = require('./http-util');
const { SESSION_MS } = require('./gallery-sessions');

const DAYS_PER_PAGE = 30;
const TILES_PER_PAGE = 500; // a day with more continues on the next page

const TEXT = {
  en: {
    title: 'Photos',
    empty: 'No photos or videos yet. They appear here after a phone backs up.',
    older: 'Older days',
    newest: 'Newest',
    one: '1 item',
    many: '{0} items',
    continued: '{0} (continued)',
    unavailable: "This library's folder can't be reached. If it's on a drive that has been unplugged, plug it back in.",
    denied: 'This link has expired or its key is not valid. Open the library again from Pelorin Hub.',
    open: 'Open',
  },
  es: {
    title: 'Fotos',
    empty: 'Todavía no hay fotos ni vídeos. Aparecen aquí cuando un teléfono hace una copia.',
    older: 'Días anteriores',
    newest: 'Más recientes',
    one: '1 elemento',
    many: '{0} elementos',
    continued: '{0} (continuación)',
    unavailable: 'No se puede acceder a la carpeta de esta biblioteca. Si está en un disco que se ha desconectado, vuelve a conectarlo.',
    denied: 'Este enlace ha caducado o su clave no es válida. Vuelve a abrir la biblioteca desde Pelorin Hub.',
    open: 'Abrir',
  },
};

const TYPES = {
  jpg: 'image/jpeg', jpeg: 'image/jpeg', png: 'image/png', gif: 'image/gif', webp: 'image/webp', avif: 'image/avif',
  bmp: 'image/bmp', heic: 'image/heic', heif: 'image/heif', dng: 'image/x-adobe-dng', tif: 'image/tiff', tiff: 'image/tiff',
  mp4: 'video/mp4', m4v: 'video/mp4', mov: 'video/quicktime', webm: 'video/webm', '3gp': 'video/3gpp', mkv: 'video/x-matroska',
  avi: 'video/x-msvideo',
};
const SHOWN_IMAGES = new Set(['jpg', 'jpeg', 'png', 'gif', 'webp', 'avif', 'bmp']);
const PLAYED_VIDEOS = new Set(['mp4', 'm4v', 'webm', 'mov']);

const CSS = `
:root { color-scheme: light dark; --bg: #f6f5f2; --fg: #1d1d1f; --muted: #6b6b70; --tile: #e4e2dc; }
@media (prefers-color-scheme: dark) { :root { --bg: #151517; --fg: #f2f2f4; --muted: #a0a0a8; --tile: #2a2a2e; } }
* { box-sizing: border-box; }
body { margin: 0; font: 15px/1.4 system-ui, sans-serif; background: var(--bg); color: var(--fg); }
header { padding: 20px 24px 4px; }
h1 { margin: 0; font-size: 24px; }
h2 { margin: 24px 0 8px; font-size: 16px; font-weight: 600; }
h2 small { color: var(--muted); font-weight: 400; margin-left: 8px; }
main { padding: 0 24px 32px; }
.grid { display: grid; grid-template-columns: repeat(auto-fill, minmax(160px, 1fr)); gap: 6px; }
.tile { display: block; aspect-ratio: 1; background: var(--tile); border-radius: 6px; overflow: hidden; color: inherit; text-decoration: none; }
.tile img, .tile video { width: 100%; height: 100%; object-fit: cover; display: block; }
.tile span { display: flex; height: 100%; align-items: center; justify-content: center; padding: 8px; text-align: center; word-break: break-all; color: var(--muted); font-size: 13px; }
.note { color: var(--muted); margin: 24px 0; }
nav { margin-top: 24px; display: flex; gap: 16px; }
nav a { color: inherit; }
`;

const CSP = "default-src 'none'; img-src 'self'; media-src 'self'; style-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

function esc(s) {
  return String(s).replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' }[c]));
}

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

function page(res, status, lang, title, body) {
  const html = `<!doctype html><html lang="${lang}"><head><meta charset="utf-8">` +
    `<meta name="viewport" content="width=device-width, initial-scale=1"><meta name="referrer" content="no-referrer">` +
    `<title>${esc(title)}</title><link rel="stylesheet" href="/gallery/app.css"></head><body>${body}</body></html>`;
  res.writeHead(status, {
    'Content-Type': 'text/html; charset=utf-8',
    'Content-Length': Buffer.byteLength(html),
    'Cache-Control': 'no-store',
    'Content-Security-Policy': CSP,
    'Referrer-Policy': 'no-referrer',
    'X-Frame-Options': 'DENY',
  });
  res.end(req_isHead(res) ? undefined : html);
}

function req_isHead(res) { return res.req && res.req.method === 'HEAD'; }

function sessionOk(ctx, req) {
  return ctx.binding.library.gallerySessions.valid(readCookie(req, cookieName(ctx.binding.port)), ctx.binding.port) ||
    keys.sameSecret(keys.bearer(req), ctx.binding.keyFn());
}

async function handle(ctx, req, res) {
  if (req.method !== 'GET' && req.method !== 'HEAD') throw new HttpError(405, 'method_not_allowed');
  if (ctx.path === '/gallery/app.css') {
    res.writeHead(200, { 'Content-Type': 'text/css; charset=utf-8', 'Cache-Control': 'max-age=3600' });
    res.end(CSS);
    return;
  }
  const lang = langOf(ctx.url);
  const t = TEXT[lang];
  if (ctx.path === '/gallery') {
    const token = ctx.url.searchParams.get('token');
    const ticket = ctx.url.searchParams.get('ticket');
    if (token !== null || ticket !== null) {
      const valid = ticket !== null
        ? ctx.service.tickets.redeem(ticket, ctx.binding.port)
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
  // /gallery/file/<id>
  if (!sessionOk(ctx, req)) throw new HttpError(401, 'unauthorized');
  if (!ctx.library.ready) throw new HttpError(503, 'library_unavailable');
  const id = Number(ctx.path.slice('/gallery/file/'.length));
  if (!Number.isSafeInteger(id) || id < 1) throw new HttpError(404, 'not_found');
  return sendFile(ctx, req, res, id);
}

/** POST /hub/gallery-ticket (Bearer: this port's library key): a one-time ticket for /gallery?ticket=. */
function issueTicket(ctx, req, res) {
  req.resume();
  if (!keys.sameSecret(keys.bearer(req), ctx.binding.keyFn())) throw new HttpError(401, 'unauthorized');
  const ticket = ctx.service.tickets.issue(ctx.binding.port);
  sendJson(res, 201, { ticket, expires_in: Math.ceil(ctx.service.cfg.ticketMs / 1000) });
}

function gallery(ctx, res, lang, t) {
  const q = ctx.url.searchParams;
  const beforeRaw = q.get('before');
  const before = beforeRaw && /^\d{4}-\d{2}-\d{2}$/.test(beforeRaw) ? beforeRaw : null;
  const afterRaw = q.get('after');
  const after = afterRaw && /^[1-9]\d{0,15}$/.test(afterRaw) ? Number(afterRaw) : null;
  const { days, next } = ctx.library.store.galleryPage({ after, before }, { maxTiles: TILES_PER_PAGE, maxDays: DAYS_PER_PAGE });
  const fmt = new Intl.DateTimeFormat(lang === 'es' ? 'es-ES' : 'en-US', { dateStyle: 'full', timeZone: 'UTC' });
  let body = `<header><h1>${esc(ctx.library.title || t.title)}</h1></header><main>`;
  if (days.length === 0) body += `<p class="note">${esc(t.empty)}</p>`;
  for (const d of days) {
    const date = fmt.format(new Date(`${d.day}T00:00:00Z`));
    const heading = d.continued ? t.continued.replace('{0}', date) : date;
    const n = d.total === 1 ? t.one : t.many.replace('{0}', d.total.toLocaleString(lang));
    body += `<section><h2>${esc(heading)}<small>${esc(n)}</small></h2><div class="grid">`;
    for (const f of d.files) body += tile(f);
    body += '</div></section>';
  }
  const nav = [];
  if (before || after) nav.push(`<a href="/gallery?lang=${lang}">${esc(t.newest)}</a>`);
  if (next) nav.push(`<a href="/gallery?lang=${lang}&amp;after=${next}">${esc(t.older)}</a>`);
  if (nav.length) body += `<nav>${nav.join('')}</nav>`;
  body += '</main>';
  page(res, 200, lang, ctx.library.title || t.title, body);
}

function tile(f) {
  const src = `/gallery/file/${f.id}`;
  const ext = path.extname(f.rel_path).slice(1).toLowerCase();
  const name = esc(f.original_name);
  if (f.media === 'video' && PLAYED_VIDEOS.has(ext)) {
    return `<div class="tile"><video controls preload="metadata" src="${src}" title="${name}"></video></div>`;
  }
  if (SHOWN_IMAGES.has(ext)) {
    return `<a class="tile" href="${src}" target="_blank"><img loading="lazy" decoding="async" src="${src}" alt="${name}"></a>`;
  }
  return `<a class="tile" href="${src}" target="_blank"><span>${name}</span></a>`;
}

function sendFile(ctx, req, res, id) {
  const f = ctx.library.store.file(id);
  if (!f || f.missing_at) throw new HttpError(404, 'not_found');
  const abs = path.join(ctx.library.folder, f.rel_path);
  if (!abs.startsWith(ctx.library.folder + path.sep)) throw new HttpError(404, 'not_found');
  let st;
  try { st = fs.statSync(abs); } catch { throw new HttpError(404, 'not_found'); }
  const type = TYPES[path.extname(abs).slice(1).toLowerCase()] || 'application/octet-stream';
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
    'Cache-Control': 'private, max-age=3600',
    'Content-Disposition': `inline; filename*=UTF-8''${encodeURIComponent(f.original_name)}`,
  };
  if (status === 206) headers['Content-Range'] = `bytes ${start}-${end}/${st.size}`;
  res.writeHead(status, headers);
  if (req.method === 'HEAD' || st.size === 0) { res.end(); return; }
  const s = fs.createReadStream(abs, { start, end, highWaterMark: 1 << 20 });
  s.on('error', () => res.destroy());
  s.pipe(res);
}

module.exports = { handle, issueTicket, cookieName };
