#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: Pelorin Hub contributors
# `pelorin-hub status` as a whole process: the time from exec to exit, with a
# Hub running (the command goes through it; the usual case on a home server)
# and with none (the command starts the backup service, reads and stops it).
# A home with one profile, set up by the command line itself. Medians.
#   bench/cli-status.sh [path/to/pelorin-hub] [runs]
set -euo pipefail
hub=${1:-build/src/pelorin-hub}
runs=${2:-15}
work=$(mktemp -d)
hub_pid=
trap '[ -n "$hub_pid" ] && kill -TERM "$hub_pid" 2>/dev/null; rm -rf "$work"' EXIT

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_RUNTIME_DIR="$work/home/run"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/TessalyHub"; chmod 700 "$XDG_RUNTIME_DIR"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("", 0)); print(s.getsockname()[1])')
(umask 077; echo "{\"port\": $port}" > "$XDG_CONFIG_HOME/TessalyHub/config.json")
"$hub" setup Ana "$HOME/Ana" >/dev/null

time_status() {
    local times=() start end
    for _ in $(seq "$runs"); do
        start=$(date +%s%N)
        "$hub" status >/dev/null
        end=$(date +%s%N)
        times+=($(( (end - start) / 1000000 )))
    done
    echo "$(printf '%s\n' "${times[@]}" | median) ms (all: ${times[*]})"
}

echo "runs: $runs"
echo "status without a Hub, median: $(time_status)"
"$hub" --login 2>"$work/hub.log" &
hub_pid=$!
until grep -q 'started server' "$work/hub.log"; do
    kill -0 "$hub_pid" 2>/dev/null || { echo "the Hub ended early:"; cat "$work/hub.log"; exit 1; }
    sleep 0.05
done
sleep 3
echo "status through a running Hub, median: $(time_status)"
