#!/bin/sh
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
set -eu
build=$(realpath "$1"); suite=$2; out=$(realpath -m "$3")
here=$(cd "$(dirname "$0")" && pwd)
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
doc=$stage/usr/share/doc/pelorin-hub
install -D -m 644 "$here/copyright" "$doc/copyright"
sed -e "s/@VERSION@/$version/" -e "s/@SUITE@/$suite/" -e "s/@RELEASE@/$release/" "$here/changelog.in" \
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

mkdir -p "$stage/DEBIAN"
(cd "$stage" && find usr -type f -exec md5sum {} + | sort -k 2) > "$stage/DEBIAN/md5sums"
sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" \
    -e "s/@SIZE@/$(du -sk --exclude=DEBIAN "$stage" | cut -f 1)/" \
    -e "s/@DEPENDS@/$libraries, nodejs (>= $node_major), nodejs (<< $((node_major + 1))), libnode$abi/" \
    -e "s/@RECOMMENDS@/libvips-tools, ffmpeg$heic/" \
    "$here/control.in" > "$stage/DEBIAN/control"
chmod 644 "$stage/DEBIAN/md5sums" "$stage/DEBIAN/control"

mkdir -p "$out"
deb=$out/pelorin-hub_${version}_$arch.deb
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" > /dev/null
echo "$deb"
