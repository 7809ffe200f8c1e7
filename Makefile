# Thin wrapper around CMake: `make run` and `make test` are the two set-up commands.
BUILD      ?= build
TEST_BUILD ?= build-test
JOBS       ?= $(shell nproc)
# WERROR=1 makes every compiler warning an error (.ci/run sets it).
WERROR     ?= 0
CMAKE_WERROR = -DORVANE_WERROR=$(if $(filter 1 ON on yes,$(WERROR)),ON,OFF)

.PHONY: all deps deps-run configure build build-test run test test-scalar bench clean install uninstall

all: build

# Everything the tests and benchmarks need.
deps:
	@bash scripts/install-deps.sh

# Only what building and running the demo needs.
deps-run:
	@bash scripts/install-deps.sh run

# The Release build (g++): the demo, the generator and the sample content, and
# the benchmarks when Google Benchmark is installed; never the tests.
configure: deps-run
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=OFF $(CMAKE_WERROR)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Tests, fuzz targets included, run on a clang build with AddressSanitizer and
# UBSan. The Release demo is named too: running out of memory can only be
# tried on a build without AddressSanitizer, whose allocator never throws.
build-test: deps
	cmake -S . -B $(TEST_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DORVANE_SANITIZE=ON -DORVANE_FUZZ=ON -DORVANE_RELEASE_BINARY=$(abspath $(BUILD))/orvane \
	  $(CMAKE_WERROR)
	cmake --build $(TEST_BUILD) -j $(JOBS)

# Only what it runs, so a first run is quick.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target orvane sample_content
	@bash scripts/run-demo.sh $(BUILD)/orvane

# Always on a private virtual X server: the end-to-end tests type keys.
test: build build-test
	@bash scripts/with-private-xvfb.sh ctest --test-dir $(TEST_BUILD) --output-on-failure -j $(JOBS)

# The scalar skinning path alone (as on a processor without SSE2) and the unit
# tests on it, with the compiler and warnings of the test build: .ci/run builds
# it so that path cannot rot.
SCALAR_BUILD ?= build-scalar
test-scalar: deps
	cmake -S . -B $(SCALAR_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DORVANE_SKIN_SCALAR_ONLY=ON $(CMAKE_WERROR)
	cmake --build $(SCALAR_BUILD) -j $(JOBS) --target unit_tests
	$(SCALAR_BUILD)/tests/unit_tests --gtest_brief=1

bench: deps build
	@bash scripts/with-display.sh bash -c 'for b in $(BUILD)/bench/bench_*; do "$$b" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true; done'
	@bash bench/startup/run.sh $(BUILD)

# make install PREFIX=~/.local: orvane in PREFIX/bin, its shaders,
# configuration and sample content in PREFIX/share/orvane.
PREFIX ?= /usr/local
install: build
	cmake --build $(BUILD) -j $(JOBS) --target sample_content
	cmake --install $(BUILD) --prefix $(PREFIX)

# Removes what the last install wrote (the build folder keeps its list).
uninstall:
	@test -f $(BUILD)/install_manifest.txt || { echo "uninstall: no $(BUILD)/install_manifest.txt (nothing installed from $(BUILD))" >&2; exit 1; }
	xargs -d '\n' rm -f < $(BUILD)/install_manifest.txt
	-rmdir -p $(PREFIX)/share/orvane/models/sample $(PREFIX)/share/orvane/shaders $(PREFIX)/share/orvane/cfg 2>/dev/null

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(SCALAR_BUILD)
