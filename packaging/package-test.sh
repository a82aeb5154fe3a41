#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: Pelorin Hub contributors
# Installs the Hub's packages into clean Debian systems and checks that the
# installed Hub works there without a display:
#   package-test.sh WORK-FOLDER PACKAGE...
# For each package (pelorin-hub_*+deb12_*.deb goes to Debian 12, +deb13 to
# Debian 13) it copies a clean system made by debootstrap (made once per
# WORK-FOLDER), installs the package with apt from Debian's archive, sets up
# one profile as an ordinary user with a new home folder, starts the Hub,
# checks that the backup service answers /health on the profile's port and
# that the library inspection runs on Debian's Node, then removes the package
# and checks that none of its files is left. Needs root.
# SETUP_DEBS_12 and SETUP_DEBS_13, when set, are the Debian packages `make
# setup` and its kin install on that release: each clean system must have
# them all.
set -eu
work=$(realpath -m "$1"); shift
mirror=http://deb.debian.org/debian
mkdir -p "$work"

step() { printf '[package-test %s] %s\n' "$suite" "$*"; }
fail() { printf '[package-test %s] FAILED: %s\n' "$suite" "$*" >&2; exit 1; }

root=
cleanup() {
    [ -n "$root" ] || return 0
    # Ends whatever the test started in the system, then its mounts.
    for pid_dir in /proc/[0-9]*; do
        [ "$(readlink "$pid_dir/root" 2>/dev/null)" = "$root" ] && kill -9 "${pid_dir#/proc/}" 2>/dev/null || true
    done
    umount "$root/proc" 2>/dev/null || true
}
trap cleanup EXIT INT TERM

in_root() { chroot "$root" "$@"; }
as_user() {
    chroot --userspec=ana:ana "$root" env -i HOME=/home/ana USER=ana LANG=C.UTF-8 \
        PATH=/usr/bin:/bin XDG_RUNTIME_DIR=/home/ana/.run "$@"
}

suite_of() {
    case $1 in
        *+deb12_*) echo bookworm ;;
        *+deb13_*) echo trixie ;;
        *) echo "package-test.sh: no Debian release in the name of $1" >&2; exit 2 ;;
    esac
}

# A clean system per release, made by debootstrap; all at once, as most of
# the time goes to downloads.
make_base() {
    base=$work/base-$1
    rm -rf "$base"
    debootstrap --variant=minbase "$1" "$base" "$mirror" > "$work/debootstrap-$1.log" 2>&1 || return 1
    printf 'deb %s %s main\ndeb http://deb.debian.org/debian-security %s-security main\n' \
        "$mirror" "$1" "$1" > "$base/etc/apt/sources.list"
    # A throwaway system: dpkg need not sync every file it writes.
    echo force-unsafe-io > "$base/etc/dpkg/dpkg.cfg.d/unsafe-io"
    cp /etc/resolv.conf "$base/etc/resolv.conf"
    chroot "$base" apt-get -qq update >> "$work/debootstrap-$1.log" 2>&1 || return 1
    touch "$base/.ready"
}
for deb in "$@"; do
    suite=$(suite_of "$deb")
    if [ ! -f "$work/base-$suite/.ready" ]; then
        step "creating a clean Debian $suite with debootstrap"
        make_base "$suite" &
    fi
done
wait

