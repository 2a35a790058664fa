# Two entry points: `make demo` and `make test`. Both install what is missing first.
BUILD ?= build
WINBUILD ?= build-win
JOBS ?= $(shell nproc)
GEN := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

ASANBUILD ?= build-asan
FUZZBUILD ?= build-fuzz
FUZZ_TIME ?= 20
FUZZ_TARGETS := library messages messages_disk setup keys video form colours sql calc vorl_source vorl_module devcap components bmp gif metafile image tiff xml_import print_settings png jpeg dde clipboard mime
SAN_ENV := ASAN_OPTIONS=detect_leaks=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp

.PHONY: all deps deps-windows configure build demo test test-linux test-windows sanitize fuzz monkey clean

all: build

# The Linux tool chain; the Windows cross compiler, Wine and tmux only for the
# Windows tests (about 1.2 GB more).
deps:
	@bash scripts/install-deps.sh

deps-windows:
	@bash scripts/install-deps.sh windows

# The build with its tests (FW_TESTS, on unless a demo build turned it off).
configure: deps
	@bash scripts/check-disk.sh $(BUILD) 5
	cmake -S . -B $(BUILD) $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFW_TESTS=ON -DFW_WARNINGS=ON >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The sample alone: only the build half is installed; a fresh build is
# configured without the tests (with the full build's warnings), and only
# what the sample and the README's
# walk-through use is built (the engine, the system and report writer
# libraries, the sample's files, our programs). DB=sqlite runs it on SQLite through ODBC, DB=postgresql on a private
# PostgreSQL server started for the run, instead of the built-in engine.
DB ?= trn
demo:
	@bash scripts/install-deps.sh demo $(DB)
	@if [ ! -f $(BUILD)/CMakeCache.txt ]; then cmake -S . -B $(BUILD) $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFW_TESTS=OFF -DFW_WARNINGS=ON >/dev/null; \
	 else cmake -S . -B $(BUILD) -DFW_WARNINGS=ON >/dev/null; fi
	cmake --build $(BUILD) -j $(JOBS) --target fw_demo
	BUILD=$(CURDIR)/$(BUILD) FWDEMO_ENGINE=$(DB) bash demo/run.sh

# Linux first, then the Windows program under Wine (in that order, even with -j).
test: test-linux
	@$(MAKE) --no-print-directory test-windows

test-linux: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

test-windows: deps-windows
	@bash scripts/check-disk.sh $(WINBUILD) 5
	bash scripts/windows-test.sh $(WINBUILD) $(JOBS)

# The Linux tests built with the address and undefined-behaviour sanitizers
# (not part of `make test`: it doubles the build time).
sanitize: deps
	@if [ ! -f $(ASANBUILD)/CMakeCache.txt ]; then cmake -S . -B $(ASANBUILD) $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFW_SANITIZE=ON; fi
	cmake --build $(ASANBUILD) -j $(JOBS)
	cd $(ASANBUILD) && $(SAN_ENV) ctest --output-on-failure -j $(JOBS) --timeout 600

# The libFuzzer targets (clang), each run FUZZ_TIME seconds from the seeds the
# build makes; findings go to $(FUZZBUILD)/fuzz/findings/<target>/.
fuzz: deps
	@if [ ! -f $(FUZZBUILD)/CMakeCache.txt ]; then CC=clang CXX=clang++ cmake -S . -B $(FUZZBUILD) $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFW_FUZZ=ON; fi
	cmake --build $(FUZZBUILD) -j $(JOBS) --target fuzz_all
	@set -e; for t in $(FUZZ_TARGETS); do \
	  work=$(FUZZBUILD)/fuzz/work/$$t; found=$(FUZZBUILD)/fuzz/findings/$$t; \
	  mkdir -p $$work $$found; echo "fuzz_$$t: $(FUZZ_TIME) s"; \
	  $(SAN_ENV) $(FUZZBUILD)/bin/fuzz_$$t -max_total_time=$(FUZZ_TIME) -timeout=10 -rss_limit_mb=2048 \
	    -print_final_stats=1 -artifact_prefix=$$found/ $$work $(FUZZBUILD)/fuzz/corpus/$$t 2>$$found/log.txt \
	    || { tail -40 $$found/log.txt; exit 1; }; \
	  grep -E "^stat::number_of_executed_units" $$found/log.txt || true; \
	done

# Random keys into the sample application under the sanitizers, session
# after session (a new seed each, from MONKEY_SEED on) for MONKEY_TIME
# seconds; each failure keeps its seed and shortened keys in
# $(ASANBUILD)/monkey-failures/, played again with
# `$(ASANBUILD)/bin/fwmonkey -k system/keys.txt -r FILE`.
MONKEY_TIME ?= 600
MONKEY_SEED ?= $(shell date +%s)
monkey: deps
	@if [ ! -f $(ASANBUILD)/CMakeCache.txt ]; then cmake -S . -B $(ASANBUILD) $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFW_SANITIZE=ON; fi
	cmake --build $(ASANBUILD) -j $(JOBS)
	$(SAN_ENV) $(ASANBUILD)/bin/fwmonkey -k system/keys.txt -s $(MONKEY_SEED) -t $(MONKEY_TIME) \
	  -o $(ASANBUILD)/monkey-failures -v

clean:
	rm -rf $(BUILD) $(WINBUILD)
