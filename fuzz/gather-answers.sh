#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: Pelorin Hub contributors
# Refreshes the fuzz corpora's real answers: runs the backup service on
# loopback with one library, lets the phone simulator pair three phones and
# back them up (a finished run, a skipped report, an open run, videos, a
# moved phone), then keeps what the service and the inspection script answer.
#   fuzz/gather-answers.sh            writes into fuzz/corpus/<target>/
# Keys never land in the corpus: the service's answers carry none, and the
# files that would (config.json, the key file) are written by hand in the
# corpus with made-up keys.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
server="$here/../Server"
corpus="$here/corpus"
work=$(mktemp -d)
service=""
cleanup() {
    [ -n "$service" ] && kill "$service" 2>/dev/null && wait "$service" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
new_key() { od -An -tx1 -N32 /dev/urandom | tr -d ' \n'; }

main_port=$(free_port)
port=$(free_port)
key=$(new_key)
mkdir -p "$work/main" "$work/ana/.pelorin"
(umask 077
 printf '{"apiToken": "%s", "signedUrlSecret": "%s"}\n' "$key" "$(new_key)" >"$work/ana/.pelorin/server-secrets.json"
 printf '{"people": [{"id": "p00000001", "name": "Ana", "folder": "%s", "port": %s}]}\n' \
     "$work/ana" "$port" >"$work/libraries.json")

(cd "$server" && PORT=$main_port HOST=127.0.0.1 UPLOAD_DIR="$work/main" DB_PATH="$work/main/.pelorin/app.db" \
    LOG_DIR="$work/main/.pelorin/.logs" API_TOKEN="$(new_key)" SILENCE_TOKEN_BANNER=1 \
    LIBRARIES_FILE="$work/libraries.json" exec node server.js >"$work/service.log" 2>&1) &
service=$!
for _ in $(seq 100); do curl -sf -o /dev/null "http://127.0.0.1:$port/health" && break; sleep 0.1; done

payload="tessaly://pair?v=2&u=http%3A%2F%2F127.0.0.1%3A$port&t=$key"
phone() { (cd "$server" && node tools/phone-sim.js --payload "$payload" "$@" >/dev/null); }
phone --name "Ana's phone" --state "$work/phone1.json" --count 4 --videos 1 --days 3
phone --name "Ana's phone" --state "$work/phone1.json" --report --outcome skipped --detail not_on_wifi
phone --name "Pixel 8" --state "$work/phone2.json" --count 2 --still-pending 5 --daily-limit 50 --failed 1
phone --name "Old phone" --state "$work/phone3.json" --count 1
phone --name "Old phone" --state "$work/phone3.json" --moved
phone --name "Ana's phone" --state "$work/phone1.json" --count 1 --no-finish

get() {
    local path=$1 target=$2 name=$3
    mkdir -p "$corpus/$target"
    curl -sf -H "Authorization: Bearer $key" "http://127.0.0.1:$port$path" >"$corpus/$target/$name"
}
get /gallery/devices hubparse_phones devices.json
get "/gallery/activity?days=30" hubparse_activity activity.json
get /gallery/damaged hubparse_damaged damaged.json
get /gallery/preview-status hubparse_preview preview-status.json
get /gallery/devices/stats hubparse_stats stats.json
get /gallery/devices/pairing hubparse_pairing pairing.json
mkdir -p "$corpus/health"
curl -sf "http://127.0.0.1:$port/health" >"$corpus/health/health.json"
mkdir -p "$corpus/hubbusy"
curl -sf "http://127.0.0.1:$port/hub/busy" >"$corpus/hubbusy/quiet.json"

mkdir -p "$corpus/libraryinfo"
(cd "$server" && node tools/library-info.js "$work/ana" --count) >"$corpus/libraryinfo/counted.json"
(cd "$server" && node tools/library-info.js "$work/ana") >"$corpus/libraryinfo/quick.json"
(cd "$server" && node tools/library-info.js "$work/nothing-here") >"$corpus/libraryinfo/unreadable.json"

if grep -rl "$key" "$corpus" >/dev/null; then
    echo "a key reached the corpus; not keeping it" >&2
    exit 1
fi
echo "answers kept in $corpus"
