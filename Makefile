# mttk: build, test, demo, benchmarks and the Octave package. Each target
# that builds first installs what is missing (Debian, as root), or checks
# that the tools are there where it cannot install.

BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Debian's Python, which sees Debian's python3-* packages (a python3 earlier
# on PATH, pyenv's say, may not): the Python package builds and tests with it.
PYTHON ?= $(shell test -x /usr/bin/python3 && echo /usr/bin/python3 || echo python3)
CMAKE_FLAGS ?= -DPython_EXECUTABLE=$(PYTHON)

.PHONY: all deps build test demo bench bench-mot bench-trackeval bench-snapshot dist soak sanitize fuzz \
        portability check-format format clean

all: build

# What a target needs beyond the build tools; make passes a target's value
# on to its prerequisites, so deps installs everything in one go.
EXTRA_PACKAGES =
demo: EXTRA_PACKAGES = gnuplot-nox fonts-freefont-otf
# The toolkit's picture tests draw too (gnuplot's cairo device, no Ghostscript),
# and so do mttk-eval's curves (matplotlib, an optional dependency of the package).
test: EXTRA_PACKAGES = gnuplot-nox fonts-freefont-otf python3-matplotlib
fuzz: EXTRA_PACKAGES = clang libclang-rt-14-dev
portability: EXTRA_PACKAGES = clang g++-multilib g++-mingw-w64-x86-64 wine64 qemu-user \
    gnuplot-nox fonts-freefont-otf python3-matplotlib
check-format format: EXTRA_PACKAGES = clang-format
bench bench-trackeval bench-snapshot: EXTRA_PACKAGES = python3-numpy python3-scipy
# SORT, run beside the engine, assigns with SciPy.
bench-mot: EXTRA_PACKAGES = python3-numpy python3-scipy

deps:
	@sh scripts/install-deps.sh $(EXTRA_PACKAGES)

$(BUILD_DIR)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

build: deps $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The tests see only the programs of the packages that install-deps.sh
# installs (and what those depend on): one that this machine has from
# elsewhere is hidden, so that a missing install step fails here as it
# would on a fresh machine. The Python tests check their imports likewise.
test: build
	@sh scripts/install-deps.sh --path $(BUILD_DIR)/deps $(EXTRA_PACKAGES)
	cd $(BUILD_DIR) && sh $(CURDIR)/scripts/with-deps-path.sh deps ctest --output-on-failure -j $(JOBS)

OCTAVE = octave-cli --norc --no-history --no-window-system

# The demo needs the plug-ins alone, not the C++ tests and benchmarks. It
# draws its picture with gnuplot, which needs a font.
demo: deps $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS) --target mttk_plugins
	@mkdir -p $(BUILD_DIR)/demo
	$(OCTAVE) --eval "mttk_setup('examples'); demo_tracker('$(BUILD_DIR)/demo');"

# The table goes to build/bench/RESULTS.md; the committed bench/RESULTS.md
# is a dated snapshot that only make bench-snapshot replaces. Each kernel
# benchmark runs three times and the median counts: the machine is shared. Debian's
# benchmark library announces that it "was built as DEBUG": the table's
# notes say why that does not touch the timings. The evaluation benchmarks
# run on generated scenes (bench/gen_scene.py), written once into build/.
# The Python package's timings (bench/bench_python.py) close the table.
bench: build
	@mkdir -p $(BUILD_DIR)/bench
	sh scripts/make-scenes.sh $(BUILD_DIR)/scenes bench/gen_scene.py
	$(BUILD_DIR)/mttk_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
	    --benchmark_out=$(BUILD_DIR)/bench/kernels.json --benchmark_out_format=json
	MTTK_SCENES=$(abspath $(BUILD_DIR))/scenes $(OCTAVE) --eval "addpath('bench'); bench_plugins('$(BUILD_DIR)/bench/kernels.json', '$(BUILD_DIR)/bench/RESULTS.md');"
	$(PYTHON) bench/bench_python.py --build $(BUILD_DIR) --scenes $(BUILD_DIR)/scenes --out $(BUILD_DIR)/bench/RESULTS.md
	@if [ -n "$(MOT)" ]; then $(MAKE) --no-print-directory bench-mot MOT="$(MOT)"; fi
	@if [ -n "$(TRACKEVAL)" ]; then $(MAKE) --no-print-directory bench-trackeval TRACKEVAL="$(TRACKEVAL)"; fi

