# Thin driver over CMake.  `make run` builds the release program and starts it
# in the current folder; `make test` builds and runs every test; `make bench`
# builds and runs the benchmarks.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build/release
BUILD_TYPE ?= Release
CMAKE_FLAGS ?=
# What `make test`, `make bench` and the fuzz targets build besides the
# program: the tests, the benchmarks, the fuzz runner, warnings as errors.
DEV_FLAGS ?= -DBUILD_TESTING=ON -DKVAM_BENCH=ON -DKVAM_FUZZ=ON -DKVAM_WERROR=ON
# Options for the program under `make run`, e.g. ARGS=--utf8.
ARGS ?=

# A build that is up to date prints nothing: CMake's "Built target" lines and
# make's directory lines are dropped, the compiler's words are kept.
SHELL := /bin/bash
.SHELLFLAGS := -o pipefail -c
QUIET_BUILD = grep -v -E '^\[ *[0-9]+%\] Built target ' || true

.PHONY: run program test build deps deps-program configure configure-dev bench bench-build sanitize tsan clean \
	fuzz-sessions sanitize-fuzz-sessions fuzz

run: program
	@./$(BUILD)/kvam $(ARGS)

# The program alone: needs neither GoogleTest nor Google Benchmark.
program: deps-program configure
	@cmake --build $(BUILD) --target kvam -j $(JOBS) -- --no-print-directory 2>&1 | { $(QUIET_BUILD); }
	@test -x $(BUILD)/kvam

# The program, the tests and everything else the build holds.
build: deps configure-dev
	@cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory 2>&1 | { $(QUIET_BUILD); }
	@test -x $(BUILD)/kvam_unit_tests || { echo "the tests were not built: is GoogleTest installed?" >&2; exit 1; }

# The program's build keeps whatever options the build folder was given.
configure:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null

configure-dev:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(DEV_FLAGS) $(CMAKE_FLAGS) >/dev/null

# Every test; `make test LABEL=unit` (or binary, terminal, README, tools,
# python) runs the tests of one kind.
LABEL ?=
test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600 $(if $(LABEL),-L '^$(LABEL)$$')

# Sanitizer build of the same tests (address and undefined behaviour), in the
# Debug configuration: the array range assertions are on.
sanitize:
	@$(MAKE) --no-print-directory test BUILD=build/sanitize BUILD_TYPE=Debug CMAKE_FLAGS="-DKVAM_SANITIZE=ON -DKVAM_BENCH=OFF -DKVAM_PYTHON=OFF"

# Sessions in eight threads at once, built with the thread sanitizer: any
# report fails.
tsan: deps
	@cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DKVAM_TSAN=ON -DKVAM_BENCH=OFF \
	  -DKVAM_FUZZ=OFF >/dev/null
	@cmake --build build/tsan --target kvam_threads_test -j $(JOBS) -- --no-print-directory 2>&1 | { $(QUIET_BUILD); }
	@TSAN_OPTIONS="halt_on_error=1 exitcode=66" build/tsan/kvam_threads_test

bench: bench-build
	@./$(BUILD)/kvam_bench

# The program and the benchmarks, for the timing scripts of bench/.
bench-build: deps configure-dev
	@cmake --build $(BUILD) --target kvam kvam_bench kvam_population_loop -j $(JOBS) -- --no-print-directory 2>&1 | { $(QUIET_BUILD); }

# Generated sessions of the whole system (tests/fuzz/): FUZZ_SECONDS from a
# fixed seed and as long from one that changes, both at once; a hang or a
# fault fails and leaves its case in fuzz-cases/.
FUZZ_SECONDS ?= 60
fuzz-sessions: deps configure-dev
	@cmake --build $(BUILD) --target kvam_fuzz_sessions -j $(JOBS) -- --no-print-directory 2>&1 | { $(QUIET_BUILD); }
	@FUZZ_ARGS="$(FUZZ_ARGS)" tests/fuzz/run-sessions $(BUILD)/kvam_fuzz_sessions $(FUZZ_SECONDS)

# The sanitizer build is many times slower: a session is a hang after 10 s of
# silence there, and is abandoned after a minute.
sanitize-fuzz-sessions:
	@$(MAKE) --no-print-directory fuzz-sessions BUILD=build/sanitize BUILD_TYPE=Debug CMAKE_FLAGS="-DKVAM_SANITIZE=ON -DKVAM_BENCH=OFF -DKVAM_PYTHON=OFF" \
	  FUZZ_ARGS="--silent-ms 10000 --time-ms 60000"

# The in-process fuzzer over the same sessions (libFuzzer; needs clang), for
# FUZZ_SECONDS; its corpus stays in build/fuzz/corpus.
fuzz:
	@cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ -DKVAM_LIBFUZZER=ON \
	  -DKVAM_SANITIZE=ON -DKVAM_WERROR=OFF >/dev/null
	@cmake --build build/fuzz --target kvam_fuzz -j $(JOBS) -- --no-print-directory 2>&1 | { $(QUIET_BUILD); }
	@mkdir -p build/fuzz/corpus
	@build/fuzz/kvam_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=20 -rss_limit_mb=4096 -max_len=4096 -len_control=0 \
	  -artifact_prefix=$(CURDIR)/build/fuzz/ $(CURDIR)/build/fuzz/corpus

# The build needs CMake and a C++20 compiler, the tests GoogleTest, the
# benchmarks Google Benchmark; on a fresh Debian machine the missing ones are
# installed here.
deps:
	@tools/install-deps

deps-program:
	@tools/install-deps program

clean:
	rm -rf build
