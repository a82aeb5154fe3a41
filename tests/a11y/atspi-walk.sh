#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: Pelorin Hub contributors
# Starts the Hub twice under a virtual X display with the accessibility bus
# of a private session bus, and reads each window through AT-SPI as a screen
# reader would (atspi_walk.py): first a fresh home (the setup wizard), then a
# home whose setup is done (the hub window with its tabs).
# Usage: tests/a11y/atspi-walk.sh BUILD_FOLDER
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
hub="$build/src/pelorin-hub"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One run of the Hub in home $1, its windows read with the walker's options $2.
read_hub() {
    local home=$1 options=$2
    HOME=$home XDG_CONFIG_HOME=$home/.config XDG_RUNTIME_DIR=$work/run \
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb QT_ACCESSIBILITY=1 \
        "$hub" >"$work/hub.log" 2>&1 &
    local pid=$! status=0
    /usr/bin/python3 "$here/atspi_walk.py" $options 30 || status=$?
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    if [ $status -ne 0 ]; then cat "$work/hub.log"; fi
    return $status
}

mkdir -p "$work/run" "$work/fresh" "$work/done/Pictures/Ana"
chmod 700 "$work/run"
# A home whose setup is done, with one profile.
mkdir -p "$work/done/.config/TessalyHub"
cat >"$work/done/.config/TessalyHub/config.json" <<JSON
{"setupCompleted": true, "port": 45871,
 "people": [{"id": "p00000001", "name": "Ana", "folder": "$work/done/Pictures/Ana", "port": 45872}]}
JSON

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"

export -f read_hub
export work hub here build
status=0
dbus-run-session -- bash -c '
    /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
    launcher=$!
    status=0
    read_hub "$work/fresh" "" || status=1
    read_hub "$work/done" "--tabs" || status=1
    kill $launcher 2>/dev/null
    exit $status
' || status=$?
kill "$xvfb" 2>/dev/null || true
exit $status
