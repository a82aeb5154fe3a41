#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: Pelorin Hub contributors
# The Hub under a headless GNOME Shell on Wayland, which shows tray items only
# through its AppIndicator extension. With the extension: the Hub's item
# registers and shows in the top bar, its menu rows come through DBusMenu, a
# click on the icon opens the shell's own menu of those rows, and a double
# click opens the main window, a native Wayland one. Without the extension:
# a set-up Hub opens its main window at launch and says how to quit.
. "$(dirname "$(realpath "$0")")/lib.sh"

# Where systemd manages seats the shell stops at start without a system bus:
# a private one stands in for it.
dbus-daemon --config-file=/usr/share/dbus-1/session.conf --address="unix:path=$XDG_RUNTIME_DIR/system-bus" \
    --nofork --nopidfile > "$LOGS/system-bus.log" 2>&1 &
PIDS+=($!)
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/system-bus"
wait_for 10 test -S "$XDG_RUNTIME_DIR/system-bus" || fail "no stand-in for the system bus"
# Settings from a key file in the private home; no accessibility bus, whose
# launcher would outlive the session.
export GSETTINGS_BACKEND=keyfile NO_AT_BRIDGE=1

# The shell answers Eval and Screenshot only to its own callers unless in
# unsafe mode, which GNOME 43 sets from no option: an extension of this
# check's own turns it on.
CHECK_EXTENSION=pelorin-desktop-check@pelorin
mkdir -p "$XDG_DATA_HOME/gnome-shell/extensions/$CHECK_EXTENSION"
cat > "$XDG_DATA_HOME/gnome-shell/extensions/$CHECK_EXTENSION/metadata.json" <<JSON
{"uuid": "$CHECK_EXTENSION", "name": "Pelorin desktop check", "shell-version": ["43"],
 "description": "Lets the desktop check read the shell's windows and take screenshots."}
JSON
cat > "$XDG_DATA_HOME/gnome-shell/extensions/$CHECK_EXTENSION/extension.js" <<'JS'
function init() {
    return {
        enable() { global.context.unsafe_mode = true; },
        disable() { global.context.unsafe_mode = false; },
    };
}
JS

# shell_eval <script>: the script's value in the shell; a string comes bare.
shell_eval() {
    local answer
    answer=$(gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.gnome.Shell.Eval "$1") || return 1
    sed -n "s/^(true, '\(.*\)')\$/\1/p" <<<"$answer" | sed 's/^"\(.*\)"$/\1/' | grep .
}

screenshot() {
    gdbus call --session --dest org.gnome.Shell.Screenshot --object-path /org/gnome/Shell/Screenshot \
        --method org.gnome.Shell.Screenshot.Screenshot false false "$SHOTS/$1.png" > /dev/null
}

# start_shell <extensions> <display>: a headless shell with these extensions
# besides the check's own, started up and on the desktop, without banners.
start_shell() {
    mkdir -p "$XDG_CONFIG_HOME/glib-2.0/settings"
    cat > "$XDG_CONFIG_HOME/glib-2.0/settings/keyfile" <<KEYS
[org/gnome/shell]
enabled-extensions=[$1'$CHECK_EXTENSION']
welcome-dialog-last-shown-version='999'
[org/gnome/desktop/notifications]
show-banners=false
KEYS
    gnome-shell --headless --wayland --no-x11 --virtual-monitor 1280x800 --wayland-display="$2" \
        > "$LOGS/gnome-shell-$2.log" 2>&1 &
    SHELL_PID=$!
    PIDS+=("$SHELL_PID")
    wait_for 60 test -S "$XDG_RUNTIME_DIR/$2" || fail "GNOME Shell did not start"
    export WAYLAND_DISPLAY=$2
    wait_for 30 shell_eval "global.context.unsafe_mode" || fail "the shell did not load the check's extension"
    wait_for 30 started_up || fail "the shell did not finish starting"
    shell_eval "Main.overview.hide(); 'ok'" > /dev/null
    wait_for 10 shell_eval "!Main.overview.visible || null" || fail "the overview stays"
}

started_up() { shell_eval "Main.layoutManager._startingUp" | grep -qx false; }

stop() {
    kill -TERM "$1" 2>/dev/null || true
    wait_for 20 bash -c "! kill -0 $1" || kill -KILL "$1" 2>/dev/null || true
}

# The Hub's windows, one a line: "<wayland|x11> <focused> <title>".
hub_windows() {
    shell_eval "global.get_window_actors().map(a => a.meta_window).filter(w => w.get_pid() === $HUB_PID)
        .map(w => [w.get_client_type() === imports.gi.Meta.WindowClientType.WAYLAND ? 'wayland' : 'x11',
                   w.has_focus(), w.get_title()].join(' ')).join('|')" | tr '|' '\n'
}
# Qt adds the program's name to a title that lacks it.
has_window() { hub_windows | grep -qE " $1( — Pelorin Hub)?\$"; }
focused_window() { hub_windows | grep -qE "^wayland true $1( — Pelorin Hub)?\$"; }

