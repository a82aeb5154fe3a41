# The two commands of a new machine (Debian 12):
#   make run    installs what is missing, builds, and starts the Hub
#   make test   installs what is missing, builds, and runs every test
BUILD ?= build
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
DEBS := build-essential cmake ninja-build pkg-config qt6-base-dev qcoro-qt6-dev \
        libqrencode-dev libbenchmark-dev libgl-dev desktop-file-utils \
        dbus-daemon python3-dbusmock util-linux

.PHONY: run test setup build

setup:
	@missing=$$(for p in $(DEBS); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	    echo "Installing Debian packages:" $$missing; \
	    $(SUDO) apt-get update -qq && \
	    $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	fi
	@command -v node >/dev/null && command -v npm >/dev/null || { \
	    $(SUDO) apt-get update -qq && \
	    $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq nodejs npm; }
	@if [ -f Server/package-lock.json ] && \
	    ! cmp -s Server/package-lock.json Server/node_modules/.package-lock.json.installed; then \
	    echo "Installing the backup service's npm packages"; \
	    (cd Server && npm ci --no-audit --no-fund) && \
	    cp Server/package-lock.json Server/node_modules/.package-lock.json.installed; \
	fi

build: setup
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD)

test: build
	@if [ -f Server/package.json ]; then cd Server && npm test; fi
	QT_QPA_PLATFORM=offscreen ctest --test-dir $(BUILD) --output-on-failure -j2

run: build
	@if [ -z "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	    echo "No graphical session: the Hub runs without windows and supervises the backup service."; \
	fi
	exec $(BUILD)/src/pelorin-hub
