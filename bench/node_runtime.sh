#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: Pelorin Hub contributors
# Start-up time and memory of a Node runtime loading the service's SQLite
# module, for choosing between the distribution's Node and a bundled one:
#   node_runtime.sh NODE NODE_MODULES-FOLDER [RUNS]
# prints the median wall time of RUNS starts that open an in-memory database
# and run one query, and the resident memory at that point.
set -eu
node=$1; modules=$2; runs=${3:-10}
script="const t0 = process.hrtime.bigint();
const Database = require('$modules/better-sqlite3');
new Database(':memory:').prepare('select 1').get();
console.log(process.memoryUsage().rss);"
times=
for _ in $(seq 1 "$runs"); do
    start=$(date +%s%N)
    rss=$("$node" -e "$script")
    times="$times $(( ($(date +%s%N) - start) / 1000000 ))"
done
median=$(printf '%s\n' $times | sort -n | sed -n "$(( (runs + 1) / 2 ))p")
echo "$("$node" --version): start-up median ${median} ms over $runs runs, RSS $((rss / 1024)) KiB"
