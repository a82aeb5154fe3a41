# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: Pelorin Hub contributors
# What the desktop checks share: a private user, home and runtime folder, a
# private session bus, waiting, the StatusNotifier item on that bus, and
# screenshots. Sourced by the checks, which run as:
#   <check>.sh <pelorin-hub binary> <screenshot folder>

set -eu

HUB=$(realpath "$1")
SHOTS=$(realpath -m "$2")
NAME=$(basename "$0" .sh)

# Compositors refuse to run as root: as root, the check runs again as
# nobody, in a session bus of its own, and its screenshots come back here.
if [ "$(id -u)" = 0 ]; then
    mkdir -p "$SHOTS"
    scratch=$(mktemp -d /tmp/pelorin-desktop.XXXXXX)
    chown nobody:nogroup "$scratch"
    status=0
    setpriv --reuid=nobody --regid=nogroup --clear-groups \
        env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
        dbus-run-session -- bash "$(realpath "$0")" "$HUB" "$scratch/shots" || status=$?
    cp "$scratch"/shots/*.png "$SHOTS"/ 2>/dev/null || true
    [ "$status" = 0 ] || cat "$scratch"/home/*.log 2>/dev/null | tail -n 60 >&2 || true
    rm -rf "$scratch"
    exit "$status"
fi
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
    exec dbus-run-session -- bash "$0" "$@"
fi

WORK=$(dirname "$SHOTS")
mkdir -p "$SHOTS" "$WORK/home" "$WORK/runtime"
chmod 700 "$WORK/runtime"
export HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/runtime"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_HOME="$HOME/.local/share"
export XDG_STATE_HOME="$HOME/.local/state"
LOGS="$HOME"

PIDS=()
cleanup() {
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap cleanup EXIT

fail() {
    echo "FAIL ($NAME): $*" >&2
    exit 1
}

step() {
    echo "-- $NAME: $* ($SECONDS s)"
}

# wait_for <seconds> <command...>: until the command succeeds.
wait_for() {
    local limit=$(( $1 * 10 )); shift
    for _ in $(seq "$limit"); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

# The bus names of the StatusNotifier items registered with the watcher
# (GNOME's extension lists them as "<name>@<path>").
sni_items() {
    gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
        --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems \
        | grep -o "'[^']*'" | tr -d "'" | sed 's|@\{0,1\}/.*||'
}

has_item() {
    [ -n "$(sni_items)" ]
}

# The process id behind a bus name.
bus_pid() {
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.GetConnectionUnixProcessID "$1" | grep -o '[0-9]\+' | tail -n 1
}

# The labels of the menu the item exports over DBusMenu, one a line.
menu_labels() {
    local item=$1 path
    path=$(gdbus call --session --dest "$item" --object-path /StatusNotifierItem \
        --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem Menu)
    path=$(grep -o "'/[^']*'" <<<"$path" | tr -d "'")
    gdbus call --session --dest "$item" --object-path "$path" --method com.canonical.dbusmenu.GetLayout 0 "int32 -1" "@as []" \
        | grep -o "'label': <'[^']*'>" | sed "s/'label': <'\(.*\)'>/\1/; s/_//g"
}

activate_item() {
    gdbus call --session --dest "$1" --object-path /StatusNotifierItem --method org.kde.StatusNotifierItem.Activate 0 0
}

# start_hub <log name> [env...]: the Hub as a user starts it, in the
# background; its process id in HUB_PID.
start_hub() {
    local log=$1; shift
    env "$@" "$HUB" > "$LOGS/$log.log" 2>&1 &
    HUB_PID=$!
    PIDS+=("$HUB_PID")
}

# The count of pixels of a PPM picture (from stdin) that differ from its
# first pixel: something is drawn there.
drawn_pixels() {
    python3 -c '
import re, sys
data = sys.stdin.buffer.read()
header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+\d+\s", data)
width, height = int(header.group(1)), int(header.group(2))
pixels = data[header.end():header.end() + width * height * 3]
first = pixels[:3]
print(sum(1 for i in range(0, len(pixels), 3) if pixels[i:i + 3] != first))'
}
