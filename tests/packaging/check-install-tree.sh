#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: Pelorin Hub contributors
# Installs a build into a temporary DESTDIR and checks the installed tree:
# every file the installed program looks up at run time, the desktop entry
# and the metainfo pass their validators, every icon size is there, and the
# program, its man page, its metainfo's newest release and NEWS all name the
# project's version.
#   check-install-tree.sh BUILD-FOLDER VERSION
set -eu
build=$1; version=$2
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
DESTDIR=$dest cmake --install "$build" > /dev/null
prefix=$dest$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
share=$prefix/share
failed=0
problem() { echo "install tree: $*" >&2; failed=1; }

# The program finds its data folder beside its own folder: bin/../share/pelorin-hub.
[ -x "$prefix/bin/pelorin-hub" ] || problem "no executable bin/pelorin-hub"
service=$share/pelorin-hub/Server
for file in server.js package.json tools/library-info.js lib \
            node_modules/better-sqlite3/package.json node_modules/better-sqlite3/build/Release/better_sqlite3.node \
            node_modules/bindings/package.json; do
    [ -e "$service/$file" ] || problem "missing share/pelorin-hub/Server/$file"
done
[ -e "$service/test" ] && problem "the service's tests are installed"
grep -q "^ExecStart=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")/bin/pelorin-hub --login\$" \
    "$prefix/lib/systemd/user/pelorin-hub.service" || problem "the systemd unit does not start the installed program"
[ -f "$prefix/lib/firewalld/services/pelorin-hub.xml" ] || problem "missing the firewalld service"
gzip -t "$share/man/man1/pelorin-hub.1.gz" || problem "missing or damaged man page"

desktop-file-validate "$share/applications/pelorin-hub.desktop" || problem "the desktop entry does not validate"
if command -v appstreamcli > /dev/null; then
    appstreamcli validate --no-net --pedantic "$share/metainfo/io.pelorin.hub.metainfo.xml" > /dev/null \
        || problem "the metainfo does not validate"
else
    echo "install tree: appstreamcli is not installed (Debian: apt-get install appstream); metainfo not validated"
fi

# One version everywhere.
[ "$(QT_QPA_PLATFORM=offscreen "$prefix/bin/pelorin-hub" --version)" = "pelorin-hub $version" ] \
    || problem "pelorin-hub --version does not print $version"
zcat "$share/man/man1/pelorin-hub.1.gz" | grep -m 1 "^\.TH " | grep -qF "\"Pelorin Hub $version\"" \
    || problem "the man page is not of version $version"
newest=$(grep -o '<release version="[^"]*"' "$share/metainfo/io.pelorin.hub.metainfo.xml" | head -n 1)
[ "$newest" = "<release version=\"$version\"" ] || problem "the metainfo's newest release is not $version: $newest"
source=$(cd "$(dirname "$0")/../.." && pwd)
[ "$(grep -m 1 -o '^[0-9][^ ]*' "$source/NEWS")" = "$version" ] || problem "NEWS does not start with $version"
[ "$(node -p 'require(process.argv[1]).version' "$service/package.json")" = "$version" ] \
    || problem "the backup service's package.json is not of version $version"

icons=$share/icons/hicolor
for size in 16 22 24 32 48 64 128 256 512; do
    png=$icons/${size}x$size/apps/pelorin-hub.png
    file "$png" | grep -q "PNG image data, $size x $size," || problem "no $size pixel PNG icon"
done
for svg in scalable/apps/pelorin-hub.svg symbolic/apps/pelorin-hub-symbolic.svg; do
    grep -q "<svg" "$icons/$svg" 2> /dev/null || problem "missing icon $svg"
done
exit $failed
