# Two commands do all set-up from a fresh clone:
#   make run    builds the program and starts it in examples/ (type the answers at the prompts)
#   make test   builds everything with warnings as errors and runs every test
# BUILD names the build folder; CMAKE_FLAGS passes options to CMake (after ours, so they win).
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)

# What the tests and benchmarks need, as Debian names it (the CI script installs the same).
TEST_PACKAGES = libgtest-dev libgmock-dev libbenchmark-dev
# respx_gather's command line (header-only); without it respx_gather is left out of `make run`'s
# build, and `make test`, the cross builds and the packages install it.
CLI11_PACKAGES = libcli11-dev
CLI11_HEADER = /usr/include/CLI/CLI.hpp

# Cross builds: Windows x86-64 (MinGW-w64) and Linux arm64, each in a folder of its own.
WINDOWS_BUILD ?= build-windows
ARM64_BUILD ?= build-arm64
WINDOWS_PACKAGES = g++-mingw-w64-x86-64-posix
ARM64_PACKAGES = g++-aarch64-linux-gnu
WINE_PACKAGES = wine64 wine
QEMU_PACKAGES = qemu-user
GOOGLETEST_SOURCES = googletest
# Wine keeps its state in a prefix of its own, made at the first start (about 10 s).
export WINEDEBUG = -all
export WINEPREFIX = $(abspath $(WINDOWS_BUILD))/wineprefix
QEMU = qemu-aarch64 -L /usr/aarch64-linux-gnu

.PHONY: configure build program run test googletest clean windows arm64 test-windows \
  test-arm64 host-e2e gather

configure:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Only the program, so that a first `make run` starts quickly. It needs neither GoogleTest nor
# Google Benchmark, and a new compiler's new warning never stops it.
program:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DRESPX_WERROR=OFF -DRESPX_REQUIRE_GATHER=OFF \
	  $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target respx_7waves

run: program
	cd examples && ../$(BUILD)/bin/respx_7waves

# A build folder without tests (GoogleTest missing, or left out by CMAKE_FLAGS) is a failure,
# never a pass: the configured tests are counted before the build, ctest refuses to run none.
test: googletest
	@$(call need_file,$(CLI11_HEADER),$(CLI11_PACKAGES))
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DRESPX_WERROR=ON \
	  -DRESPX_REQUIRE_GATHER=ON $(CMAKE_FLAGS)
	@ctest --test-dir $(BUILD) -N | grep -q '^Total Tests: [1-9]' || { \
	  echo "make test: no tests are configured in $(BUILD); see the CMake messages above."; \
	  exit 1; }
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j $(JOBS)

