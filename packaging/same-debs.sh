#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: Pelorin Hub contributors
# Checks that two builds made the same packages, byte for byte:
#   same-debs.sh FOLDER OTHER-FOLDER
# For each package that differs it lists the files inside that differ.
set -eu
first=$1; second=$2
failed=0
for deb in "$first"/*.deb; do
    name=$(basename "$deb")
    other=$second/$name
    if [ ! -f "$other" ]; then
        echo "same-debs: $name was built only once" >&2; failed=1; continue
    fi
    sum=$(sha256sum < "$deb" | cut -d ' ' -f 1)
    if [ "$sum" = "$(sha256sum < "$other" | cut -d ' ' -f 1)" ]; then
        echo "same-debs: $name twice with SHA-256 $sum"
        continue
    fi
    failed=1
    echo "same-debs: $name differs between the two builds:" >&2
    work=$(mktemp -d)
    for side in a b; do
        [ $side = a ] && from=$deb || from=$other
        mkdir "$work/$side"
        dpkg-deb -R "$from" "$work/$side/root"
        dpkg-deb -c "$from" > "$work/$side/listing"
    done
    diff "$work/a/listing" "$work/b/listing" >&2 || true
    diff -rq "$work/a/root" "$work/b/root" >&2 || echo "  (same files: the archive itself differs)" >&2
    rm -rf "$work"
done
exit $failed
