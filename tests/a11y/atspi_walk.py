#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: Pelorin Hub contributors
"""Reads a running Pelorin Hub through AT-SPI, as a screen reader does, and
fails when a window is not a window, a control has no name, a Tab stop says
nothing, or (with --tabs) the Home and Settings tabs are not tabs.

Usage: atspi_walk.py [--tabs] SECONDS
"""

import sys
import time

import pyatspi

NAMED = {
    "push button", "toggle button", "check box", "radio button", "text", "entry", "password text",
    "page tab", "link", "list item", "image", "combo box", "menu item", "table cell",
}
SILENT = {"filler", "panel", "scroll pane", "unknown", "invalid", "redundant object"}


def find_hub(seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is None:
                continue
            windows = [w for w in app if w is not None]
            if "pelorin" in (app.name or "").lower() and windows:
                return app
        time.sleep(0.5)
    return None


def walk(node, depth=0):
    yield node, depth
    if depth > 60:
        return
    for child in node:
        if child is not None:
            yield from walk(child, depth + 1)


def main():
    args = sys.argv[1:]
    want_tabs = "--tabs" in args
    seconds = float([a for a in args if not a.startswith("--")][0])
    app = find_hub(seconds)
    if app is None:
        print("the Hub did not show up on the accessibility bus")
        return 1
    faults = []
    tabs = []
    read = 0
    for window in app:
        role = window.getRoleName()
        print(f"window: {role} {window.name!r}")
        if role not in ("frame", "window", "dialog"):
            faults.append(f"a window reads as {role!r}")
        for node, depth in walk(window):
            role = node.getRoleName()
            state = node.getState()
            showing = state.contains(pyatspi.STATE_SHOWING)
            name = (node.name or "").strip()
            if not showing:
                continue
            read += 1
            if role == "page tab":
                tabs.append((name, state.contains(pyatspi.STATE_SELECTED)))
            if role in NAMED and not name:
                faults.append(f"a {role} without a name")
            elif state.contains(pyatspi.STATE_FOCUSABLE) and role in SILENT:
                faults.append(f"a Tab stop that reads as {role!r} {name!r}")
    print(f"read {read} showing objects")
    if want_tabs:
        print(f"tabs: {tabs}")
        if len(tabs) != 2 or sum(1 for _, selected in tabs if selected) != 1:
            faults.append(f"expected two tabs, one selected: {tabs}")
    for fault in faults:
        print("FAULT:", fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