# GoogleTest's headers, as the compiler finds them. Where they are missing: installed when we are
# root with apt-get, otherwise the command to run is shown and make stops.
googletest:
	@if printf '#include <gtest/gtest.h>\n#include <gmock/gmock.h>\n' | \
	    $(CXX) -E -x c++ - >/dev/null 2>&1; then \
	  :; \
	elif [ "$$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then \
	  echo "GoogleTest is missing: installing $(TEST_PACKAGES)"; \
	  apt-get update -qq && apt-get install -y $(TEST_PACKAGES); \
	elif command -v apt-get >/dev/null 2>&1; then \
	  echo "GoogleTest is missing. Install it, then run make test again:"; \
	  echo "  sudo apt-get install -y $(TEST_PACKAGES)"; \
	  exit 1; \
	else \
	  echo "GoogleTest is missing. Install GoogleTest and Google Mock (headers, libraries and"; \
	  echo "CMake files) with this system's package manager, then run make test again."; \
	  exit 1; \
	fi

# respx_7waves.exe and respx_gather.exe: Release, static, no DLL beyond the system ones. Without
# CLI11 (installed here when we are root) CMake stops: the packages carry both programs.
windows:
	@$(call need,x86_64-w64-mingw32-g++-posix,$(WINDOWS_PACKAGES))
	@$(call need_file,$(CLI11_HEADER),$(CLI11_PACKAGES))
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DRESPX_BENCH=OFF -DRESPX_WERROR=OFF \
	  -DRESPX_REQUIRE_GATHER=ON
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target respx_7waves respx_gather

arm64:
	@$(call need,aarch64-linux-gnu-g++,$(ARM64_PACKAGES))
	@$(call need_file,$(CLI11_HEADER),$(CLI11_PACKAGES))
	cmake -S . -B $(ARM64_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DRESPX_BENCH=OFF -DRESPX_WERROR=OFF \
	  -DRESPX_REQUIRE_GATHER=ON
	cmake --build $(ARM64_BUILD) -j $(JOBS) --target respx_7waves respx_gather

# respx_gather for this machine's package; CMake stops where CLI11 is missing.
gather:
	@$(call need_file,$(CLI11_HEADER),$(CLI11_PACKAGES))
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DRESPX_WERROR=OFF -DRESPX_REQUIRE_GATHER=ON \
	  $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target respx_gather

# The cross-built suites run under their emulator (ctest starts each through it); the end-to-end
# cases run from this host, starting the cross-built program through the emulator and comparing
# the same bytes as for the Linux program.
# examples/run_all.bat runs under Wine's cmd against the .exe (status 77: skipped, with its reason).
test-windows: host-e2e
	@$(call need,x86_64-w64-mingw32-g++-posix,$(WINDOWS_PACKAGES))
	@$(call need,wine,$(WINE_PACKAGES))
	@$(call need_file,/usr/src/googletest/CMakeLists.txt,$(GOOGLETEST_SOURCES))
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DRESPX_BENCH=OFF -DRESPX_WERROR=ON \
	  -DRESPX_REQUIRE_GATHER=ON
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)
	ctest --test-dir $(WINDOWS_BUILD) --output-on-failure --no-tests=error -j $(JOBS)
	$(call run_e2e,$(abspath $(WINDOWS_BUILD))/bin/respx_7waves.exe,wine)
	$(call run_gather_e2e,$(abspath $(WINDOWS_BUILD))/bin,.exe,wine)
	bash tests/batch/run_all_bat_test.sh $(abspath $(WINDOWS_BUILD))/bin/respx_7waves.exe \
	  $(CURDIR) || [ $$? -eq 77 ]

test-arm64: host-e2e
	@$(call need,aarch64-linux-gnu-g++,$(ARM64_PACKAGES))
	@$(call need,qemu-aarch64,$(QEMU_PACKAGES))
	@$(call need_file,/usr/src/googletest/CMakeLists.txt,$(GOOGLETEST_SOURCES))
	cmake -S . -B $(ARM64_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DRESPX_BENCH=OFF -DRESPX_WERROR=ON \
	  -DRESPX_REQUIRE_GATHER=ON
	cmake --build $(ARM64_BUILD) -j $(JOBS)
	ctest --test-dir $(ARM64_BUILD) --output-on-failure --no-tests=error -j $(JOBS)
	$(call run_e2e,$(abspath $(ARM64_BUILD))/bin/respx_7waves,$(QEMU))
	$(call run_gather_e2e,$(abspath $(ARM64_BUILD))/bin,,$(QEMU))

# The host's end-to-end suites, built in $(BUILD).
host-e2e: googletest
	@$(call need_file,$(CLI11_HEADER),$(CLI11_PACKAGES))
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DRESPX_WERROR=ON \
	  -DRESPX_REQUIRE_GATHER=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target e2e_test ending_test surroundings_test \
	  wine_console_test gather_cli_test

# $(call run_e2e,PROGRAM,EMULATOR): every end-to-end suite against PROGRAM started under EMULATOR.
run_e2e = for suite in e2e_test ending_test surroundings_test wine_console_test; do \
  RESPX_PROGRAM='$(1)' RESPX_RUN_UNDER='$(2)' $(BUILD)/bin/$$suite --gtest_brief=1 || exit 1; done

# $(call run_gather_e2e,BIN,SUFFIX,EMULATOR): respx_gather's process tests against BIN/respx_gather
# and BIN/respx_7waves (SUFFIX: .exe or nothing) started under EMULATOR.
run_gather_e2e = RESPX_GATHER_PROGRAM='$(1)/respx_gather$(2)' RESPX_PROGRAM='$(1)/respx_7waves$(2)' \
  RESPX_RUN_UNDER='$(3)' $(BUILD)/bin/gather_cli_test --gtest_brief=1

# $(call need_file,PATH,PACKAGES): like need, for a file rather than a command.
need_file = if [ -e $(1) ]; then :; \
  elif [ "$$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then \
    echo "$(1) is missing: installing $(2)"; \
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $(2); \
  else echo "$(1) is missing. Install it, then run make again:"; \
    echo "  sudo apt-get install -y $(2)"; exit 1; fi

# Release packages (cmake/packaging.cmake): CPack in each build folder writes the package into
# DIST (the top folder unless given). `make package` packages this machine's build; lintian and
# the installed program are checked by .ci/packages.sh.
# Each package carries respx_7waves and respx_gather.
#   make package          respx-7waves_<version>_amd64.deb
#   make package-arm64    respx-7waves_<version>_arm64.deb
#   make package-windows  respx_7waves-<version>-win64.zip
DIST ?= .
PACKAGE_PACKAGES = dpkg-dev

.PHONY: package package-arm64 package-windows

package: program gather
	@$(call need,dpkg-shlibdeps,$(PACKAGE_PACKAGES))
	cd $(BUILD) && cpack -G DEB -D CPACK_OUTPUT_FILE_PREFIX=$(abspath $(DIST))

package-arm64: arm64
	cd $(ARM64_BUILD) && cpack -G DEB -D CPACK_OUTPUT_FILE_PREFIX=$(abspath $(DIST))

package-windows: windows
	cd $(WINDOWS_BUILD) && cpack -G ZIP -D CPACK_OUTPUT_FILE_PREFIX=$(abspath $(DIST))

# $(call need,COMMAND,PACKAGES): COMMAND is found, or the packages are installed when we are root
# with apt-get, or make stops with the command to run.
need = if command -v $(1) >/dev/null 2>&1; then :; \
  elif [ "$$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then \
    echo "$(1) is missing: installing $(2)"; \
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $(2); \
  else echo "$(1) is missing. Install it, then run make again:"; \
    echo "  sudo apt-get install -y $(2)"; exit 1; fi

clean:
	rm -rf $(BUILD) $(WINDOWS_BUILD) $(ARM64_BUILD)
