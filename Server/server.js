// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// Pelorin backup service. Started by Pelorin Hub as `node server.js` in this
// folder, configured by its environment (see README.md).

const path = require('node:path');
const fs = require('node:fs');
const { fromEnv } = require('./lib/config');
const { Service } = require('./lib/service');
const { logger } = require('./lib/log');
// The Hub's version: CMakeLists.txt sets it, package.json follows (the Hub's
// install-tree test checks that they agree).
const { version } = require('./package.json');

const log = logger.for('Server');

function main() {
  let cfg;
  try {
    cfg = fromEnv(process.env);
  } catch (e) {
    log.error(`cannot start: ${e.message}`);
    process.exit(2);
  }
  // LOG_DIR usually lies inside the main library folder: never create it while that folder is missing.
  logger.setDirectory(cfg.logDir, () => {
    const inside = cfg.logDir && (cfg.logDir + path.sep).startsWith(cfg.uploadDir + path.sep);
    return !inside || fs.existsSync(cfg.uploadDir);
  });
  log.info(`Pelorin backup service ${version} on Node ${process.versions.node}`);

  const service = new Service(cfg);
  let stopping = false;
  const stop = (signal) => {
    if (stopping) return;
    stopping = true;
    log.info(`${signal} received`);
    const hard = setTimeout(() => process.exit(0), 2500);
    hard.unref();
    service.stop().catch((e) => log.error(`stop: ${e.message}`)).finally(() => {
      logger.closeFile();
      process.exit(0);
    });
  };
  process.on('SIGTERM', () => stop('SIGTERM'));
  process.on('SIGINT', () => stop('SIGINT'));
  process.on('SIGHUP', () => {
    log.info('SIGHUP received: reading the libraries file again');
    service.reload().catch((e) => log.error(`reload: ${e.stack || e.message}`));
  });
  process.on('unhandledRejection', (e) => log.error(`unhandled rejection: ${e && e.stack || e}`));
  process.on('uncaughtException', (e) => {
    log.error(`uncaught exception: ${e && e.stack || e}`);
    process.exit(1);
  });

  service.start().catch((e) => {
    log.error(`cannot listen on port ${cfg.port}: ${e.code || e.message}`);
    process.exit(1);
  });
}

main();
