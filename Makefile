# The README's commands: `make run`, `make test`, `make install`, `make bench`.
BUILD_DIR ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)

.PHONY: all configure build test run install clean bench windows windows-test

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

# The 64-bit Windows build, cross-compiled with mingw-w64:
# $(WINDOWS_BUILD_DIR)/src/TQTODAY.EXE. windows-test runs its tests under
# wine, the program against the Linux build among them.
WINDOWS_BUILD_DIR ?= build-windows
WINDOWS_CMAKE_FLAGS ?=

windows:
	cmake -S . -B $(WINDOWS_BUILD_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake $(WINDOWS_CMAKE_FLAGS)
	cmake --build $(WINDOWS_BUILD_DIR) -j$(JOBS)

windows-test: windows build
	bash tests/e2e_windows/run_windows_tests.sh $(WINDOWS_BUILD_DIR) $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)
