# The two commands of a new machine (Debian 12):
#   make run        installs what is missing, builds, and starts the Hub
#   make test       installs what is missing, builds, and runs the suite: the
#                   backup service's tests (beside the build), then every
#                   CTest program
# and, before a release or in CI:
#   make check-all  make test, then the Hub on a real Wayland desktop, then
#                   the suite again under AddressSanitizer and
#                   UndefinedBehaviorSanitizer, then the fuzz targets, then
#                   the package test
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
FUZZ_SECONDS ?= 50
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
DEBS := build-essential cmake ninja-build pkg-config qt6-base-dev qcoro-qt6-dev \
        libqrencode-dev libbenchmark-dev libgl-dev desktop-file-utils \
        dbus-daemon python3-dbusmock util-linux zbar-tools \
        ffmpeg libvips-tools libheif-examples appstream file
# Debian 13 splits libheif's codecs into plugins that Debian 12 does not have:
# the HEVC decoder the service's HEIC previews need, and the encoder its tests
# make HEIC photos with. Installed where the release has them.
HEIF_PLUGINS := libheif-plugin-libde265 libheif-plugin-x265
# Only the service's browser test needs a browser.
TEST_DEBS := chromium
# Only the desktop checks need the compositors, their panels and tools.
DESKTOP_DEBS := sway waybar grim qt6-wayland libglib2.0-bin dbus-daemon python3 util-linux
# Only the fuzz targets need clang.
FUZZ_DEBS := clang libclang-rt-14-dev
# The package's build tree, the Debian releases it is made for, and the tools.
PACKAGE_BUILD ?= build-package
PACKAGE_SUITES ?= bookworm trixie
PACKAGE_DEBS := dpkg-dev lintian debootstrap appstream file
# ccache, when it is there, keeps rebuilds short; nothing changes without it.
LAUNCHER := $(if $(shell command -v ccache 2>/dev/null),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

.PHONY: run test check-all test-asan test-fuzz test-desktops setup setup-fuzz setup-test build package package-test

# Installs the Debian packages of $(1) that are missing.
define install_missing
	@missing=$$(for p in $(1); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	    echo "Installing Debian packages:" $$missing; \
	    $(SUDO) apt-get update -qq && \
	    $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	fi
endef

# Installs those of $(1) that are missing and that this release has.
define install_available
	@missing=$$(for p in $(1); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'ok installed' || \
	    ! apt-cache show --no-all-versions $$p >/dev/null 2>&1 || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	    echo "Installing Debian packages:" $$missing; \
	    $(SUDO) apt-get update -qq && \
	    $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	fi
endef

setup:
	$(call install_missing,$(DEBS))
	$(call install_available,$(HEIF_PLUGINS))
	@command -v node >/dev/null && command -v npm >/dev/null || { \
	    $(SUDO) apt-get update -qq && \
	    $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq nodejs npm; }
	@if [ -f Server/package-lock.json ] && \
	    ! cmp -s Server/package-lock.json Server/node_modules/.package-lock.json.installed; then \
	    echo "Installing the backup service's npm packages"; \
	    (cd Server && npm ci --no-audit --no-fund) && \
	    cp Server/package-lock.json Server/node_modules/.package-lock.json.installed; \
	fi

setup-fuzz: setup
	$(call install_missing,$(FUZZ_DEBS))

setup-test: setup
	$(call install_missing,$(TEST_DEBS))

build: setup
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(LAUNCHER)
	cmake --build $(BUILD)

# The service's tests mostly wait on sockets and child processes: they run
# while the Hub builds, and their report follows the build's. The build runs
# at the lowest priority, the one the service gives its preview tools: at an
# equal priority the compilers would starve those tools and the tests that
# wait for previews would time out.
test: setup-test
	@mkdir -p $(BUILD)
	@(cd Server && npm test) >$(BUILD)/service-tests.log 2>&1 & service=$$!; \
	nice -n 19 $(MAKE) --no-print-directory build; built=$$?; \
	wait $$service; tested=$$?; \
	if [ $$tested -eq 0 ]; then grep -E '^# (tests|pass|fail|skipped|duration_ms) ' $(BUILD)/service-tests.log; \
	else cat $(BUILD)/service-tests.log; echo "The backup service's tests failed (above)."; fi; \
	[ $$built -eq 0 ] && [ $$tested -eq 0 ]
	QT_QPA_PLATFORM=offscreen ctest --test-dir $(BUILD) --output-on-failure -j2

check-all: test
	$(MAKE) --no-print-directory test-desktops
	$(MAKE) --no-print-directory test-asan
	$(MAKE) --no-print-directory test-fuzz
	$(MAKE) --no-print-directory package-test

# The Hub under a headless sway with waybar's tray started after it, in a
# private session bus and runtime folder; screenshots in
# $(BUILD)/screenshots/desktop.
test-desktops: build
	$(call install_missing,$(DESKTOP_DEBS))
	for check in tests/desktop/sway.sh; do \
	    timeout 300 $$check $(BUILD)/src/pelorin-hub $(BUILD)/screenshots/desktop || exit 1; \
	done

# The suite built with g++ -fsanitize=address,undefined at -O1, without the
# benchmarks; any report (LeakSanitizer's at exit included) ends the test
# that made it. Qt is not instrumented; the leaks reported from inside a system
# library are listed in tests/lsan.supp.
SANITIZE := -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
test-asan: setup
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Sanitize \
	    -DCMAKE_CXX_FLAGS_SANITIZE="-O1 -g1 $(SANITIZE)" \
	    -DCMAKE_EXE_LINKER_FLAGS_SANITIZE="$(SANITIZE)" \
	    -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON $(LAUNCHER)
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
# for the Node that release ships (packaging/service-modules.sh).
package: setup
	$(call install_missing,$(PACKAGE_DEBS))
	cmake -S . -B $(PACKAGE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
	    -DBUILD_TESTING=OFF -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON $(LAUNCHER)
	rm -rf $(PACKAGE_BUILD)/debs
	@# The native modules compile one file each for minutes: both at once.
	for suite in $(PACKAGE_SUITES); do \
	    packaging/service-modules.sh $$suite $(PACKAGE_BUILD)/package/$$suite > $(PACKAGE_BUILD)/modules-$$suite.log 2>&1 & \
	done; wait
	for suite in $(PACKAGE_SUITES); do packaging/make-deb.sh $(PACKAGE_BUILD) $$suite $(PACKAGE_BUILD)/debs || exit 1; done
	lintian --fail-on error,warning $(PACKAGE_BUILD)/debs/*.deb

# The clean systems are made afresh on every run and removed at its end.
package-test: package
	rm -rf $(PACKAGE_BUILD)/package-test
	$(SUDO) packaging/package-test.sh $(PACKAGE_BUILD)/package-test $(PACKAGE_BUILD)/debs/*.deb
	$(SUDO) rm -rf $(PACKAGE_BUILD)/package-test

run: build
	@if [ -z "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	    echo "No graphical session: the Hub runs without windows and supervises the backup service."; \
	fi
	exec $(BUILD)/src/pelorin-hub
