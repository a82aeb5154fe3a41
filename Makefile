# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: Pelorin Hub contributors
# The two commands of a new machine (Debian 12):
#   make run        installs what is missing, builds, and starts the Hub
#   make test       installs what is missing, builds, and runs the suite: the
#                   backup service's tests (beside the build), then every
#                   CTest program
# and, before a release or in CI:
#   make check-all  make test, then the licence check (reuse lint: every
#                   file names its licence and copyright), the windows read
#                   through AT-SPI as a screen reader reads them, the Hub on a
#                   real Wayland desktop, the suite again under AddressSanitizer
#                   and UndefinedBehaviorSanitizer, the fuzz targets, then the
#                   package test
# and for a Debian package:
#   make package       pelorin-hub_<version>+deb12_<arch>.deb for Debian 12 and
#                      ..._<version>+deb13_<arch>.deb for Debian 13, in
#                      build-package/debs, checked by lintian
#   make package-test  the packages installed into clean Debian 12 and 13
#                      systems (debootstrap), run there without a display,
#                      and removed again
BUILD ?= build
# The sanitizer build of the suite, and how long each fuzz target runs.
ASAN_BUILD ?= build-asan
FUZZ_SECONDS ?= 30
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
DEBS := build-essential cmake ninja-build pkg-config qt6-base-dev qcoro-qt6-dev \
        libqrencode-dev libbenchmark-dev libgl-dev desktop-file-utils \
        dbus-daemon python3-dbusmock util-linux zbar-tools \
        ffmpeg libvips-tools libheif-examples appstream file
# Debian 13 splits libheif's codecs into plugins that Debian 12 does not have:
# the HEVC decoder the service's HEIC previews need, and the encoder its tests
# make HEIC photos with. $(call release_debs,N): DEBS and those Debian N needs
# besides (N empty: testing or unstable, which have the plugins).
DEBIAN_VERSION := $(shell . /etc/os-release 2>/dev/null && echo "$$VERSION_ID")
release_debs = $(DEBS) $(if $(filter 12,$(1)),,libheif-plugin-libde265 libheif-plugin-x265)
# Only the service's browser test needs a browser.
TEST_DEBS := chromium
# Only the screen reader's walk needs a virtual display and the
# accessibility bus with its Python reader.
A11Y_DEBS := xvfb at-spi2-core python3-pyatspi dbus-daemon
# Only the desktop checks need the compositors, their panels and tools;
# without the packages GNOME Shell recommends (its display manager among them).
DESKTOP_DEBS := sway waybar grim gnome-shell gnome-shell-extension-appindicator qt6-wayland libglib2.0-bin \
    dbus-daemon python3 util-linux
