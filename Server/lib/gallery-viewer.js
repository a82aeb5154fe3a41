// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// The web gallery's viewer: one photo or video at a time, with its date and
// name, the newer and older files of the gallery one key, click or swipe away,
// and the original one click away. Photos show their viewing-size preview,
// videos play (the original, or the H.264 copy of one the browser cannot play).

const { esc, dayHeading, page } = require('./gallery-page');

// The viewer's keys (arrows, Escape) and swipes, served as /gallery/viewer.js.
const SCRIPT = `'use strict';
(() => {
  const go = (id) => { const a = document.getElementById(id); if (a && a.href) location.replace(a.href); };
  document.addEventListener('keydown', (e) => {
    if (e.altKey || e.ctrlKey || e.metaKey || e.target.tagName === 'VIDEO') return;
    if (e.key === 'ArrowLeft') go('newer');
    else if (e.key === 'ArrowRight') go('older');
    else if (e.key === 'Escape') go('all');
  });
  let x0 = null;
  document.addEventListener('touchstart', (e) => { x0 = e.touches.length === 1 ? e.touches[0].clientX : null; }, { passive: true });
  document.addEventListener('touchend', (e) => {
    if (x0 === null) return;
    const dx = e.changedTouches[0].clientX - x0;
    x0 = null;
    if (Math.abs(dx) > 60) go(dx > 0 ? 'newer' : 'older');
  }, { passive: true });
})();
`;

function nextDay(day) {
  const d = new Date(`${day}T00:00:00Z`);
  d.setUTCDate(d.getUTCDate() + 1);
  return d.toISOString().slice(0, 10);
}

/** The viewer page of file `f` (a files row), with its preview record `p` (or null) and neighbours. */
function render(res, { lang, t, f, p, neighbours, shownImage, playedVideo }) {
  const q = `lang=${lang}`;
  const name = esc(f.original_name);
  const original = `/gallery/file/${f.id}`;
  const made = p && p.state === 'done';
  let stage;
  if (f.media === 'video') {
    const poster = made ? ` poster="/gallery/preview/${f.id}/view"` : '';
    const src = made && p.playable === 'copy' ? `/gallery/preview/${f.id}/video`
      : (made && p.playable === 'original') || (!made && playedVideo) ? original : null;
    stage = src
      ? `<video controls autoplay playsinline preload="metadata"${poster} src="${src}"></video>`
      : `<div class="poster">${made ? `<img src="/gallery/preview/${f.id}/view" alt="${name}">` : ''}` +
        `<p>${esc(t.noPlay)}</p><p><a href="${original}" download="${name}">${esc(t.original)}</a></p></div>`;
  } else if (made) {
    const size = p.width && p.height ? ` width="${p.width}" height="${p.height}"` : '';
    stage = `<img src="/gallery/preview/${f.id}/view"${size} alt="${name}">`;
  } else if (shownImage) {
    stage = `<img src="${original}" alt="${name}">`;
  } else {
    stage = `<div class="poster"><p>${esc(t.preparing)}</p><p><a href="${original}" download="${name}">${esc(t.original)}</a></p></div>`;
  }
  const step = (id, rel, text) => (id
    ? `<a id="${rel === 'prev' ? 'newer' : 'older'}" rel="${rel}" href="/gallery/view/${id}?${q}">${esc(text)}</a>`
    : `<span class="off">${esc(text)}</span>`);
  const body = `<header class="bar"><a id="all" href="/gallery?${q}&amp;before=${nextDay(f.day)}#f${f.id}">← ${esc(t.all)}</a>` +
    `<div class="what"><strong>${esc(dayHeading(f.day, lang))}</strong><small>${name}</small></div>` +
    `<a href="${original}" download="${name}">${esc(t.original)}</a></header>` +
    `<main class="stage">${stage}</main>` +
    `<nav class="steps">${step(neighbours.newer, 'prev', `‹ ${t.previous}`)}${step(neighbours.older, 'next', `${t.next} ›`)}</nav>`;
  page(res, 200, lang, `${f.original_name} · ${dayHeading(f.day, lang)}`, body, { bodyClass: 'viewer', script: true });
}

module.exports = { render, SCRIPT, nextDay };
