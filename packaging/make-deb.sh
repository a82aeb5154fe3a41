#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: Pelorin Hub contributors
# Builds the Debian package of the Hub for one Debian release:
#   make-deb.sh BUILD-FOLDER SUITE OUTPUT-FOLDER
# SUITE is bookworm (Debian 12) or trixie (Debian 13). The service's native
# SQLite module is built for the Node that release ships, and the package
# depends on that Node's module version (libnode108 or libnode115), so it
# installs only where the module loads. It recommends the tools the service
# makes photo and video previews with (without them the gallery shows files as
# they are), and on Debian 13 libheif's HEVC decoder, a plugin of its own
# there, without which HEIC photos get no preview. BUILD-FOLDER is a build tree
# configured with the prefix /usr; the package is
# OUTPUT-FOLDER/pelorin-hub_<version>_<arch>.deb.
# The package is reproducible: built again from the same commit, in another
# build folder or at another time, it has the same bytes. Its times are the
# last commit's (SOURCE_DATE_EPOCH, unless set), and its maintainer is
# DEBFULLNAME <DEBEMAIL>, as for Debian's tools, else the last commit's author.
set -eu
build=$(realpath "$1"); suite=$2; out=$(realpath -m "$3")
here=$(cd "$(dirname "$0")" && pwd)
source=$(dirname "$here")
last_commit() {
    git -C "$source" log -1 --format="$1" 2> /dev/null || {
        echo "make-deb.sh: no git history in $source: set SOURCE_DATE_EPOCH, DEBFULLNAME and DEBEMAIL" >&2
        exit 2
    }
}
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(last_commit %ct)}
export SOURCE_DATE_EPOCH
if [ -n "${DEBFULLNAME:-}" ] && [ -n "${DEBEMAIL:-}" ]; then
    maintainer="$DEBFULLNAME <$DEBEMAIL>"
else
    maintainer=$(last_commit '%an <%ae>')
fi
case $suite in
    bookworm) release=12; heic= ;;
    trixie) release=13; heic=', libheif-plugin-libde265' ;;
    *) echo "make-deb.sh: unknown Debian release $suite (bookworm or trixie)" >&2; exit 2 ;;
esac
work=$build/package/$suite

# The service's modules, built again only when its lock file changed.
"$here/service-modules.sh" "$suite" "$work"
abi=$(cat "$work/node-abi")
node_major=$(cut -d. -f1 "$work/node-version")

cmake -DPELORIN_SERVICE_MODULES="$work/Server/node_modules" "$build" > /dev/null
cmake --build "$build" -j2 --target pelorin-hub hub-icons hub-man-page
upstream=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
version=$upstream-1+deb$release
arch=$(dpkg --print-architecture)

stage=$work/root
rm -rf "$stage"
DESTDIR="$stage" cmake --install "$build" --strip > /dev/null
strip --remove-section=.comment --remove-section=.note "$stage/usr/bin/pelorin-hub"
modules=$stage/usr/share/pelorin-hub/Server/node_modules
# The native module is architecture-dependent: it lives under /usr/lib and
# the service's tree links to it.
native=usr/lib/pelorin-hub/better-sqlite3
mkdir -p "$stage/$native"
mv "$modules/better-sqlite3/build" "$stage/$native/build"
ln -s ../../../../../lib/pelorin-hub/better-sqlite3/build "$modules/better-sqlite3/build"
# npm's own dotfiles (ignore lists, lint settings, its hidden lock file) are
# of no use at run time; scripts keep their shebang's promise.
find "$modules" -name '.*' -type f -delete
find "$stage/usr/share/pelorin-hub/Server" -name '*.js' -type f | while read -r script; do
    if [ "$(head -c 2 "$script")" = '#!' ]; then chmod 755 "$script"; fi
done
# The modules' licences are listed, with their texts, in the package's
# copyright file, which takes the place of their own licence files.
doc=$stage/usr/share/doc/pelorin-hub
mkdir -p "$doc"
node "$here/module-copyright.js" "$here/copyright.in" "$modules" usr/share/pelorin-hub/Server/node_modules \
    > "$doc/copyright"
find "$modules" -type f -iregex '.*/\(licen[cs]e\|copying\)\([.-][^/]*\)?' -delete
# SQLite, inside the native module, also copies through memcpy and friends
# where the sizes are known only at run time; the calls the compiler can
# check are fortified (hardening-check finds them), but lintian names the
# module for any call that is not.
mkdir -p "$stage/usr/share/lintian/overrides"
printf '%s\n' '# The fortifiable calls are fortified; SQLite copies the rest with run-time sizes.' \
    "pelorin-hub: hardening-no-fortify-functions [$native/build/Release/better_sqlite3.node]" \
    > "$stage/usr/share/lintian/overrides/pelorin-hub"
when=$(date -u -R -d "@$SOURCE_DATE_EPOCH")
sed -e "s/@VERSION@/$version/" -e "s/@SUITE@/$suite/" -e "s/@RELEASE@/$release/" \
    -e "s/@MAINTAINER@/$maintainer/" -e "s/@DATE@/$when/" "$here/changelog.in" \
    | gzip -9n > "$doc/changelog.Debian.gz"
# Group-writable files would follow the build machine's umask.
chmod -R u+rwX,go+rX,go-w "$stage"

# Depends: the libraries the program and the native module link, and the
# Node whose module version the native module was built for.
shlibs=$work/shlibs
mkdir -p "$shlibs/debian"
printf 'Source: pelorin-hub\n\nPackage: pelorin-hub\nArchitecture: any\n' > "$shlibs/debian/control"
libraries=$(cd "$shlibs" && dpkg-shlibdeps -O "$stage/usr/bin/pelorin-hub" \
    "$stage/$native/build/Release/better_sqlite3.node" 2> /dev/null \
    | sed -n 's/^shlibs:Depends=//p')

mkdir -p -m 755 "$stage/DEBIAN"
(cd "$stage" && find usr -type f -exec md5sum {} + | sort -k 2) > "$stage/DEBIAN/md5sums"
# Installed-Size as dpkg-gencontrol counts it: each file's size in KiB,
# rounded up, and one for each other entry; du would count the build
# machine's disk blocks.
size=$(cd "$stage" && find usr \( -type f -printf '%s\n' \) -o \( ! -type f -printf '1024\n' \) \
    | awk '{ kib += int(($1 + 1023) / 1024) } END { print kib }')
sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@MAINTAINER@/$maintainer/" \
    -e "s/@SIZE@/$size/" \
    -e "s/@DEPENDS@/$libraries, nodejs (>= $node_major), nodejs (<< $((node_major + 1))), libnode$abi/" \
    -e "s/@RECOMMENDS@/libvips-tools, ffmpeg$heic/" \
    "$here/control.in" > "$stage/DEBIAN/control"
chmod 644 "$stage/DEBIAN/md5sums" "$stage/DEBIAN/control"
# Every file of the package carries the commit's time, not the build's.
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

mkdir -p "$out"
deb=$out/pelorin-hub_${version}_$arch.deb
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" > /dev/null
echo "$deb"
