# The two commands a newcomer runs: `make run` and `make test`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# The sanitized build of `make test` and `make run` compiles with clang: with
# AddressSanitizer and UndefinedBehaviorSanitizer at -O0 it needs half of g++'s
# CPU time or less for the same sources. The compiler is fixed when a build
# folder is first configured; `make bench` keeps the system's default compiler.
KV_CC ?= clang
KV_CXX ?= clang++

.PHONY: all setup configure build run app test snapshots bench fuzz clean

all: build

setup:
	@bash scripts/setup

configure: setup
	@CC=$(KV_CC) CXX=$(KV_CXX) cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS) > $(BUILD_DIR).configure.log 2>&1 || (cat $(BUILD_DIR).configure.log; exit 1)

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# Only what the run needs (the kv-run target: the app, the tour, the local
# server and their bundles); the test programs are built by `make test`.
run: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target kv-run
	@bash scripts/run-app $(BUILD_DIR)

# The app in a window on this display, against the local server as `make run`
# starts it (the same container and keychain); closing the window ends it.
app: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target kv-run
	@bash scripts/run-app --window $(BUILD_DIR)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 300

# Records the reference pictures of the tour's screens again
# (tests/Tour/snapshots/<profile>/), after a change that alters a screen on
# purpose; look at them before committing.
snapshots: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target kv-run kv-compare-snapshots
	@cd $(BUILD_DIR) && KV_RECORD_SNAPSHOTS=1 ctest -R TourSnapshot --output-on-failure -j $(JOBS)

bench: setup
	@cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_SANITIZE=OFF -DKV_BUILD_TESTS=OFF -DKV_BUILD_BENCH=ON > build-bench.configure.log 2>&1 || (cat build-bench.configure.log; exit 1)
	@cmake --build build-bench -j $(JOBS)
	@for b in build-bench/bench/*; do if [ -x "$$b" ] && [ -f "$$b" ]; then "$$b"; fi; done

# libFuzzer over every parser of outside input (fuzz/), FUZZ_SECONDS each.
FUZZ_SECONDS ?= 60
fuzz: setup
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKV_FUZZ=ON -DCMAKE_BUILD_TYPE=Fuzz -DKV_SANITIZE=OFF -DKV_BUILD_TESTS=OFF -DKV_BUILD_BENCH=OFF > build-fuzz.configure.log 2>&1 || (cat build-fuzz.configure.log; exit 1)
	@cmake --build build-fuzz -j $(JOBS) --target fuzz-targets
	@FUZZ_SECONDS=$(FUZZ_SECONDS) bash fuzz/run.sh build-fuzz

clean:
	rm -rf $(BUILD_DIR) build-bench build-fuzz *.configure.log
