# The two everyday commands are `make run` and `make test`; both install what is missing first.
BUILD      ?= build
BUILD_SAN  ?= build-sanitize
BUILD_SAN_CLANG ?= build-sanitize-clang
BUILD_FUZZ ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: all deps configure build run test test-sanitize test-sanitize-clang bench fuzz install package clean

all: build

deps:
	@bash scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Only the programs the sample run uses; `make test` builds the rest.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target vorlascan vorlatrace
	@bash scripts/run-sample $(BUILD)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Every test again in a debug build (assertions on) with AddressSanitizer and
# UndefinedBehaviorSanitizer; the core tests come first, since everything rests on them.
test-sanitize: deps
	@cmake -S . -B $(BUILD_SAN) -DCMAKE_BUILD_TYPE=Debug -DVORLA_SANITIZE=ON $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD_SAN) -j $(JOBS)
	@cd $(BUILD_SAN) && ctest --output-on-failure -j $(JOBS) -L core
	@cd $(BUILD_SAN) && ctest --output-on-failure -j $(JOBS) -LE core

# The core tests once more, built by clang: its UndefinedBehaviorSanitizer checks more than
# GCC's (pointer arithmetic past the end of a range or on an empty one among them).
test-sanitize-clang: deps
	@cmake -S . -B $(BUILD_SAN_CLANG) -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=Debug \
	       -DVORLA_SANITIZE=ON -DVORLA_BUILD_BENCH=OFF $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD_SAN_CLANG) -j $(JOBS) --target vorla_core_tests
	@cd $(BUILD_SAN_CLANG) && ctest --output-on-failure -j $(JOBS) -L core

# Every fuzz target for FUZZ_SECONDS seconds (clang, libFuzzer, ASan and UBSan, own build
# folder); inputs that break something are kept in fuzz-crashes/.
fuzz: deps
	@FUZZ_SECONDS=$(FUZZ_SECONDS) BUILD_FUZZ=$(BUILD_FUZZ) bash scripts/run-fuzz

bench: build
	@bash bench/run-all $(BUILD)

# PREFIX=DIR installs below DIR (default /usr/local).
PREFIX ?= /usr/local
install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

package: build
	@cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(BUILD_SAN) $(BUILD_SAN_CLANG) $(BUILD_FUZZ)
