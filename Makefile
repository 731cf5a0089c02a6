# Thin driver over CMake.  `make run` builds the release program and starts it
# in the current folder; `make test` builds and runs every test.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build/release
CMAKE_FLAGS ?=

.PHONY: run test build deps bench sanitize clean

run: build
	@./$(BUILD)/kvam

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@test -x $(BUILD)/kvam

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

# Sanitizer build of the same tests (address and undefined behaviour).
sanitize:
	@$(MAKE) --no-print-directory test BUILD=build/sanitize CMAKE_FLAGS="-DKVAM_SANITIZE=ON -DKVAM_BENCH=OFF"

bench: build
	@./$(BUILD)/kvam_bench

# The build needs CMake, a C++20 compiler, GoogleTest and Google Benchmark;
# on a fresh Debian machine the missing ones are installed here.
deps:
	@tools/install-deps

clean:
	rm -rf build
