#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: Pelorin Hub contributors
# What an idle Hub costs, beside the least a Qt 6 tray program can cost.
#   bench/idle.sh [build folder] [seconds] [runs]       (defaults: build, 120, 3)
#   HUB_WINDOW=1 bench/idle.sh ...   the same with the Hub's main window open
# The Hub (<build>/src/pelorin-hub --login, so no window opens) runs in a
# temporary home whose setup is complete, with three profiles whose folders
# have their keys; it writes the libraries file and starts the backup service.
# The baseline (bench/baseline-tray, built here into <build>/baseline-tray) is
# a tray program that polls the /health of a backup service of its own every
# 2 s. Both run at the same time, each once settled, for the same seconds.
# Per run and process, from /proc: CPU time, RSS and PSS at the end, thread
# count, and wakeups (voluntary context switches of all threads) per second;
# then the median and range over the runs, and the Hub's medians as a ratio of
# the baseline's. Each backup service is reported apart: the Hub's ("service",
# four libraries: the main one and three profiles) and the baseline's own
# ("base-svc", one library, asked for its health every 2 s: the least a Node
# service costs here); then each program with its service, against the target.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${2:-120}
runs=${3:-3}
hub_program="$build/src/pelorin-hub"
baseline_build="$build/baseline-tray"
[ -x "$hub_program" ] || { echo "build the Hub first: $hub_program is missing" >&2; exit 1; }
cmake -S bench/baseline-tray -B "$baseline_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$baseline_build" >/dev/null || cmake --build "$baseline_build"
baseline_program="$baseline_build/baseline-tray"
tick=$(getconf CLK_TCK)
# Started at login, the Hub opens no window; started by hand, its main window.
hub_args=(--login)
[ -n "${HUB_WINDOW:-}" ] && hub_args=()

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
new_key() { od -An -tx1 -N32 /dev/urandom | tr -d ' \n'; }
wait_for_health() {
    for _ in $(seq 300); do curl -sf -o /dev/null "http://127.0.0.1:$1/health" && return 0; sleep 0.1; done
    return 1
}

# A home whose setup is complete: three profiles, each folder with its key
# file, every file that holds a key private from its first byte.
make_home() {
    local home=$1 people="" separator=""
    mkdir -p "$home/config/TessalyHub" "$home/run" "$home/Pictures/Pelorin"
    chmod 700 "$home/run"
    for name in Ana Luis Marta; do
        local folder="$home/Pictures/$name"
        mkdir -p "$folder/.pelorin"
        (umask 077; printf '{"apiToken": "%s", "signedUrlSecret": "%s"}\n' "$(new_key)" "$(new_key)" \
            >"$folder/.pelorin/server-secrets.json")
        people+="$separator{\"folder\": \"$folder\", \"id\": \"p$(od -An -tx1 -N4 /dev/urandom | tr -d ' \n')\", \"name\": \"$name\", \"port\": $(free_port)}"
        separator=", "
    done
    (umask 077; cat >"$home/config/TessalyHub/config.json" <<JSON
{"apiToken": "$(new_key)", "keepAwakeWhenPluggedIn": false, "launchAtLogin": false,
 "people": [$people], "port": $(free_port), "setupCompleted": true,
 "storagePath": "$home/Pictures/Pelorin"}
JSON
    )
}

config_ports() { python3 -c 'import json, sys; c = json.load(open(sys.argv[1])); print(c["port"], *[p["port"] for p in c["people"]])' "$1"; }

cpu_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
wakeups() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '$1 == "voluntary_ctxt_switches:" { n += $2 } END { print n }'; }
threads() { awk '$1 == "Threads:" { print $2 }' "/proc/$1/status"; }
rss_kib() { awk '$1 == "VmRSS:" { print $2 }' "/proc/$1/status"; }
pss_kib() { awk '$1 == "Pss:" { print $2 }' "/proc/$1/smaps_rollup"; }

# One run: the Hub and the baseline side by side. Prints one line per process:
# name cpu_ms rss_kib pss_kib threads wakeups_per_s
run_once() {
    local run=$1 home="$work/hub$run" base="$work/base$run"
    make_home "$home"
    read -r -a ports <<<"$(config_ports "$home/config/TessalyHub/config.json")"
    HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen \
        "$hub_program" "${hub_args[@]}" 2>"$work/hub$run.log" >/dev/null &
    local hub=$!
    pids+=("$hub")

    # The baseline's own service, started as the Hub starts its own.
    make_home "$base"
    read -r -a base_ports <<<"$(config_ports "$base/config/TessalyHub/config.json")"
    (cd Server && PORT=${base_ports[0]} HOST=0.0.0.0 UPLOAD_DIR="$base/Pictures/Pelorin" \
        DB_PATH="$base/Pictures/Pelorin/.pelorin/app.db" LOG_DIR="$base/Pictures/Pelorin/.pelorin/.logs" \
        API_TOKEN="$(new_key)" SILENCE_TOKEN_BANNER=1 LIBRARIES_FILE="$base/libraries.json" \
        exec node server.js >"$work/base-service$run.log" 2>&1) &
    local base_service=$!
    pids+=("$base_service")
    wait_for_health "${base_ports[0]}" || { echo "the baseline's service did not start" >&2; exit 1; }
    QT_QPA_PLATFORM=offscreen "$baseline_program" "http://127.0.0.1:${base_ports[0]}/health" 2>/dev/null &
    local baseline=$!
    pids+=("$baseline")

    for port in "${ports[@]}"; do
        wait_for_health "$port" || { echo "the Hub's service does not answer on $port:" >&2; cat "$work/hub$run.log" >&2; exit 1; }
    done
    local service
    service=$(ps -o pid= --ppid "$hub" | head -n1 | tr -d ' ')
    sleep 10 # past the start-up work of all three

    local names=(hub service baseline base-svc) procs=("$hub" "$service" "$baseline" "$base_service") cpu0=() woke0=() i
    for i in 0 1 2 3; do cpu0[$i]=$(cpu_ticks "${procs[$i]}"); woke0[$i]=$(wakeups "${procs[$i]}"); done
    sleep "$seconds"
    for i in 0 1 2 3; do
        kill -0 "${procs[$i]}" || { echo "${names[$i]} ended during the measurement" >&2; exit 1; }
        printf '%s %s %s %s %s %s\n' "${names[$i]}" \
            "$(( ($(cpu_ticks "${procs[$i]}") - cpu0[i]) * 1000 / tick ))" \
            "$(rss_kib "${procs[$i]}")" "$(pss_kib "${procs[$i]}")" "$(threads "${procs[$i]}")" \
            "$(awk -v a="${woke0[$i]}" -v b="$(wakeups "${procs[$i]}")" -v s="$seconds" 'BEGIN { printf "%.2f", (b - a) / s }')"
    done
    grep -c '\[ServerController\] started server' "$work/hub$run.log" | sed 's/^/hub-service-starts /'
    kill -TERM "$hub" "$baseline" "$base_service"
    wait "$hub" "$baseline" "$base_service" 2>/dev/null || true
}

