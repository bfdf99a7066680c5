# mttk: build, test, demo and benchmarks. Each target installs what is
# missing first (Debian, as root).

BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all deps build test demo bench clean

all: build

deps:
	@sh scripts/install-deps.sh

$(BUILD_DIR)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

build: deps $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

demo: build
	@echo "mttk demo: not yet available; the plug-ins are built in mex/bin and utils/mex/bin."

bench: build
	$(BUILD_DIR)/mttk_bench --benchmark_min_time=0.5
	octave-cli --norc --no-history --no-window-system bench/bench_plugins.m

clean:
	rm -rf $(BUILD_DIR) mex/bin/*.mex mex/bin/*.m utils/mex/bin/*.mex utils/mex/bin/*.m