# The evaluation end to end beside TrackEval, in one run (from the shell and
# inside Octave, with the floor of reading the files), appended to
# build/bench/RESULTS.md. TrackEval is a peer, never part of this tree:
# name its checkout, make bench-trackeval TRACKEVAL=/path/to/TrackEval;
# make bench runs it too when TRACKEVAL is given.
bench-trackeval: build
	@test -n "$(TRACKEVAL)" || { echo "bench-trackeval: give a TrackEval checkout, make bench-trackeval TRACKEVAL=/path/to/TrackEval"; exit 1; }
	@mkdir -p $(BUILD_DIR)/bench
	$(PYTHON) bench/bench_trackeval.py --trackeval "$(TRACKEVAL)" --build $(BUILD_DIR) \
	    --scenes $(BUILD_DIR)/scenes --out $(BUILD_DIR)/bench/RESULTS.md

# trackmot over every sequence of a MOT folder (MOT=/path/to/mot15), scored
# at IoU 0.5 where there is ground truth, beside the linker's tracks alone
# and the tracking engine's driver (build/mttk_track): build/bench/MOT.md. make bench runs it too when MOT is given.
# Then the engine's scores beside the peer trackers that the MOT folder's
# README.md lists, per sequence with ground truth and as means (MOTA, IDF1,
# HOTA, FP, FN, IDSW by mttk.eval at IoU 0.5): build/bench/SCORES.md and the
# terminal.
# With SORT=/path/to/a/checkout/of/sort, the engine's whole run
# (mttk.track(DET, RESULT)) beside SORT's loop, sequence by sequence in one
# process: build/bench/SORT.md.
bench-mot: build
	@test -n "$(MOT)" || { echo "bench-mot: give the MOT folder, make bench-mot MOT=/path/to/mot15 [SORT=/path/to/sort]"; exit 1; }
	@mkdir -p $(BUILD_DIR)/bench/mot
	$(OCTAVE) --eval "addpath('$(CURDIR)/bench'); mttk_setup('examples'); bench_mot('$(MOT)', '$(BUILD_DIR)/bench/mot', '$(BUILD_DIR)/bench/MOT.md', '$(BUILD_DIR)/mttk_track');"
	PYTHONPATH=$(BUILD_DIR)/python $(PYTHON) bench/bench_scores.py "$(MOT)" $(BUILD_DIR)/bench/scores $(BUILD_DIR)/bench/SCORES.md
	@if [ -n "$(SORT)" ]; then \
	    PYTHONPATH=$(BUILD_DIR)/python $(PYTHON) bench/bench_sort.py "$(MOT)" "$(SORT)" $(BUILD_DIR)/bench/sort $(BUILD_DIR)/bench/SORT.md; \
	else echo "bench-mot: give SORT=/path/to/sort to time the engine beside SORT"; fi

bench-snapshot: bench
	cp $(BUILD_DIR)/bench/RESULTS.md bench/RESULTS.md

# The Octave package: $(BUILD_DIR)/mttk-<version>.tar.gz for pkg install.
dist:
	sh scripts/make-dist.sh $(BUILD_DIR)

# 100,000 calls of each plug-in in one Octave process: memory must not grow.
soak: build
	$(OCTAVE) --eval "addpath('bench'); soak(100000);"

# The C++ tests under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	cmake -S . -B $(BUILD_DIR)-sanitize -DCMAKE_BUILD_TYPE=Debug -DMTTK_SANITIZE=ON \
	    -DMTTK_PLUGINS=OFF -DMTTK_BENCHMARKS=OFF
	cmake --build $(BUILD_DIR)-sanitize -j $(JOBS)
	cd $(BUILD_DIR)-sanitize && ctest --output-on-failure -j $(JOBS)

# libFuzzer targets for every gateway (clang), each run for FUZZ_SECONDS.
FUZZ_SECONDS ?= 60
fuzz: deps
	cmake -S . -B $(BUILD_DIR)-fuzz -DCMAKE_CXX_COMPILER=clang++ \
	    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMTTK_FUZZ=ON \
	    -DMTTK_PLUGINS=OFF -DMTTK_TESTS=OFF -DMTTK_BENCHMARKS=OFF
	cmake --build $(BUILD_DIR)-fuzz -j $(JOBS)
	sh scripts/run-fuzzers.sh $(BUILD_DIR)-fuzz $(FUZZ_SECONDS)

# clang, 32-bit and Windows (MinGW-w64 under wine) builds and their tests,
# the clang build's tests with only the installed packages' programs, as make test.
portability: deps
	@sh scripts/install-deps.sh --path $(BUILD_DIR)-deps $(EXTRA_PACKAGES)
	MTTK_DEPS_DIR=$(BUILD_DIR)-deps sh scripts/portability.sh $(BUILD_DIR)

# The C++ sources against .clang-format: check-format names what differs,
# format rewrites it in place.
check-format: deps
	sh scripts/check-format.sh

format: deps
	sh scripts/check-format.sh --fix

clean:
	rm -rf $(BUILD_DIR) $(BUILD_DIR)-* mex/bin/*.mex mex/bin/*.m utils/mex/bin/*.mex utils/mex/bin/*.m