for deb in "$@"; do
    deb=$(realpath "$deb")
    suite=$(suite_of "$deb")
    base=$work/base-$suite
    [ -f "$base/.ready" ] || fail "no clean system, see $work/debootstrap-$suite.log"
    root=$work/$suite
    rm -rf "$root"
    cp -a "$base" "$root"
    mount -t proc proc "$root/proc"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    cp "$deb" "$root/tmp/"
    before=$work/files-before-$suite
    (cd "$root" && find usr etc -xdev | sort) > "$before"

    case $suite in bookworm) setup_debs=${SETUP_DEBS_12:-} ;; *) setup_debs=${SETUP_DEBS_13:-} ;; esac
    if [ -n "$setup_debs" ]; then
        step "make setup's packages install here"
        # shellcheck disable=SC2086 # a list of names
        in_root apt-get install -s -qq --no-install-recommends $setup_debs > "$work/setup-$suite.log" 2>&1 \
            || { cat "$work/setup-$suite.log"; fail "make setup's packages do not install on Debian $suite"; }
    fi

    step "installing $(basename "$deb")"
    in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        "/tmp/$(basename "$deb")" > "$work/install-$suite.log" 2>&1 || { cat "$work/install-$suite.log"; fail "apt install"; }
    in_root dpkg-query -W -f='${Version} ${Installed-Size} kB installed\n' pelorin-hub
    in_root node --version
    in_root dpkg -L pelorin-hub | sort > "$work/package-files-$suite"

    in_root useradd --create-home --shell /bin/sh ana
    in_root install -d -o ana -g ana -m 700 /home/ana/.run
    as_user pelorin-hub --help > /dev/null || fail "pelorin-hub --help"
    as_user mkdir -p /home/ana/Photos
    step "one profile, then the Hub without a display"
    as_user pelorin-hub setup Ana /home/ana/Photos/Ana || fail "pelorin-hub setup"
    as_user sh -c 'pelorin-hub > /home/ana/hub.log 2>&1 &'
    # A command run while the Hub is still starting may take the instance lock
    # first, and the Hub then leaves: the commands below wait for the Hub's
    # socket, which it opens once it holds the lock.
    for _ in $(seq 1 60); do
        [ -S "$root/home/ana/.run/pelorin-hub.sock" ] && break
        sleep 0.5
    done

    status=
    for _ in $(seq 1 60); do
        status=$(as_user pelorin-hub status --json 2> /dev/null) || status=
        port=$(printf '%s' "$status" | in_root node -e '
            const s = JSON.parse(require("fs").readFileSync(0, "utf8"));
            const p = (s.profiles || []).find((x) => x.port);
            if (p) process.stdout.write(String(p.port));' 2> /dev/null) || port=
        if [ -n "$port" ] && as_user node -e '
            require("http").get("http://127.0.0.1:'"$port"'/health", (r) => process.exit(r.statusCode === 200 ? 0 : 1))
                .on("error", () => process.exit(1));'; then
            break
        fi
        port=
        sleep 1
    done
    [ -n "$port" ] || { cat "$root/home/ana/hub.log"; printf '%s\n' "$status"; fail "the service did not answer /health"; }
    step "the service answers /health on port $port"
    as_user pelorin-hub status > /dev/null || fail "pelorin-hub status"
    info=$(as_user node /usr/share/pelorin-hub/Server/tools/library-info.js /home/ana/Photos/Ana --count) \
        || fail "library-info"
    printf '%s' "$info" | grep -q '"devices"' || fail "library-info printed $info"
    printf '%s' "$info" | grep -q '"readError"' && fail "library-info could not read the library: $info"
    step "library-info: $info"

    hub=
    for pid_dir in /proc/[0-9]*; do
        [ "$(readlink "$pid_dir/root")" = "$root" ] && [ "$(cat "$pid_dir/comm")" = pelorin-hub ] && hub=${pid_dir#/proc/}
    done
    [ -n "$hub" ] && kill -TERM "$hub"
    for _ in $(seq 1 30); do [ -d "/proc/$hub" ] || break; sleep 0.5; done
    [ -d "/proc/$hub" ] && fail "the Hub did not end on SIGTERM"

    step "removing the package"
    in_root env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq pelorin-hub > /dev/null 2>&1 || fail "apt remove"
    left=$(while read -r file; do
        if [ -e "$root$file" ] && [ ! -d "$root$file" ]; then echo "$file"; fi
    done < "$work/package-files-$suite")
    [ -z "$left" ] || fail "files left after removal: $left"
    [ -e "$root/usr/share/pelorin-hub" ] && fail "/usr/share/pelorin-hub is left after removal"
    [ -f "$root/home/ana/.config/TessalyHub/config.json" ] || fail "the user's configuration went with the package"
    step "passed"
    cleanup
    root=
    rm -rf "$work/$suite"
done
