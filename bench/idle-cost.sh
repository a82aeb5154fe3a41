#!/usr/bin/env bash
# What an idle Hub costs while it supervises a running backup service: the
# Hub's CPU time and context switches (its wakeups) and the service's CPU
# time over a quiet stretch, measured from /proc as a whole process.
#   bench/idle-cost.sh [build folder] [seconds]
# The Hub runs in a temporary home whose setup is complete, so it starts the
# service at once. A Hub that does not start the service (its launch is not
# wired yet) is replaced by the supervisor test's minimal Hub,
# tests/service/tst_servercontroller_service --as-hub, and the report says so.
set -euo pipefail
build=${1:-build}
seconds=${2:-120}
hub_program="$build/src/pelorin-hub"
stand_in="$build/tests/service/tst_servercontroller_service"
tick=$(getconf CLK_TCK)

work=$(mktemp -d)
hub=""
cleanup() {
    [ -n "$hub" ] && kill -TERM "$hub" 2>/dev/null && wait "$hub" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# A completed setup with a fresh key; the file is private from its first byte.
port=$(free_port)
home="$work/home"
mkdir -p "$home/config/TessalyHub" "$home/run" "$home/Pictures"
chmod 700 "$home/run"
(
    umask 077
    cat >"$home/config/TessalyHub/config.json" <<JSON
{
    "apiToken": "$(od -An -tx1 -N32 /dev/urandom | tr -d ' \n')",
    "keepAwakeWhenPluggedIn": false,
    "launchAtLogin": false,
    "people": [],
    "port": $port,
    "setupCompleted": true,
    "storagePath": "$home/Pictures/Pelorin"
}
JSON
)

run_hub() {
    HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen \
        "$@" 2>>"$work/hub.log" >/dev/null &
    hub=$!
}

# The service: the Hub's child once it answers /health on the port.
wait_for_service() {
    local waited=0
    while [ "$waited" -lt 150 ]; do
        kill -0 "$hub" 2>/dev/null || return 1
        if curl -sf -o /dev/null "http://127.0.0.1:$port/health"; then
            service=$(ps -o pid= --ppid "$hub" | head -n1 | tr -d ' ')
            [ -n "$service" ] && return 0
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    return 1
}

measured="pelorin-hub"
service=""
if [ -x "$hub_program" ]; then
    run_hub "$hub_program"
    wait_for_service || { kill -TERM "$hub" 2>/dev/null; wait "$hub" 2>/dev/null || true; hub=""; }
fi
if [ -z "$hub" ]; then
    [ -x "$stand_in" ] || { echo "neither $hub_program nor $stand_in starts the service; build them first" >&2; exit 1; }
    measured="tst_servercontroller_service --as-hub (pelorin-hub does not start the service yet)"
    run_hub "$stand_in" --as-hub
    wait_for_service || { echo "the service did not come up:" >&2; cat "$work/hub.log" >&2; exit 1; }
fi

cpu_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
switches() { cat /proc/"$1"/task/*/status | awk -v key="$2" '$1 == key ":" { n += $2 } END { print n }'; }
pss_kib() { awk '/^Pss:/ { print $2 }' "/proc/$1/smaps_rollup"; }

sleep 5 # past the start-up work
hub_cpu0=$(cpu_ticks "$hub"); svc_cpu0=$(cpu_ticks "$service")
vol0=$(switches "$hub" voluntary_ctxt_switches); invol0=$(switches "$hub" nonvoluntary_ctxt_switches)
sleep "$seconds"
kill -0 "$service" 2>/dev/null || { echo "the service ended during the measurement" >&2; exit 1; }
hub_cpu1=$(cpu_ticks "$hub"); svc_cpu1=$(cpu_ticks "$service")
vol1=$(switches "$hub" voluntary_ctxt_switches); invol1=$(switches "$hub" nonvoluntary_ctxt_switches)
hub_pss=$(pss_kib "$hub"); svc_pss=$(pss_kib "$service")

percent() { awk -v t="$1" -v hz="$tick" -v s="$seconds" 'BEGIN { printf "%.3f", t / hz / s * 100 }'; }
per_second() { awk -v n="$1" -v s="$seconds" 'BEGIN { printf "%.2f", n / s }'; }

echo "measured: $measured, ${seconds} s idle, polling /health every 2 s"
echo "hub CPU: $(( (hub_cpu1 - hub_cpu0) * 1000 / tick )) ms = $(percent $((hub_cpu1 - hub_cpu0))) % of a core"
echo "hub context switches (all threads): voluntary $((vol1 - vol0)) = $(per_second $((vol1 - vol0)))/s, involuntary $((invol1 - invol0))"
echo "service CPU: $(( (svc_cpu1 - svc_cpu0) * 1000 / tick )) ms = $(percent $((svc_cpu1 - svc_cpu0))) % of a core"
echo "PSS at the end: hub $((hub_pss / 1024)) MiB, service $((svc_pss / 1024)) MiB"

kill -TERM "$hub"; wait "$hub" 2>/dev/null || true; hub=""
for _ in $(seq 50); do kill -0 "$service" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$service" 2>/dev/null && [ "$(awk '{ sub(/^.*\) /, ""); print $1 }' "/proc/$service/stat")" != Z ]; then
    echo "service left running after the Hub ended (pid $service)"; exit 1
fi
echo "service ended with the Hub"
