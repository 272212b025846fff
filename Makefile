# Two commands do all set-up from a fresh clone:
#   make run    builds the program and starts it in examples/ (type the answers at the prompts)
#   make test   builds everything and runs every test
# BUILD names the build folder; CMAKE_FLAGS passes options to CMake.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)

.PHONY: configure build program run test clean

configure:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Only the program, so that a first `make run` starts quickly.
program: configure
	cmake --build $(BUILD) -j $(JOBS) --target respx_7waves

run: program
	cd examples && ../$(BUILD)/bin/respx_7waves

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)