echo "idle cost: $runs runs of $seconds s; Hub and baseline side by side"
for run in $(seq "$runs"); do
    run_once "$run" | tee -a "$work/results"
done

# Median and range of column `n` for process `name`.
stat_of() {
    awk -v name="$1" -v n="$2" '$1 == name { print $n }' "$work/results" | sort -g |
        awk '{ a[NR] = $1 } END { m = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2; printf "%s %s %s", m, a[1], a[NR] }'
}
echo
printf '%-9s %22s %22s %22s %10s %18s\n' process "CPU ms (% of a core)" "RSS MiB" "PSS MiB" threads "wakeups/s"
for name in hub baseline service base-svc; do
    read -r cpu cpu_lo cpu_hi <<<"$(stat_of "$name" 2)"
    read -r rss rss_lo rss_hi <<<"$(stat_of "$name" 3)"
    read -r pss pss_lo pss_hi <<<"$(stat_of "$name" 4)"
    read -r thr thr_lo thr_hi <<<"$(stat_of "$name" 5)"
    read -r wk wk_lo wk_hi <<<"$(stat_of "$name" 6)"
    awk -v n="$name" -v c="$cpu" -v cl="$cpu_lo" -v ch="$cpu_hi" -v r="$rss" -v rl="$rss_lo" -v rh="$rss_hi" \
        -v p="$pss" -v pl="$pss_lo" -v ph="$pss_hi" -v t="$thr" -v tl="$thr_lo" -v th="$thr_hi" \
        -v w="$wk" -v wl="$wk_lo" -v wh="$wk_hi" -v s="$seconds" 'BEGIN {
        printf "%-9s %6d (%.3f%%) [%d-%d] %6.1f [%.1f-%.1f] %6.1f [%.1f-%.1f] %3d [%d-%d] %6.2f [%.2f-%.2f]\n",
            n, c, c / s / 10, cl, ch, r / 1024, rl / 1024, rh / 1024, p / 1024, pl / 1024, ph / 1024, t, tl, th, w, wl, wh }'
done
read -r hub_cpu _ <<<"$(stat_of hub 2)"; read -r base_cpu _ <<<"$(stat_of baseline 2)"
read -r hub_pss _ <<<"$(stat_of hub 4)"; read -r base_pss _ <<<"$(stat_of baseline 4)"
read -r hub_rss _ <<<"$(stat_of hub 3)"; read -r base_rss _ <<<"$(stat_of baseline 3)"
read -r hub_wk _ <<<"$(stat_of hub 6)"; read -r base_wk _ <<<"$(stat_of baseline 6)"
echo
awk -v hc="$hub_cpu" -v bc="$base_cpu" -v hp="$hub_pss" -v bp="$base_pss" -v hr="$hub_rss" -v br="$base_rss" \
    -v hw="$hub_wk" -v bw="$base_wk" 'BEGIN {
    printf "Hub / baseline, medians: CPU %.2fx (target <= 1.3x), PSS %.2fx, RSS %.2fx (target <= 1.5x), wakeups %.2fx\n",
        hc / (bc ? bc : 1), hp / bp, hr / br, hw / (bw ? bw : 1) }'
read -r svc_cpu _ <<<"$(stat_of service 2)"; read -r base_svc_cpu _ <<<"$(stat_of base-svc 2)"
awk -v h="$hub_cpu" -v s="$svc_cpu" -v b="$base_cpu" -v bs="$base_svc_cpu" -v t="$seconds" 'BEGIN {
    printf "with their services, medians: Hub + service %.3f%% of a core (target <= 0.15%%), baseline + its service %.3f%%; service / baseline'"'"'s service %.2fx\n",
        (h + s) / t / 10, (b + bs) / t / 10, s / (bs ? bs : 1) }'
echo "service starts seen in the Hub's logs (1 per run means no restart): $(awk '$1 == "hub-service-starts" { printf "%s ", $2 }' "$work/results")"
