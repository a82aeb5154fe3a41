#!/usr/bin/env bash
# Backup service benchmark: upload throughput of one 200 MB file over loopback
# against a plain `cp` of the same file on the same disk, and the latency of
# GET /health (median, 99th percentile). Targets: upload >= 80 % of cp, health
# p99 < 5 ms.
#
#   bench/service-bench.sh
#
# Settings (environment): BENCH_DIR (work folder, default a new one under $TMPDIR;
# put it on the disk to measure), BENCH_SIZE_MB (200), BENCH_REPEATS (3),
# BENCH_HEALTH_REQUESTS (2000), BENCH_SERVICE_NODE_ARGS (extra Node options for
# the service, e.g. "--cpu-prof --cpu-prof-dir=/tmp/prof").
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
server="$here/../Server"
if [ ! -d "$server/node_modules/better-sqlite3" ]; then
  (cd "$server" && npm ci --no-audit --no-fund)
fi
exec node "$here/service-bench.js" "$@"
