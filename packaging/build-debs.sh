#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: Pelorin Hub contributors
# Builds the Hub's Debian packages, one per Debian release, from this checkout:
#   build-debs.sh BUILD-FOLDER SUITE...
# leaves BUILD-FOLDER/debs/pelorin-hub_<version>+deb<N>_<arch>.deb. The
# program is compiled with Debian's hardening flags (dpkg-buildflags: PIE,
# full RELRO, fortified functions, stack protector) and without the source or
# build folder's path in it (nor a fallback on the source tree), so that the package built again elsewhere has
# the same bytes. The backup service's native module is built for each
# release's Node (service-modules.sh), all releases at once: each compiles one
# file for minutes.
set -eu
build=$(realpath -m "$1"); shift
here=$(cd "$(dirname "$0")" && pwd)
source=$(dirname "$here")
mkdir -p "$build"

flags() { DEB_BUILD_MAINT_OPTIONS='hardening=+all' dpkg-buildflags --get "$1"; }
maps="-ffile-prefix-map=$source=. -ffile-prefix-map=$build=."
launcher=
command -v ccache > /dev/null && launcher=-DCMAKE_CXX_COMPILER_LAUNCHER=ccache
cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
    -DBUILD_TESTING=OFF -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -DPELORIN_FROM_SOURCE_TREE=OFF $launcher \
    "-DCMAKE_CXX_FLAGS=$(flags CPPFLAGS) $(flags CXXFLAGS) $maps" \
    "-DCMAKE_EXE_LINKER_FLAGS=$(flags LDFLAGS)" > "$build/configure.log"

rm -rf "$build/debs"
pids=
for suite in "$@"; do
    "$here/service-modules.sh" "$suite" "$build/package/$suite" > "$build/modules-$suite.log" 2>&1 &
    pids="$pids $!"
done
failed=0
for pid in $pids; do wait "$pid" || failed=1; done
[ $failed = 0 ] || { echo "build-debs.sh: the service's modules failed, see $build/modules-*.log" >&2; exit 1; }
for suite in "$@"; do "$here/make-deb.sh" "$build" "$suite" "$build/debs"; done