# icon <script>: the script's value, with `icon` the extension's icon of the
# Hub's item in the top bar.
icon() {
    shell_eval "const icon = Object.values(Main.panel.statusArea).find(i => i?._indicator?.busName === '$ITEM'); $1"
}
# Shown, with the item's own picture rather than the placeholder.
icon_shown() { icon "icon.visible && icon.mapped && icon._icon.gicon !== null" | grep -qx true; }
menu_open() { icon "icon.menu.isOpen" | grep -qx true; }
# click <times>: clicks the icon's centre through the shell's own input.
click() {
    icon "const C = imports.gi.Clutter;
        global.checkPointer ??= C.get_default_backend().get_default_seat()
            .create_virtual_device(C.InputDeviceType.POINTER_DEVICE);
        const [x, y] = icon.get_transformed_position();
        let time = global.get_current_time() * 1000;
        global.checkPointer.notify_absolute_motion(time, x + icon.width / 2, y + icon.height / 2);
        for (let n = 0; n < $1; n++) {
            global.checkPointer.notify_button(time += 1000, C.BUTTON_PRIMARY, C.ButtonState.PRESSED);
            global.checkPointer.notify_button(time += 1000, C.BUTTON_PRIMARY, C.ButtonState.RELEASED);
        }
        'ok'" > /dev/null
}

step "with the AppIndicator extension, the Hub starts"
start_shell "'ubuntu-appindicators@ubuntu.com', " wayland-gnome-1
wait_for 30 gdbus introspect --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
    || fail "the extension's watcher is not on the bus"
start_hub hub-extension QT_QPA_PLATFORM=wayland
wait_for 30 has_window "Pelorin Hub Setup" || fail "no setup window: $(hub_windows)"
hub_windows | grep -v '^wayland ' && fail "a window that is not a native Wayland one"

step "the item registers and shows in the top bar"
wait_for 30 has_item || fail "no tray item registered with the extension's watcher"
ITEM=$(sni_items | head -n 1)
owner=$(bus_pid "$ITEM")
[ "$owner" = "$HUB_PID" ] || fail "the item $ITEM belongs to pid $owner, not the Hub ($HUB_PID)"
wait_for 20 icon_shown || fail "the extension shows no icon of the item $ITEM: $(shell_eval "Object.keys(Main.panel.statusArea).join(' ')")"
sleep 1
screenshot gnome-1-tray

step "the menu rows come through DBusMenu, in the shell's own menu"
labels=$(menu_labels "$ITEM")
for row in "Open Pelorin Hub" "Start Backup Service" "Quit Pelorin Hub"; do
    grep -qxF "$row" <<<"$labels" || fail "no menu row \"$row\" in: $labels"
done
click 1
wait_for 10 menu_open || fail "a click on the icon opened no menu"
shown=$(icon "icon.menu._getMenuItems().map(i => i.label ? i.label.text : '').join('|')" | tr '|' '\n')
for row in "Open Pelorin Hub" "Start Backup Service" "Quit Pelorin Hub"; do
    grep -qxF "$row" <<<"$shown" || fail "the shell's menu has no row \"$row\": $shown"
done
screenshot gnome-2-menu
icon "icon.menu.close(); 'ok'" > /dev/null

step "a double click opens the main window"
click 2
wait_for 20 has_window "Pelorin Hub" || fail "a double click opened no main window: $(hub_windows)"
# Whether the new window takes the focus from the setup window is the
# shell's choice, which differs from run to run here: said, not checked.
sleep 1
focused_window "Pelorin Hub" && step "the main window has the focus" || step "the main window opened without the focus"
screenshot gnome-3-activated
stop "$HUB_PID"
stop "$SHELL_PID"

step "without the extension, a set-up Hub opens its main window and says how to quit"
mkdir -p "$HOME/Pictures/Ana" "$XDG_CONFIG_HOME/TessalyHub"
cat > "$XDG_CONFIG_HOME/TessalyHub/config.json" <<JSON
{"setupCompleted": true, "port": 45871,
 "people": [{"id": "p00000001", "name": "Ana", "folder": "$HOME/Pictures/Ana", "port": 45872}]}
JSON
start_shell "" wayland-gnome-2
start_hub hub-plain QT_QPA_PLATFORM=wayland
wait_for 30 has_window "Pelorin Hub" || fail "no main window: $(hub_windows)"
grep -q "this desktop shows no tray icon" "$LOGS/hub-plain.log" || fail "the Hub did not see that there is no tray"
if has_item; then fail "an item registered with no host"; fi
sleep 1
screenshot gnome-4-no-extension

step "the Hub quits"
kill -TERM "$HUB_PID"
wait_for 20 bash -c "! kill -0 $HUB_PID" || fail "the Hub did not quit"
echo "-- $NAME: passed"
