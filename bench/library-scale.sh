#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: Pelorin Hub contributors
# Backup service at library scale: grows one library through the phone API to
# each size (default 10,000 and 100,000 files) and prints the service CPU of a
# Hub pass and of each gallery request, the check of 10,000 hashes with the
# bytes it writes, finishing a run, the first and oldest gallery pages, a page
# of a library with every file on one day, and the longest /health answer
# (asked by a process of its own) with nothing else asked, while passes run,
# and while checks of 10,000 hashes run, with the longest stall of the
# service's event loop in both. Targets at 100,000 files: a Hub pass <= 5 ms of CPU (at
# most 1.5x its 10,000-file figure), /health <= 10 ms, the check <= 100 ms and
# <= 4 MiB written, finishing a run <= 5 ms, any gallery page <= 1 MB and
# <= 50 ms of CPU.
#
#   bench/library-scale.sh
#
# Settings (environment): BENCH_SIZES (10000,100000), BENCH_ONE_DAY_FILES (the
# largest size), BENCH_DIR (work folder, default a new one under $TMPDIR),
# BENCH_PARALLEL (8 uploads at a time), BENCH_REPEATS (20), BENCH_WARM_PASSES (200 Hub
# passes before the figures, so that a service just started is measured warm),
# BENCH_SERVER_DIR (the service to measure, default ../Server), BENCH_FILL (api:
# grown through the phone API; direct: rows written straight into the database
# with the service stopped, for sizes the API would take an hour to reach).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
server="${BENCH_SERVER_DIR:-$here/../Server}"
if [ ! -d "$server/node_modules/better-sqlite3" ]; then
  (cd "$server" && npm ci --no-audit --no-fund)
fi
exec node "$here/library-scale.js" "$@"
