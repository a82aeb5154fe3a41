#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: Pelorin Hub contributors
# The main window's cost, whole process: from the tray menu's "Open Pelorin
# Hub" to the window's first paint in a fresh process, and the process's PSS
# idle, after the first window closed and after 20 more open/close cycles.
# Several runs; medians. Runs on the platform of QT_QPA_PLATFORM (offscreen
# when unset; under Xvfb: DISPLAY=:99 QT_QPA_PLATFORM=xcb).
#   bench/window-open.sh [path/to/bench_window_open] [runs]
set -euo pipefail
program=${1:-build/bench/bench_window_open}
runs=${2:-9}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

open=() idle=() first=() cycles=()
for run in $(seq "$runs"); do
    mkdir -p "$work/run$run/run"; chmod 700 "$work/run$run/run"
    line=$(HOME="$work/run$run" XDG_CONFIG_HOME="$work/run$run/config" XDG_RUNTIME_DIR="$work/run$run/run" \
        "$program" 2>/dev/null | grep '^open_ms')
    read -r _ o _ i _ f _ c <<<"$line"
    open+=("$o") idle+=("$i") first+=("$f") cycles+=("$c")
done

echo "platform: $QT_QPA_PLATFORM, runs: $runs"
echo "tray Open to first paint, median: $(printf '%s\n' "${open[@]}" | median) ms (all: ${open[*]})"
echo "PSS idle, median: $(printf '%s\n' "${idle[@]}" | median) KiB"
echo "PSS after the first window closed, median: $(printf '%s\n' "${first[@]}" | median) KiB"
echo "PSS after 20 more open/close cycles, median: $(printf '%s\n' "${cycles[@]}" | median) KiB"
for run in $(seq 0 $((runs - 1))); do
    echo "  run $((run + 1)): growth over the 20 cycles $(( cycles[run] - first[run] )) KiB, over idle $(( cycles[run] - idle[run] )) KiB"
done
