#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: Pelorin Hub contributors
# Builds the backup service's npm modules for the Node that one Debian release
# ships, so its native SQLite module loads in that Node:
#   service-modules.sh SUITE FOLDER
# leaves FOLDER/Server/node_modules (production modules only, no build
# leftovers), FOLDER/node-version and FOLDER/node-abi (the Node module
# version, e.g. 108); again only when the service's lock file changed. The
# Node headers come from the release's libnode-dev and libuv1-dev packages.
# The native module is built with Debian's hardening flags and without the
# build folder's path in it, at the last commit's time (SOURCE_DATE_EPOCH).
set -eu
suite=$1; folder=$(realpath -m "$2")
here=$(cd "$(dirname "$0")" && pwd)
# Built before from the same lock file by this same script: nothing to do.
built_from() { cat "$here/../Server/package-lock.json" "$here/service-modules.sh"; }
if built_from | cmp -s - "$folder/built-from"; then
    exit 0
fi
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$here/.." log -1 --format=%ct)}
export SOURCE_DATE_EPOCH
flags() { DEB_BUILD_MAINT_OPTIONS='hardening=+all' dpkg-buildflags --get "$1"; }
CFLAGS="$(flags CFLAGS) -ffile-prefix-map=$folder=."
CXXFLAGS="$(flags CXXFLAGS) -ffile-prefix-map=$folder=."
CPPFLAGS=$(flags CPPFLAGS); LDFLAGS=$(flags LDFLAGS)
export CFLAGS CXXFLAGS CPPFLAGS LDFLAGS
rm -f "$folder/built-from" "$folder/apt/lists/ready"  # fresh package lists
mkdir -p "$folder/debs"
rm -rf "$folder/headers" "$folder/Server"
(cd "$folder/debs" && rm -f ./*.deb && "$here/debian-apt.sh" "$folder" "$suite" apt-get -qq download libnode-dev libuv1-dev)
for deb in "$folder"/debs/*.deb; do dpkg-deb -x "$deb" "$folder/headers"; done
version_h=$folder/headers/usr/include/node/node_version.h
define() { sed -n "s/^#define $1 \([0-9]*\)\$/\1/p" "$version_h"; }
version=$(define NODE_MAJOR_VERSION).$(define NODE_MINOR_VERSION).$(define NODE_PATCH_VERSION)
echo "$version" > "$folder/node-version"
define NODE_MODULE_VERSION > "$folder/node-abi"
echo "Building the service's modules for Node $version (module version $(cat "$folder/node-abi")) of Debian $suite"

mkdir -p "$folder/Server"
cp "$here/../Server/package.json" "$here/../Server/package-lock.json" "$folder/Server/"
(cd "$folder/Server" && \
    npm_config_nodedir="$folder/headers/usr" npm_config_target="$version" npm_config_build_from_source=true \
    npm ci --omit=dev --no-audit --no-fund --loglevel=error)

# Only the built module is needed at run time, not its sources or objects.
sqlite=$folder/Server/node_modules/better-sqlite3
find "$sqlite/build" -mindepth 1 -maxdepth 1 ! -name Release -exec rm -rf {} +
find "$sqlite/build/Release" -mindepth 1 ! -name better_sqlite3.node -exec rm -rf {} +
rm -rf "$sqlite/deps" "$sqlite/src"
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$sqlite/build/Release/better_sqlite3.node"
built_from > "$folder/built-from"
