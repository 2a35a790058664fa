# Two entry points: `make demo` and `make test`. Both install what is missing first.
BUILD ?= build
WINBUILD ?= build-win
JOBS ?= $(shell nproc)
GEN := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: all deps configure build demo test test-linux test-windows clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@if [ ! -f $(BUILD)/CMakeCache.txt ]; then cmake -S . -B $(BUILD) $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo; fi

build: configure
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	BUILD=$(CURDIR)/$(BUILD) bash demo/run.sh

# Linux first, then the Windows program under Wine (in that order, even with -j).
test: test-linux
	@$(MAKE) --no-print-directory test-windows

test-linux: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

test-windows: deps
	bash scripts/windows-test.sh $(WINBUILD) $(JOBS)

clean:
	rm -rf $(BUILD) $(WINBUILD)
