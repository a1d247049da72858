# Quick start: `make run` and `make test`. Each installs what is missing,
# configures, builds and then runs. CI (CI=true) builds with warnings as errors.
PRESET ?= $(if $(CI),ci,dev)
BUILD := build/$(PRESET)
# CI treats warnings as errors in the build it tests (ASan+UBSan, every
# test) and the one it packs (optimised).
WERROR := $(if $(CI),-DSUNDREL_WARNINGS_AS_ERRORS=ON)
FUZZ_SECONDS ?= 60
FUZZ_SMOKE_SECONDS ?= 15
SCRATCH := scratch

.PHONY: all deps build test unit-tests fuzz fuzz-smoke fuzz-build run demo bench package asan tsan format clean

all: build

deps:
	@bash scripts/install-deps

build: deps
	cmake --preset $(PRESET) >/dev/null
	cmake --build --preset $(PRESET)

unit-tests: build
	ctest --preset $(PRESET) --output-on-failure -j2

# The suite in the normal build, again under ASan+UBSan, the concurrency
# tests under TSan, then the fuzz smoke run. CI runs the suite under
# ASan+UBSan only (the same tests, with every check), which saves it a
# whole optimised build of the tests; its optimised build is the package's.
test: $(if $(CI),,unit-tests) asan tsan fuzz-smoke

# Every libFuzzer target (tests/fuzz) under AddressSanitizer and UBSan,
# seeded with inputs of our own: FUZZ_SECONDS each with `make fuzz`, a short
# run each for CI.
fuzz: fuzz-build
	bash scripts/fuzz-all build/fuzz $(FUZZ_SECONDS)

fuzz-smoke: fuzz-build
	bash scripts/fuzz-all build/fuzz $(FUZZ_SMOKE_SECONDS)

fuzz-build: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz --target fuzzers sundrel-synth

# The desktop program, in a scratch working folder with a config.ini and a
# sample recording pair in its storage folder.
# Builds only what it runs; `make test` builds the rest.
run: deps
	cmake --preset $(PRESET) >/dev/null
	cmake --build --preset $(PRESET) --target sundrel sundrel-synth sundrel-boxsim
	bash scripts/run-sundrel $(BUILD) $(SCRATCH)/run

# A sample recording pair, analysed on the command line.
demo: build
	rm -rf $(SCRATCH)/sample && mkdir -p $(SCRATCH)/sample
	$(BUILD)/tools/sundrel-synth --length 1250 --start 35200 --left 65:0.06,240:0.05 \
	    --right 450:0.07,1500:0.04 --spikes 20 --line 京沪线下行 --department 北京工务段 \
	    --staff 张工 --time 20261210223000 $(SCRATCH)/sample >/dev/null
	$(BUILD)/tools/kestova analyse --limits 0.1,0.1,0.1,0.1 \
	    $(SCRATCH)/sample/20261210223000_left.raw $(SCRATCH)/sample/20261210223000_right.raw

bench: deps
	cmake --preset release >/dev/null
	cmake --build --preset release --target analyse_bench assessment_bench
	build/release/bench/analyse_bench
	build/release/bench/assessment_bench

# The Debian package, build/package/sundrel_<version>_amd64.deb: a release
# build installed under /usr, without tests and benchmarks.
# At -O2, as Debian builds its packages (GCC 12 warns falsely inside
# std::string at -O3); in CI with warnings as errors, so that the optimised
# build is checked too.
package: deps
	cmake --preset package $(WERROR) >/dev/null
	cmake --build --preset package
	rm -f build/package/sundrel_*.deb
	cpack --preset package

asan: deps
	cmake --preset asan $(WERROR) >/dev/null
	cmake --build --preset asan
	ctest --preset asan -j2

# The tests labelled `concurrency` (cross-thread messages, serial ports,
# acquisition channels) under ThreadSanitizer.
tsan: deps
	cmake --preset tsan >/dev/null
	cmake --build --preset tsan --target concurrency_tests
	ctest --preset tsan -L concurrency -j2

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build $(SCRATCH)
