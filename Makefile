# Thin wrapper around CMake: `make run` and `make test` are the two set-up commands.
BUILD      ?= build
TEST_BUILD ?= build-test
JOBS       ?= $(shell nproc)

.PHONY: all deps build build-test run test bench clean

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

# Tests, fuzz targets included, run on a clang build with AddressSanitizer and UBSan.
build-test: deps
	cmake -S . -B $(TEST_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DORVANE_SANITIZE=ON -DORVANE_FUZZ=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)

run: build
	@bash scripts/run-demo.sh $(BUILD)/orvane

test: build build-test
	@bash scripts/with-display.sh ctest --test-dir $(TEST_BUILD) --output-on-failure -j $(JOBS)

bench: build
	@bash scripts/with-display.sh bash -c 'for b in $(BUILD)/bench/bench_*; do "$$b" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true; done; bench/startup/run.sh $(BUILD)'

clean:
	rm -rf $(BUILD) $(TEST_BUILD)
