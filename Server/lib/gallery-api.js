// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// The Hub's gallery requests: every one checked against the key
// of the library this port serves ("Authorization: Bearer <key>", compared in
// constant time); 401 otherwise, 503 while the library's folder is unavailable.

const { HttpError, sendJson, sendJsonBytes, readJson } = require('./http-util');
const keys = require('./keys');

function authorize(ctx, req) {
  if (!keys.sameSecret(keys.bearer(req), ctx.binding.keyFn())) throw new HttpError(401, 'unauthorized');
  if (!ctx.library.ready) throw new HttpError(503, 'library_unavailable');
  return ctx.library.store;
}

async function handle(ctx, req, res) {
  const p = ctx.path;
  const m = req.method;
  const store = authorize(ctx, req);

  const answers = ctx.library.hubAnswers;

  if (m === 'GET' && p === '/gallery/devices') return sendJsonBytes(res, 200, answers.devices());
  if (m === 'GET' && p === '/gallery/devices/stats') return sendJsonBytes(res, 200, answers.stats());
  if (m === 'GET' && p === '/gallery/devices/pairing') return sendJson(res, 200, store.pairingDevices());
  if (m === 'GET' && p === '/gallery/activity') {
    const raw = Number(ctx.url.searchParams.get('days') || 30);
    const days = Number.isFinite(raw) ? Math.min(366, Math.max(1, Math.trunc(raw))) : 30;
    return sendJsonBytes(res, 200, answers.activity(days));
  }
  if (m === 'GET' && p === '/gallery/damaged') return sendJson(res, 200, store.damagedCounts());
  if (m === 'GET' && p === '/gallery/preview-status') return sendJsonBytes(res, 200, answers.previewStatus(ctx.library.previews));

  const dm = /^\/gallery\/devices\/([^/]+)$/.exec(p);
  if (dm && (m === 'PATCH' || m === 'DELETE')) {
    let id;
    try { id = decodeURIComponent(dm[1]); } catch { throw new HttpError(400, 'bad_id'); }
    if (m === 'DELETE') {
      if (!store.remove(id)) throw new HttpError(404, 'not_found');
      return sendJson(res, 200, { ok: true });
    }
    const body = await readJson(req);
    if (body.name !== undefined && body.name !== null && typeof body.name !== 'string') throw new HttpError(400, 'bad_name');
    const name = typeof body.name === 'string' ? body.name.replace(/[\u0000-\u001f\u007f]/g, ' ') : '';
    if (name.trim().length > 60) throw new HttpError(400, 'name_too_long');
    if (!store.rename(id, name)) throw new HttpError(404, 'not_found');
    const device = store.devices().find((d) => d.id === id);
    return sendJson(res, 200, device || { ok: true });
  }
  throw new HttpError(404, 'not_found');
}

module.exports = { handle, authorize };
