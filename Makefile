# The README's two commands: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test run bench format clean check tsan fuzz

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

# The client and the sandbox only: running needs no test programs.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target haldren haldren-sandbox
	@scripts/run $(BUILD)

bench: build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b; done

# The suite under AddressSanitizer and UndefinedBehaviorSanitizer (leaks
# detected, undefined behaviour fatal), its leftovers scanned for secrets in
# the clear, then the fuzz targets: their seed corpora replayed and each run
# for FUZZ_SECONDS.
CHECK_BUILD ?= build-check
FUZZ_BUILD ?= build-fuzz
TSAN_BUILD ?= build-tsan
FUZZ_SECONDS ?= 5
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

check: deps
	@cmake -S . -B $(CHECK_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DHALDREN_SANITIZE=address,undefined >/dev/null
	@cmake --build $(CHECK_BUILD) -j $(JOBS)
	@rm -rf $(CHECK_BUILD)/run && mkdir -p $(CHECK_BUILD)/run/logs
	@TMPDIR=$(abspath $(CHECK_BUILD))/run HALDREN_KEEP_TEST_FILES=1 \
	  HALDREN_LOG_DIR=$(abspath $(CHECK_BUILD))/run/logs $(SANITIZER_ENV) \
	  ctest --test-dir $(CHECK_BUILD) -j $(JOBS) --output-on-failure
	@scripts/scan-secrets $(CHECK_BUILD)/run
	@$(MAKE) --no-print-directory fuzz-build
	@scripts/run-fuzz $(FUZZ_BUILD) replay
	@scripts/run-fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

fuzz-build: deps
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DHALDREN_SANITIZE=address,undefined -DHALDREN_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_all

# `make fuzz FUZZ_SECONDS=600 [FUZZ_TARGET=json_reader]`: as long as asked.
fuzz: fuzz-build
	@scripts/run-fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_TARGET)

# The suite under ThreadSanitizer; only the system HTTP server library is
# suppressed (tsan.supp).
tsan: deps
	@cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DHALDREN_SANITIZE=thread >/dev/null
	@cmake --build $(TSAN_BUILD) -j $(JOBS)
	@TSAN_OPTIONS="halt_on_error=1 suppressions=$(abspath tsan.supp)" \
	  ctest --test-dir $(TSAN_BUILD) -j $(JOBS) --output-on-failure

format:
	@find src tests bench sandbox fuzz -name '*.h' -o -name '*.cpp' | xargs clang-format -i

clean:
	@rm -rf $(BUILD)