# Only the fuzz targets need clang (and its sanitizer runtimes, of the
# release's own clang).
FUZZ_DEBS := clang libclang-rt-dev
# The package's build tree, the Debian releases it is made for, and the tools.
PACKAGE_BUILD ?= build-package
PACKAGE_SUITES ?= bookworm trixie
PACKAGE_DEBS := dpkg-dev lintian devscripts debootstrap appstream file
# ccache, when it is there, keeps rebuilds short; nothing changes without it.
LAUNCHER := $(if $(shell command -v ccache 2>/dev/null),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

.PHONY: run test check-all check-licenses test-a11y test-desktops test-asan test-fuzz setup setup-debs \
        setup-service setup-fuzz setup-test build compile package package-test

# Installs the Debian packages of $(1) that are missing, with apt-get's
# options $(2).
define install_missing
	@missing=$$(for p in $(1); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	    echo "Installing Debian packages:" $$missing; \
	    $(SUDO) apt-get update -qq && \
	    $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $(2) $$missing; \
	fi
endef

setup: setup-debs
	@$(MAKE) --no-print-directory setup-service

# The Debian packages of this release, Node and npm.
setup-debs:
	$(call install_missing,$(call release_debs,$(DEBIAN_VERSION)))
	@command -v node >/dev/null && command -v npm >/dev/null || { \
	    $(SUDO) apt-get update -qq && \
	    $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq nodejs npm; }

# The backup service's npm packages, when the lock file changed since they were
# installed. Their native SQLite module compiles for a minute or more.
setup-service:
	@if [ -f Server/package-lock.json ] && \
	    ! cmp -s Server/package-lock.json Server/node_modules/.package-lock.json.installed; then \
	    echo "Installing the backup service's npm packages"; \
	    (cd Server && npm ci --no-audit --no-fund) && \
	    cp Server/package-lock.json Server/node_modules/.package-lock.json.installed; \
	fi

setup-fuzz: setup
	$(call install_missing,$(FUZZ_DEBS))

setup-test: setup-debs
	$(call install_missing,$(TEST_DEBS))

build: setup
	@$(MAKE) --no-print-directory compile

# Configures and builds $(BUILD); `build` sets up first.
compile:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(LAUNCHER)
	cmake --build $(BUILD)

# The service's npm packages install, then its tests run, while the Hub
# builds: the native module's compiler takes one core and the tests mostly
# wait on sockets and child processes. Their report follows the build's. The
# build runs at the lowest priority, the one the service gives its preview
# tools: at an equal priority the compilers would starve those tools and the
# tests that wait for previews would time out.
test: setup-test
	@mkdir -p $(BUILD)
	@($(MAKE) --no-print-directory setup-service && cd Server && npm test) >$(BUILD)/service-tests.log 2>&1 & service=$$!; \
	nice -n 19 $(MAKE) --no-print-directory compile; built=$$?; \
	wait $$service; tested=$$?; \
	if [ $$tested -eq 0 ]; then grep -E '^# (tests|pass|fail|skipped|duration_ms) ' $(BUILD)/service-tests.log; \
	else cat $(BUILD)/service-tests.log; echo "The backup service's npm packages or tests failed (above)."; fi; \
	[ $$built -eq 0 ] && [ $$tested -eq 0 ]
	QT_QPA_PLATFORM=offscreen ctest --test-dir $(BUILD) --output-on-failure -j2

# Every stage's Debian packages are installed first, in one go (the
# desktops' without their recommends, as test-desktops does); then each
# stage runs and says how long it took.
CHECK_STAGES := test check-licenses test-a11y test-desktops test-asan test-fuzz package-test
check-all:
	$(call install_missing,$(call release_debs,$(DEBIAN_VERSION)) $(TEST_DEBS) $(A11Y_DEBS) \
	    $(FUZZ_DEBS) $(PACKAGE_DEBS) reuse)
	$(call install_missing,$(DESKTOP_DEBS),--no-install-recommends)
	@for stage in $(CHECK_STAGES); do \
	    start=$$(date +%s); \
	    $(MAKE) --no-print-directory $$stage || exit 1; \
	    echo "check-all: $$stage passed in $$(( $$(date +%s) - start )) s"; \
	done

# Every file names its licence and copyright holders, in a comment at its top
# or, for files that cannot carry one, in .reuse/dep5.
check-licenses:
	$(call install_missing,reuse)
	reuse lint

# The Hub's windows read through AT-SPI, as a screen reader reads them, from
# the build of `make test`.
test-a11y: setup
	$(call install_missing,$(A11Y_DEBS))
	tests/a11y/atspi-walk.sh $(BUILD)

# The Hub under a headless sway with waybar's tray started after it, and
# under a headless GNOME Shell with and without its AppIndicator extension,
# each in a private session bus and runtime folder; screenshots in
# $(BUILD)/screenshots/desktop.
test-desktops: build
	$(call install_missing,$(DESKTOP_DEBS),--no-install-recommends)
	for check in tests/desktop/sway.sh tests/desktop/gnome.sh; do \
	    timeout 300 $$check $(BUILD)/src/pelorin-hub $(BUILD)/screenshots/desktop || exit 1; \
	done

# The suite built with g++ -fsanitize=address,undefined, without the
# benchmarks, unoptimised (a third less compiling than at -O1, for tests that
# mostly wait on Qt and child processes); any report (LeakSanitizer's at exit included) ends the test
# that made it. Qt is not instrumented; the leaks reported from inside a system
# library are listed in tests/lsan.supp. This build compiles every source file
# alone (no unity batches), so a file that lacks an include fails here.
SANITIZE := -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
test-asan: setup
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Sanitize \
	    -DCMAKE_CXX_FLAGS_SANITIZE="-O0 -g1 $(SANITIZE)" \
	    -DCMAKE_EXE_LINKER_FLAGS_SANITIZE="$(SANITIZE)" \
	    -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -DHUB_UNITY_BUILD=OFF $(LAUNCHER)
	cmake --build $(ASAN_BUILD)
	QT_QPA_PLATFORM=offscreen \
	ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	    ctest --test-dir $(ASAN_BUILD) --output-on-failure -j2

# Each fuzz target for FUZZ_SECONDS from its committed corpus (clang, libFuzzer).
test-fuzz: setup-fuzz
	fuzz/run.sh $(FUZZ_SECONDS)

# One package per Debian release: the service's native SQLite module is built
# for the Node that release ships (packaging/build-debs.sh). lintian checks
# them (any note about licences or hardening fails the build too), and
# hardening-check the program in each: PIE, stack protector, fortified
# functions, full RELRO. Not control-flow protection: Debian 12's C runtime
# objects, which every program built there links, carry no such mark.
LINTIAN_NOTES := hardening|licen[cs]e|copyright
package: setup
	$(call install_missing,$(PACKAGE_DEBS))
	packaging/build-debs.sh $(PACKAGE_BUILD) $(PACKAGE_SUITES)
	lintian --display-info --fail-on error,warning $(PACKAGE_BUILD)/debs/*.deb > $(PACKAGE_BUILD)/lintian.log; \
	    status=$$?; cat $(PACKAGE_BUILD)/lintian.log; [ $$status = 0 ]
	@! grep -E '^[EWIP]: [^ ]+: [^ ]*($(LINTIAN_NOTES))' $(PACKAGE_BUILD)/lintian.log || \
	    { echo "lintian notes licences or hardening (above)"; exit 1; }
	for deb in $(PACKAGE_BUILD)/debs/*.deb; do \
	    rm -rf $(PACKAGE_BUILD)/hardening && dpkg-deb -x $$deb $(PACKAGE_BUILD)/hardening && \
	    hardening-check --nocfprotection $(PACKAGE_BUILD)/hardening/usr/bin/pelorin-hub || exit 1; \
	done; rm -rf $(PACKAGE_BUILD)/hardening

# The packages built a second time, in another build folder, at another time
# and with another umask, must have the same bytes; then the clean systems,
# made afresh on every run and removed at its end.
package-test: package
	umask 077 && TZ=Pacific/Kiritimati packaging/build-debs.sh $(PACKAGE_BUILD)-again $(PACKAGE_SUITES)
	packaging/same-debs.sh $(PACKAGE_BUILD)/debs $(PACKAGE_BUILD)-again/debs
	rm -rf $(PACKAGE_BUILD)/package-test
	$(SUDO) env SETUP_DEBS_12="$(call release_debs,12) $(TEST_DEBS) $(FUZZ_DEBS) $(PACKAGE_DEBS)" \
	    SETUP_DEBS_13="$(call release_debs,13) $(TEST_DEBS) $(FUZZ_DEBS) $(PACKAGE_DEBS)" \
	    packaging/package-test.sh $(PACKAGE_BUILD)/package-test $(PACKAGE_BUILD)/debs/*.deb
	$(SUDO) rm -rf $(PACKAGE_BUILD)/package-test

run: build
	@if [ -z "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	    echo "No graphical session: the Hub runs without windows and supervises the backup service."; \
	fi
	exec $(BUILD)/src/pelorin-hub
