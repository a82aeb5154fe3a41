#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: Pelorin Hub contributors
# Start-up of the Hub to idle, as a whole process: the time from exec until it
# logs the window it opens, and its memory once idle. Several runs; medians.
#   bench/startup.sh [path/to/pelorin-hub] [runs]
set -euo pipefail
hub=${1:-build/src/pelorin-hub}
runs=${2:-9}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

times=() pss=() rss=()
for run in $(seq "$runs"); do
    home="$work/home$run"; mkdir -p "$home/run"; chmod 700 "$home/run"
    # Odd runs start in an empty home (first run), even runs in the one before.
    [ $((run % 2)) -eq 0 ] && [ -d "$work/home$((run - 1))/config" ] && cp -r "$work/home$((run - 1))/config" "$home/"
    log="$work/log$run"
    start=$(date +%s%N)
    HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen \
        "$hub" 2>"$log" &
    pid=$!
    until grep -q '\[Hub\] launch shows:' "$log"; do
        kill -0 "$pid" 2>/dev/null || { echo "the Hub ended early:"; cat "$log"; exit 1; }
        sleep 0.002
    done
    end=$(date +%s%N)
    times+=($(( (end - start) / 1000000 )))
    sleep 2
    pss+=($(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup"))
    rss+=($(awk '/^Rss:/ {print $2}' "/proc/$pid/smaps_rollup"))
    kill -TERM "$pid"; wait "$pid" || true
done

echo "runs: $runs"
echo "start-up to idle, median: $(printf '%s\n' "${times[@]}" | median) ms (all: ${times[*]})"
echo "idle PSS, median: $(( $(printf '%s\n' "${pss[@]}" | median | cut -d. -f1) / 1024 )) MiB"
echo "idle RSS, median: $(( $(printf '%s\n' "${rss[@]}" | median | cut -d. -f1) / 1024 )) MiB"
