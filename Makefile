# Thin driver over CMake.  `make run` builds the release program and starts it
# in the current folder; `make test` builds and runs every test; `make bench`
# builds and runs the benchmarks.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build/release
CMAKE_FLAGS ?=
# Options for the program under `make run`, e.g. ARGS=--utf8.
ARGS ?=

# A build that is up to date prints nothing: CMake's "Built target" lines and
# make's directory lines are dropped, the compiler's words are kept.
SHELL := /bin/bash
.SHELLFLAGS := -o pipefail -c
QUIET_BUILD = grep -v -E '^\[ *[0-9]+%\] Built target ' || true

.PHONY: run program test build deps deps-program configure bench bench-build sanitize clean

run: program
	@./$(BUILD)/kvam $(ARGS)

# The program alone: needs neither GoogleTest nor Google Benchmark.
program: deps-program configure
	@cmake --build $(BUILD) --target kvam -j $(JOBS) -- --no-print-directory 2>&1 | { $(QUIET_BUILD); }
	@test -x $(BUILD)/kvam

# The program and the tests.
build: deps configure
	@cmake --build $(BUILD) --target kvam kvam_tests -j $(JOBS) -- --no-print-directory 2>&1 | { $(QUIET_BUILD); }
	@test -x $(BUILD)/kvam_tests || { echo "the tests were not built: is GoogleTest installed?" >&2; exit 1; }

configure:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

# Sanitizer build of the same tests (address and undefined behaviour).
sanitize:
	@$(MAKE) --no-print-directory test BUILD=build/sanitize CMAKE_FLAGS="-DKVAM_SANITIZE=ON -DKVAM_BENCH=OFF"

bench: bench-build
	@./$(BUILD)/kvam_bench

# The program and the benchmarks, for the timing scripts of bench/.
bench-build: deps configure
	@cmake --build $(BUILD) --target kvam kvam_bench kvam_population_loop -j $(JOBS) -- --no-print-directory 2>&1 | { $(QUIET_BUILD); }

# The build needs CMake and a C++20 compiler, the tests GoogleTest, the
# benchmarks Google Benchmark; on a fresh Debian machine the missing ones are
# installed here.
deps:
	@tools/install-deps

deps-program:
	@tools/install-deps program

clean:
	rm -rf build
