# The README's two commands: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
# The suites run twice as many test shards as there are jobs: most of a
# shard's time is spent waiting (for its sandbox, a socket, a timer), so on
# two cores two shards leave the processors idle a third of the time.
SUITE_JOBS ?= $(shell echo $$(( $(JOBS) * 2 )))

.PHONY: all deps configure build test run bench check tsan fuzz format format-check clean

all: build

deps:
	@scripts/install-deps

# CMAKE_ARGS: more settings for both builds (scripts/build-times --baseline
# turns the build-time measures off with it).
CMAKE_ARGS ?=
export CMAKE_ARGS
# -O2 with line tables only (-g1): backtraces, profiles and the debugger keep
# their file and line, and the build costs a fifth less CPU than with -g. For
# variables in the debugger: make OPTIMIZE="-O2 -g -DNDEBUG" ...
OPTIMIZE ?= -O2 -g1 -DNDEBUG
# The test code (test programs and their support) at -Og: it only drives the
# client, which keeps -O2. -Og runs the optimisers gcc's flow analysis needs
# (its uninitialised-value warnings see the test code as at -O1) but not the
# costly ones: a test batch compiles in about 30 % less time than at -O1,
# hardly more than at -O0. clang's warnings, which do not depend on the level,
# see the same code in make check.
TEST_OPTIMIZE ?= -Og
CONFIGURE = cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$(OPTIMIZE)" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$(OPTIMIZE)" \
	-DHALDREN_TEST_COMPILE_OPTIONS="$(TEST_OPTIMIZE)" $(CMAKE_ARGS) >/dev/null
# CMake's report goes to /dev/null, its warnings and errors (standard error)
# to the terminal. A first configuring is silent for a minute or so: this
# says what it is, so that it is not taken for a hang.
SAY_CONFIGURE = [ -f $(BUILD)/build.ninja ] || \
	echo "make: configuring the build in $(BUILD)/ (only the first time; it may take a minute)"

configure: deps
	@$(SAY_CONFIGURE)
	@$(CONFIGURE)

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@scripts/run-suite $(BUILD) -j $(SUITE_JOBS)

# The client and the sandbox only: running needs no test programs. Two runs
# started at once build one after the other (one build folder, one build at a
# time); the second then joins the first one's sandbox (scripts/run). ctrl-c
# is a way to end a run (scripts/run then ends with 130), not a failure.
run: deps
	@mkdir -p $(BUILD)
	@flock $(BUILD)/.run-build.lock sh -c '$(SAY_CONFIGURE); $(CONFIGURE) && \
		echo "make run: building the client and the sandbox (haldren, haldren-sandbox)" && \
		cmake --build $(BUILD) -j $(JOBS) --target haldren haldren-sandbox'
	@scripts/run $(BUILD) || [ $$? -eq 130 ]

# The suite under AddressSanitizer and UndefinedBehaviorSanitizer, the fuzz
# targets (corpora replayed, then a few seconds each) and the secrets scan.
check: deps
	@scripts/check

# The suite under ThreadSanitizer (suppressions: scripts/tsan-suppressions.txt).
tsan: deps
	@cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALDREN_SANITIZE=thread >/dev/null
	@cmake --build build-tsan -j $(JOBS)
	@TSAN_OPTIONS="suppressions=$(CURDIR)/scripts/tsan-suppressions.txt halt_on_error=1" \
		scripts/run-suite build-tsan -j $(JOBS)

# The fuzz targets for FUZZ_SECONDS each (default 600).
fuzz: deps
	@FUZZ_SECONDS=$${FUZZ_SECONDS:-600} scripts/check fuzz

# The benchmarks are not part of the build that make test makes (no test runs
# them): this builds them, and what they need, before running them.
bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b; done

# The clang-format that scripts/install-deps installs, by its versioned name:
# another version formats some constructs differently.
CLANG_FORMAT ?= clang-format-14
export CLANG_FORMAT

format: deps
	@find src tests bench sandbox fuzz \( -name '*.h' -o -name '*.cpp' \) -print0 | xargs -0 $(CLANG_FORMAT) -i

# Lists the files that `make format` would change and fails when there is one (CI runs it).
format-check: deps
	@scripts/format-check

clean:
	@rm -rf $(BUILD)
