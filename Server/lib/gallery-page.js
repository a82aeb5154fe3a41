// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// What every page of the web gallery shares: its texts in English and Spanish,
// its style sheet, escaping, and the page frame with its strict headers.

const crypto = require('node:crypto');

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
    all: 'All photos',
    previous: 'Newer',
    next: 'Older',
    original: 'Download original',
    video: 'Video',
    noPlay: "This video can't play in the browser. Download it to play it.",
    preparing: 'Preview not ready yet',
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
    all: 'Todas las fotos',
    previous: 'Más reciente',
    next: 'Más antigua',
    original: 'Descargar original',
    video: 'Vídeo',
    noPlay: 'Este vídeo no se puede reproducir en el navegador. Descárgalo para verlo.',
    preparing: 'La vista previa aún no está lista',
  },
};

const CSS = `
:root { color-scheme: light dark; --bg: #f6f5f2; --fg: #1d1d1f; --muted: #6b6b70; --tile: #e4e2dc; }
@media (prefers-color-scheme: dark) { :root { --bg: #151517; --fg: #f2f2f4; --muted: #a0a0a8; --tile: #2a2a2e; } }
* { box-sizing: border-box; }
body { margin: 0; font: 15px/1.4 system-ui, sans-serif; background: var(--bg); color: var(--fg); }
header { padding: 20px 24px 4px; }
h1 { margin: 0; font-size: 24px; }
h2 { margin: 24px 0 8px; font-size: 16px; font-weight: 600; display: flex; flex-wrap: wrap; align-items: baseline; column-gap: 8px; }
h2 small { color: var(--muted); font-weight: 400; white-space: nowrap; }
main { padding: 0 24px 32px; }
.grid { display: grid; grid-template-columns: repeat(auto-fill, minmax(160px, 1fr)); gap: 6px; }
.tile { position: relative; display: block; aspect-ratio: 1; background: var(--tile); border-radius: 6px; overflow: hidden; color: inherit; text-decoration: none; }
.tile img { width: 100%; height: 100%; object-fit: cover; display: block; }
.tile .name { display: flex; height: 100%; align-items: center; justify-content: center; padding: 8px; text-align: center; word-break: break-all; color: var(--muted); font-size: 13px; }
.tile .mark { position: absolute; left: 6px; bottom: 6px; padding: 1px 7px; border-radius: 10px; background: rgba(0,0,0,.6); color: #fff; font-size: 12px; }
.note { color: var(--muted); margin: 24px 0; }
nav { margin-top: 24px; display: flex; gap: 16px; }
nav a { color: inherit; }
@media (max-width: 480px) { header { padding: 16px 12px 4px; } main { padding: 0 12px 24px; } .grid { grid-template-columns: repeat(3, 1fr); gap: 3px; } .tile { border-radius: 3px; } }
body.viewer { background: #111; color: #eee; display: flex; flex-direction: column; height: 100vh; height: 100dvh; }
.bar { display: flex; align-items: center; gap: 16px; padding: 10px 16px; }
.bar a { color: inherit; white-space: nowrap; }
.bar .what { flex: 1; min-width: 0; }
.bar .what strong, .bar .what small { display: block; overflow: hidden; text-overflow: ellipsis; white-space: nowrap; }
.bar .what small { color: #aaa; }
.stage { flex: 1; min-height: 0; display: flex; align-items: center; justify-content: center; padding: 0 8px; }
.stage img, .stage video { max-width: 100%; max-height: 100%; width: auto; height: auto; object-fit: contain; }
.stage .poster { position: relative; max-width: 100%; max-height: 100%; display: flex; flex-direction: column; align-items: center; gap: 12px; }
.stage .poster img { max-height: calc(100dvh - 200px); }
.stage .poster p { margin: 0; text-align: center; }
.stage .poster a { color: inherit; }
.steps { display: flex; justify-content: space-between; margin: 0; padding: 10px 16px 14px; }
.steps a { color: inherit; padding: 6px 10px; border: 1px solid #555; border-radius: 16px; text-decoration: none; }
.steps .off { visibility: hidden; }
@media (max-width: 480px) { .bar { flex-wrap: wrap; row-gap: 4px; } .bar .what { order: 3; flex-basis: 100%; } .bar a:last-child { margin-left: auto; } }
`;

// The style sheet travels inside each page (a separate request would hold the
// first paint back by a round trip) and is allowed by its hash alone; scripts
// come only from this service (the viewer's keys and swipes), none inline.
const CSS_HASH = crypto.createHash('sha256').update(CSS).digest('base64');
const CSP = `default-src 'none'; img-src 'self'; media-src 'self'; style-src 'sha256-${CSS_HASH}'; script-src 'self'; ` +
  "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

function esc(s) {
  return String(s).replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' }[c]));
}

/** A day ("2024-05-01") as a heading: the full date in the page's language, its first letter capitalised. */
function dayHeading(day, lang) {
  const fmt = new Intl.DateTimeFormat(lang === 'es' ? 'es-ES' : 'en-US', { dateStyle: 'full', timeZone: 'UTC' });
  const text = fmt.format(new Date(`${day}T00:00:00Z`));
  return text.charAt(0).toLocaleUpperCase(lang) + text.slice(1);
}

/** "1:05" for 65 000 ms; "" when unknown. */
function duration(ms) {
  if (!(ms > 0)) return '';
  const s = Math.max(1, Math.round(ms / 1000));
  const h = Math.floor(s / 3600);
  const mm = String(Math.floor((s % 3600) / 60));
  const ss = String(s % 60).padStart(2, '0');
  return h ? `${h}:${mm.padStart(2, '0')}:${ss}` : `${mm}:${ss}`;
}

function page(res, status, lang, title, body, { bodyClass = '', script = false } = {}) {
  const html = `<!doctype html><html lang="${lang}"><head><meta charset="utf-8">` +
    `<meta name="viewport" content="width=device-width, initial-scale=1"><meta name="referrer" content="no-referrer">` +
    `<title>${esc(title)}</title><style>${CSS}</style>` +
    `${script ? '<script defer src="/gallery/viewer.js"></script>' : ''}</head>` +
    `<body${bodyClass ? ` class="${bodyClass}"` : ''}>${body}</body></html>`;
  res.writeHead(status, {
    'Content-Type': 'text/html; charset=utf-8',
    'Content-Length': Buffer.byteLength(html),
    'Cache-Control': 'no-store',
    'Content-Security-Policy': CSP,
    'Referrer-Policy': 'no-referrer',
    'X-Frame-Options': 'DENY',
  });
  res.end(res.req && res.req.method === 'HEAD' ? undefined : html);
}

module.exports = { TEXT, CSP, esc, dayHeading, duration, page };
