#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: Pelorin Hub contributors
# Backup service at library scale: grows one library through the phone API,
# several phones at once, to each size in turn (default 10,000 and 100,000
# files: one growth, each size's figures printed as it is reached) and prints,
# at each: uploads per second on the way there, start-up (to the library open),
# memory at rest, the database's size, the service CPU of a Hub pass and of
# each gallery request, the check of 10,000 hashes with the bytes it writes,
# finishing a run, the first and oldest gallery pages, and /health's answer
# times (p50, p99, longest; asked by a process of its own) with nothing else
# asked, while Hub passes run back to back, while checks of 10,000 hashes do,
# and while both do, with the longest stall of the service's event loop and
# longest stretch of its own work in each; last, a page of a library with
# every file on one day. Targets at 100,000 files: a Hub pass <= 5 ms of CPU
# (at most 1.5x its 10,000-file figure), /health's p99 under load within 1.5x
# of its quiet p99 (or 10 ms), the check <= 100 ms and <= 4 MiB written,
# finishing a run <= 5 ms, any gallery page <= 1 MB and <= 50 ms of CPU.
#
#   bench/library-scale.sh
#   BENCH_DIR=/var/tmp/scale BENCH_SIZES=10000,100000,1000000 bench/library-scale.sh
#
# A kept BENCH_DIR is grown on from where it stopped (its state.json holds the
# library's key and the phones'), and a size it already holds is measured
# again without growing: give another BENCH_SERVER_DIR to measure another
# version of the service on the same library.
#
# Settings (environment): BENCH_SIZES (10000,100000), BENCH_ONE_DAY_FILES (the
# largest size), BENCH_DIR (work folder, default a new one under $TMPDIR, removed
# at the end), BENCH_PHONES (4 phones backing up at once), BENCH_PARALLEL (4
# uploads at a time from each), BENCH_REPEATS (20), BENCH_WARM_PASSES (200 Hub
# passes before the figures, so that a service just started is measured warm),
# BENCH_HEALTH_MS (10000, each stretch of /health asking), BENCH_SERVER_DIR (the
# service to measure, default ../Server), BENCH_SERVICE_NODE_ARGS (extra Node
# options for the service, e.g. "--cpu-prof --cpu-prof-dir=/tmp/prof"),
# BENCH_FILL (api: grown through the phone API; direct: rows written straight
# into the database with the service stopped, one phone's).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
server="${BENCH_SERVER_DIR:-$here/../Server}"
if [ ! -d "$server/node_modules/better-sqlite3" ]; then
  (cd "$server" && npm ci --no-audit --no-fund)
fi
exec node "$here/library-scale.js" "$@"
