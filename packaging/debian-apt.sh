#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: Pelorin Hub contributors
# Runs apt-get or apt-cache against one Debian release's archive, with lists
# and downloads kept in a folder of their own, leaving this system's apt alone:
#   debian-apt.sh FOLDER SUITE apt-get|apt-cache ARGUMENTS...
# e.g. debian-apt.sh build/package/trixie trixie apt-get download libnode-dev
# The first call in a folder reads the release's package lists.
set -eu
folder=$(realpath -m "$1"); suite=$2; tool=$3; shift 3
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
apt_dir=$folder/apt
apt_private() {
    "$@" -o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null \
        -o Dir::State::Lists="$apt_dir/lists" -o Dir::State::status="$apt_dir/status" \
        -o Dir::Cache="$apt_dir/cache" -o Debug::NoLocking=1 -o APT::Sandbox::User=root
}
if [ ! -f "$apt_dir/lists/ready" ]; then
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    : > "$apt_dir/status"
    cat > "$apt_dir/sources.list" <<SOURCES
deb [signed-by=$keyring] http://deb.debian.org/debian $suite main
deb [signed-by=$keyring] http://deb.debian.org/debian-security $suite-security main
SOURCES
    apt_private apt-get -qq update
    touch "$apt_dir/lists/ready"
fi
apt_private "$tool" "$@"
