# The README's commands: `make run`, `make test`, `make install`,
# `make package`, `make bench`, and the Windows build's.
#
# Each command first installs the Debian packages it needs and lacks
# (setup/ensure-packages, from the list in setup/debian-packages);
# NO_INSTALL=1 skips that for those who manage their packages themselves.
BUILD_DIR ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)
NO_INSTALL ?=

# Short output: the build's own makes say nothing of the directories they
# enter.
MAKEFLAGS += --no-print-directory

ENSURE = $(if $(NO_INSTALL),@echo "NO_INSTALL: not checking the Debian packages of:",setup/ensure-packages)
# Every command says whether it builds the tests, so that none takes the
# setting from the last one's CMake cache: only the test commands build them.
CONFIGURE = cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) -DBUILD_TESTING=OFF
CONFIGURE_TESTS = cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) -DBUILD_TESTING=ON

.PHONY: all build test run install uninstall package bench windows windows-test windows-package clean

all: build

build:
	$(ENSURE) build
	$(CONFIGURE)
	cmake --build $(BUILD_DIR) -j$(JOBS)

# The three programs, then the example board in $(BUILD_DIR)/example-board,
# a nightly run there on today's date, and the colour file shown as a
# caller sees it.
run:
	$(ENSURE) build
	$(CONFIGURE)
	cmake --build $(BUILD_DIR) -j$(JOBS) --target run-example

test:
	$(ENSURE) build package test
	$(CONFIGURE_TESTS)
	cmake --build $(BUILD_DIR) -j$(JOBS)
	/usr/bin/python3 tools/brief_ctest.py --test-dir $(BUILD_DIR) --output-on-failure -j$(JOBS)

# `sudo make install` after `make`: the build is brought up to date as the
# owner of the build directory (of the checkout while there is none), never
# as root, so that no file in it becomes root's; only the copying is done as
# root, and the list of installed files it leaves in the build directory is
# given to that owner.
BUILD_OWNER = $(shell stat -c %u:%g $(BUILD_DIR) 2>/dev/null || stat -c %u:%g .)
AS_BUILD_OWNER = $(if $(and $(filter 0,$(shell id -u)),$(filter-out 0:%,$(BUILD_OWNER))),\
  setpriv --reuid=$(firstword $(subst :, ,$(BUILD_OWNER))) --regid=$(lastword $(subst :, ,$(BUILD_OWNER))) --init-groups)

install:
	$(ENSURE) build
	$(AS_BUILD_OWNER) $(CONFIGURE)
	$(AS_BUILD_OWNER) cmake --build $(BUILD_DIR) -j$(JOBS)
	cmake --install $(BUILD_DIR) $(if $(PREFIX),--prefix $(PREFIX))
	$(if $(AS_BUILD_OWNER),chown $(BUILD_OWNER) $(BUILD_DIR)/install_manifest.txt)

# `sudo make uninstall`: removes every file that the last `make install`
# listed in $(BUILD_DIR)/install_manifest.txt, then tqtoday's own
# directories (the documentation's) once they are empty; the system's, such
# as bin/, stay even when empty. Enabled board
# timers and their drop-ins are the sysop's (see the README's "Removing").
MANIFEST = $(BUILD_DIR)/install_manifest.txt

uninstall:
	@test -f $(MANIFEST) || { echo "make uninstall: $(MANIFEST) is not there: nothing was installed from $(BUILD_DIR) (make install writes it)" >&2; exit 2; }
	xargs -d '\n' -r rm -f -- < $(MANIFEST)
	xargs -d '\n' -r -n1 dirname < $(MANIFEST) | grep /tqtoday | sort -ru | xargs -d '\n' -r rmdir --ignore-fail-on-non-empty --
	rm -f $(MANIFEST)

# $(BUILD_DIR)/tqtoday_VERSION_amd64.deb, VERSION as project() in CMakeLists.txt sets it.
package:
	$(ENSURE) build package
	$(CONFIGURE)
	cmake --build $(BUILD_DIR) -j$(JOBS)
	cd $(BUILD_DIR) && cpack -G DEB

# Builds the program, then times it on generated boards (BENCH_FLAGS: see
# bench/run_bench.py --help).
bench:
	$(ENSURE) build bench
	$(CONFIGURE)
	cmake --build $(BUILD_DIR) -j$(JOBS) --target tqtoday tqcheck tqimport
	/usr/bin/python3 bench/run_bench.py --build-dir $(BUILD_DIR) $(BENCH_FLAGS)

# The 64-bit Windows build, cross-compiled with mingw-w64:
# $(WINDOWS_BUILD_DIR)/TQTODAY.EXE, TQCHECK.EXE and TQIMPORT.EXE.
# windows-test runs its tests under wine, the programs against the Linux
# build among them; windows-package makes the zip
# $(WINDOWS_BUILD_DIR)/tqtoday-VERSION-win64.zip.
WINDOWS_BUILD_DIR ?= build-windows
WINDOWS_CMAKE_FLAGS ?=
WINDOWS_CONFIGURE_WITH = cmake -S . -B $(WINDOWS_BUILD_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  $(WINDOWS_CMAKE_FLAGS) -DBUILD_TESTING=$(1)
WINDOWS_CONFIGURE = $(call WINDOWS_CONFIGURE_WITH,OFF)
WINDOWS_CONFIGURE_TESTS = $(call WINDOWS_CONFIGURE_WITH,ON)

windows:
	$(ENSURE) build windows
	$(WINDOWS_CONFIGURE)
	cmake --build $(WINDOWS_BUILD_DIR) -j$(JOBS)

windows-test:
	$(ENSURE) build package test windows
	$(CONFIGURE_TESTS)
	cmake --build $(BUILD_DIR) -j$(JOBS)
	$(WINDOWS_CONFIGURE_TESTS)
	cmake --build $(WINDOWS_BUILD_DIR) -j$(JOBS)
	bash tests/e2e_windows/run_windows_tests.sh $(WINDOWS_BUILD_DIR) $(BUILD_DIR)

windows-package: windows
	cd $(WINDOWS_BUILD_DIR) && cpack -G ZIP

clean:
	rm -rf $(BUILD_DIR) $(WINDOWS_BUILD_DIR)
