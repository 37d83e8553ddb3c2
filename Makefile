# make run   installs what is missing, builds and starts Quillon
# make test  installs what is missing, builds with sanitizers and runs every test
# make bench builds the benchmarks and runs them

JOBS ?= $(shell nproc)
FUZZ_RUNS ?=

.PHONY: all deps build run test unit fuzz bench clean

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_TESTS=OFF >/dev/null
	@cmake --build build/release -j $(JOBS)

run: build
	@build/release/quillon $(ARGS)

unit: deps
	@cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLON_SANITIZE=ON >/dev/null
	@cmake --build build/test -j $(JOBS)
	@cd build/test && ASAN_OPTIONS=detect_leaks=1 ctest -j $(JOBS) --output-on-failure --timeout 300

fuzz: deps
	@CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLON_FUZZ=ON -DQUILLON_TESTS=OFF >/dev/null
	@cmake --build build/fuzz -j $(JOBS)
	@scripts/run-fuzzers build/fuzz $(FUZZ_RUNS)

test: unit fuzz

bench: deps
	@cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLON_TESTS=OFF -DQUILLON_BENCH=ON >/dev/null
	@cmake --build build/bench -j $(JOBS) --target all quillon
	@for b in build/bench/*_bench; do echo "== $$b"; $$b; done
	@echo "== bench/callgrind.sh"; sh bench/callgrind.sh build/bench/emulation_bench
	@echo "== bench/idle_cpu.sh"; sh bench/idle_cpu.sh $(CURDIR)/build/bench/quillon

clean:
	rm -rf build
