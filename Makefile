# Thin wrapper over CMake: `make run` to play, `make test` to check everything.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all build run test test-asan test-tsan verify bench profile-build clean

all: build

configure-release = cmake -S . -B build -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

build:
	$(configure-release)
	cmake --build build -j $(JOBS)

# Builds the engine alone, so the prompt comes as soon as it compiles; `make test` builds the rest.
run:
	$(configure-release)
	cmake --build build -j $(JOBS) --target qev
	./build/qev

# Stops with one line when GoogleTest was missing at configure time.
need-tests = @test -x $(1)/qev-tests || { echo "make: the tests need GoogleTest: apt-get install libgtest-dev"; exit 1; }

test: build
	$(call need-tests,build)
	ctest --test-dir build --output-on-failure -j $(JOBS)

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer, with assertions on.
test-asan:
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQEV_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build build-asan -j $(JOBS)
	$(call need-tests,build-asan)
	ctest --test-dir build-asan --output-on-failure -j $(JOBS)

# The parallel search under ThreadSanitizer (build-tsan/, optimised, assertions on): its tests,
# the table's, the program arguments', the tuners', the openings', the data generator's and the
# network trainer's threads, and a short bench on four threads. Any race fails.
TSAN_TESTS = ParallelSearch|HashTable|HashCutoffs|ProgramArguments|TaperedTuner|PositionTuner|BalancedOpenings|DataGeneration|NetworkTrainer|ParallelLoop
test-tsan:
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
		-DQEV_TSAN=ON $(CMAKE_FLAGS)
	cmake --build build-tsan -j $(JOBS)
	$(call need-tests,build-tsan)
	TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -j $(JOBS) -R '$(TSAN_TESTS)'
	TSAN_OPTIONS=halt_on_error=1 ./build-tsan/qev-tool bench 5 --threads 4 > build-tsan/bench.txt
	tail -1 build-tsan/bench.txt
	TSAN_OPTIONS=halt_on_error=1 ./build-tsan/qev-tool bench 9 --threads 4 --search strong > build-tsan/bench-strong.txt
	tail -1 build-tsan/bench-strong.txt

# Google Benchmark micro-benchmarks of the Release build; BENCH_ARGS passes options, e.g.
# BENCH_ARGS=--benchmark_filter=Evaluate.
BENCH_ARGS ?=
bench: build
	@test -x build/qev-bench || { echo "qev-bench needs Google Benchmark: apt-get install libbenchmark-dev" >&2; exit 1; }
	./build/qev-bench $(BENCH_ARGS)

# Optimised, assertions on, every maintained value checked against its definition (build-verify/):
# the tests, the identity outputs and the perft counts, all aborting on the first difference.
verify:
	cmake -S . -B build-verify -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 \
		-DQEV_VERIFY=ON $(CMAKE_FLAGS)
	cmake --build build-verify -j $(JOBS)
	$(call need-tests,build-verify)
	ctest --test-dir build-verify --output-on-failure -j $(JOBS)
	tools/verify.sh build-verify

# Profile-guided Release build into build-pgo/: instrumented binaries, a training run on other
# positions than the bench's (tools/pgo-train.sh), then the binaries rebuilt with that profile and
# checked against the identity outputs.
profile-build:
	cmake -S . -B build-pgo -DCMAKE_BUILD_TYPE=Release -DQEV_PGO=generate $(CMAKE_FLAGS)
	find build-pgo -name '*.gcda' -delete
	cmake --build build-pgo -j $(JOBS) --target qev qev-tool
	tools/pgo-train.sh build-pgo
	cmake -S . -B build-pgo -DQEV_PGO=use
	cmake --build build-pgo -j $(JOBS) --target qev qev-tool
	tools/identity.sh build-pgo | diff -u tests/golden/identity.txt -

clean:
	rm -rf build build-asan build-tsan build-verify build-pgo
