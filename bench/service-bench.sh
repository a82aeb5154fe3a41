#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: Pelorin Hub contributors
# Backup service benchmark: upload throughput of one 200 MB file over loopback
# against Node's own bare loopback receive of the same bytes, interleaved (each
# upload right after a bare receive, so a shared machine's load hits both
# alike), and against a plain `cp`; the latency of GET /health (median, 99th
# percentile). Targets: upload >= 75 % of the bare receive with the fsync before
# the answer kept, health p99 < 5 ms.
#
#   bench/service-bench.sh
#   BENCH_MODE=previews bench/service-bench.sh   # needs ffmpeg and vipsthumbnail
#
# The previews mode times the same uploads into a library with BENCH_PHOTOS (40)
# 12-megapixel JPEGs waiting for previews, a preview job under way when the
# upload begins, against a library with none waiting; target: within 10 %.
#
# Settings (environment): BENCH_DIR (work folder, default a new one under $TMPDIR;
# put it on the disk to measure), BENCH_SIZE_MB (200), BENCH_REPEATS (5),
# BENCH_HEALTH_REQUESTS (2000), BENCH_SERVICE_NODE_ARGS (extra Node options for
# the service, e.g. "--cpu-prof --cpu-prof-dir=/tmp/prof"), BENCH_SERVER_DIR (the
# service to time, default ../Server: another tree's, e.g. from `git worktree add`,
# to compare two versions run after run).
#
# The upload's CPU is reported for the whole service and for its main thread,
# which receives every byte (the body is hashed on another thread and written
# by the thread pool).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
server="${BENCH_SERVER_DIR:-$here/../Server}"
if [ ! -d "$server/node_modules/better-sqlite3" ]; then
  (cd "$server" && npm ci --no-audit --no-fund)
fi
exec node "$here/service-bench.js" "$@"
