#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: Pelorin Hub contributors
# The Hub under a real Wayland compositor: a headless sway, with waybar's
# tray started after the Hub as at login. The Hub's windows are native
# Wayland windows; its item registers once the panel comes and draws there;
# its menu rows come through DBusMenu; Activate opens the main window; a
# second launch reaches the running Hub, which asks its window forward.
. "$(dirname "$(realpath "$0")")/lib.sh"

export WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman
cat > "$HOME/sway.conf" <<CONF
output HEADLESS-1 resolution 1280x800
focus_on_window_activation focus
CONF
sway -c "$HOME/sway.conf" > "$LOGS/sway.log" 2>&1 &
PIDS+=($!)
wait_for 20 test -S "$XDG_RUNTIME_DIR/wayland-1" || fail "sway did not start"
export WAYLAND_DISPLAY=wayland-1
wait_for 10 compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock" || fail "sway has no IPC socket"
SWAYSOCK=$(compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock")
export SWAYSOCK

# The Hub's windows, one a line: "<shell> <focused> <title>".
hub_windows() {
    swaymsg -r -t get_tree | python3 -c '
import json, sys
def walk(node):
    if node.get("pid") == '"$HUB_PID"':
        print(node.get("shell"), node.get("focused"), node.get("name"))
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))'
}
# Qt adds the program's name to a title that lacks it.
has_window() { hub_windows | grep -qE " $1( — Pelorin Hub)?\$"; }
focused_window() { hub_windows | grep -qE "^xdg_shell True $1( — Pelorin Hub)?\$"; }

step "the Hub starts before the panel"
start_hub hub QT_QPA_PLATFORM=wayland
wait_for 30 has_window "Pelorin Hub Setup" || fail "no setup window: $(hub_windows)"
hub_windows | grep -v '^xdg_shell ' && fail "a window that is not a native Wayland one"
grim "$SHOTS/sway-1-before-panel.png"

step "waybar starts: the item registers and draws"
cat > "$HOME/waybar.json" <<CONF
{"layer": "top", "position": "top", "height": 30, "modules-right": ["tray"], "tray": {"icon-size": 22}}
CONF
waybar -c "$HOME/waybar.json" > "$LOGS/waybar.log" 2>&1 &
PIDS+=($!)
wait_for 30 has_item || fail "no tray item registered with waybar's watcher"
ITEM=$(sni_items | head -n 1)
owner=$(bus_pid "$ITEM")
[ "$owner" = "$HUB_PID" ] || fail "the item $ITEM belongs to pid $owner, not the Hub ($HUB_PID)"
sleep 1
grim "$SHOTS/sway-2-tray.png"
drawn=$(grim -t ppm -g "1180,0 100x30" - | drawn_pixels)
[ "$drawn" -gt 40 ] || fail "nothing drawn in the tray ($drawn pixels)"

step "the menu rows come through DBusMenu"
labels=$(menu_labels "$ITEM")
for row in "Open Pelorin Hub" "Start Backup Service" "Quit Pelorin Hub"; do
    grep -qxF "$row" <<<"$labels" || fail "no menu row \"$row\" in: $labels"
done

step "Activate opens the main window"
activate_item "$ITEM" > /dev/null
wait_for 20 focused_window "Pelorin Hub" || fail "Activate opened no main window: $(hub_windows)"
sleep 1
grim "$SHOTS/sway-3-activated.png"

step "a second launch brings the window forward"
swaymsg "[pid=$HUB_PID title=\"^Pelorin Hub( — Pelorin Hub)?\$\"] kill" > /dev/null
wait_for 10 bash -c "! $(declare -f hub_windows); HUB_PID=$HUB_PID; hub_windows | grep -qE ' Pelorin Hub( — Pelorin Hub)?\$'" \
    || fail "the main window did not close: $(hub_windows)"
swaymsg workspace 2 > /dev/null
focused_window "Pelorin Hub Setup" && fail "the setup window kept the focus on another workspace"
env QT_QPA_PLATFORM=wayland XDG_ACTIVATION_TOKEN=desktop-check "$HUB" > "$LOGS/second.log" 2>&1 \
    || fail "the second launch failed"
grep -q "opened again" "$LOGS/hub.log" || fail "the running Hub heard nothing of the second launch"
# Sway focuses it only for a token it issued itself, which this check has no
# launcher to get: the window must still be there, asked forward.
has_window "Pelorin Hub Setup" || fail "the setup window is gone: $(hub_windows)"
swaymsg workspace 1 > /dev/null
sleep 1
grim "$SHOTS/sway-4-second-launch.png"

step "the Hub quits"
kill -TERM "$HUB_PID"
wait_for 20 bash -c "! kill -0 $HUB_PID" || fail "the Hub did not quit"
echo "-- $NAME: passed"
