# The README's commands: `make run`, `make test`, `make install`, `make bench`.
BUILD_DIR ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)

.PHONY: all configure build test run install clean bench

all: build

configure:
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR) -j$(JOBS)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j$(JOBS)

run: build
	cmake --build $(BUILD_DIR) --target run-example

install: build
	cmake --install $(BUILD_DIR) $(if $(PREFIX),--prefix $(PREFIX))

# Builds the program, then times it on generated boards (BENCH_FLAGS: see
# bench/run_bench.py --help).
bench: configure
	cmake --build $(BUILD_DIR) -j$(JOBS) --target tqtoday
	/usr/bin/python3 bench/run_bench.py --build-dir $(BUILD_DIR) $(BENCH_FLAGS)

clean:
	rm -rf $(BUILD_DIR)
