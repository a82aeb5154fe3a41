// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// The service's settings: the ten environment variables the Hub sets, the
// Hub's libraries file, and a few tuning variables (PELORIN_*) that tests and benchmarks use.

const fs = require('node:fs');
const path = require('node:path');

function intEnv(env, name, fallback, min = 0) {
  const v = env[name];
  if (v === undefined || v === '') return fallback;
  const n = Number(v);
  return Number.isFinite(n) && n >= min ? Math.trunc(n) : fallback;
}

/** Reads the environment. Throws with a readable message when the service cannot run at all. */
function fromEnv(env = process.env) {
  const port = Number(env.PORT || 3000);
  if (!Number.isInteger(port) || port < 1 || port > 65535) throw new Error(`PORT is not a port number: ${env.PORT}`);
  const uploadDir = env.UPLOAD_DIR ? path.resolve(env.UPLOAD_DIR) : null;
  if (!uploadDir) throw new Error('UPLOAD_DIR is not set');
  return {
    port,
    host: env.HOST || '0.0.0.0',
    uploadDir,
    dbPath: env.DB_PATH ? path.resolve(env.DB_PATH) : path.join(uploadDir, '.pelorin', 'app.db'),
    logDir: env.LOG_DIR ? path.resolve(env.LOG_DIR) : null,
    partsDir: env.PARTS_DIR ? path.resolve(env.PARTS_DIR) : null,
    stagingDir: env.UPLOADS_TMP_DIR ? path.resolve(env.UPLOADS_TMP_DIR) : null,
    apiToken: env.API_TOKEN || '',
    silenceBanner: env.SILENCE_TOKEN_BANNER === '1',
    librariesFile: env.LIBRARIES_FILE ? path.resolve(env.LIBRARIES_FILE) : null,
    maxUploadBytes: intEnv(env, 'PELORIN_MAX_UPLOAD_BYTES', 8 * 1024 ** 3, 1),
    diskReserveBytes: intEnv(env, 'PELORIN_DISK_RESERVE_BYTES', 256 * 1024 ** 2),
    runIdleMs: intEnv(env, 'PELORIN_RUN_IDLE_MS', 15 * 60_000, 1000),
    ticketMs: intEnv(env, 'PELORIN_TICKET_MS', 60_000, 1),
    connections: {
      // A connection that pipelines requests without reading costs up to ~5 MB while its last read is taken apart:
      // the budgets bound that too.
      loopback: 64, // the Hub and the browser it opens: a budget the network cannot touch
      network: 256, // all other hosts together
      perHost: 16, // one host of the network
      inFlight: 32, // requests on one connection whose answers its peer has not taken yet
      firstRequestMs: intEnv(env, 'PELORIN_FIRST_REQUEST_MS', 10_000, 50), // a network connection's wait for its first request
      idleMs: 120_000, // no byte for this long in the middle of a request
    },
    // A body slower than this over any window is cut: 8 KiB/s is a thirtieth of a weak 2 Mbit/s Wi-Fi.
    body: {
      minBytesPerSec: intEnv(env, 'PELORIN_BODY_MIN_BYTES_PER_SEC', 8192, 1),
      windowMs: intEnv(env, 'PELORIN_BODY_WINDOW_MS', 30_000, 50),
    },
    timing: {
      watchMs: intEnv(env, 'PELORIN_WATCH_MS', 5000, 50),
      storageMs: intEnv(env, 'PELORIN_STORAGE_MS', 30_000, 50),
      verifyStartMs: intEnv(env, 'PELORIN_VERIFY_START_MS', 60_000, 0),
      verifyIntervalMs: intEnv(env, 'PELORIN_VERIFY_INTERVAL_MS', 2000, 10),
      verifyAgeMs: intEnv(env, 'PELORIN_VERIFY_AGE_MS', 30 * 86400_000, 0),
      verifyBytesPerSec: intEnv(env, 'PELORIN_VERIFY_BYTES_PER_SEC', 16 * 1024 ** 2, 1024),
      previewStartMs: intEnv(env, 'PELORIN_PREVIEW_START_MS', 10_000, 0),
      previewIdleMs: intEnv(env, 'PELORIN_PREVIEW_IDLE_MS', 5000, 10),
    },
  };
}

/**
 * Reads the libraries file. Returns { libraries: [{id, name, folder, port}], problems: [text] }.
 * A missing file is no problem (no listed libraries); a malformed file or entry is reported
 * and skipped, never thrown.
 */
function readLibrariesFile(file) {
  const problems = [];
  const libraries = [];
  if (!file) return { libraries, problems };
  let text;
  try {
    text = fs.readFileSync(file, 'utf8');
  } catch (e) {
    if (e.code !== 'ENOENT') problems.push(`cannot read the libraries file (${e.code || e.message})`);
    return { libraries, problems };
  }
  let obj;
  try {
    obj = JSON.parse(text);
  } catch (e) {
    problems.push(`the libraries file is not JSON (${e.message})`);
    return { libraries, problems };
  }
  const people = obj && typeof obj === 'object' && !Array.isArray(obj) ? obj.people : undefined;
  if (!Array.isArray(people)) {
    problems.push('the libraries file has no "people" list');
    return { libraries, problems };
  }
  people.forEach((p, i) => {
    const ok = p && typeof p === 'object' && typeof p.folder === 'string' && path.isAbsolute(p.folder) &&
      Number.isInteger(p.port) && p.port >= 1 && p.port <= 65535;
    if (!ok) {
      problems.push(`entry ${i} of the libraries file is not usable (needs an absolute "folder" and a "port")`);
      return;
    }
    libraries.push({
      id: typeof p.id === 'string' ? p.id : `entry${i}`,
      name: typeof p.name === 'string' ? p.name : '',
      folder: path.resolve(p.folder),
      port: p.port,
    });
  });
  return { libraries, problems };
}

module.exports = { fromEnv, readLibrariesFile };
