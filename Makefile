# Two commands do everything on a fresh machine:
#   make run    install what is missing, build, start the window
#   make test   install what is missing, build, run every test headless
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
# Extra CMake options (-DNAME=VALUE ...) for every build folder: the build, the ASan build and the
# fuzz build. Given on a later run, they configure the folder again, so they always take effect.
CMAKE_FLAGS ?=
RECONFIGURE = $(if $(strip $(CMAKE_FLAGS)),reconfigure)

.PHONY: all deps build run test test-asan conformance format format-check bench fuzz fuzz-long clean reconfigure \
  deps-dist dist dist-test deps-web web web-test

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD)/CMakeCache.txt: $(RECONFIGURE) | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/kestrin

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

# The classic CPU diagnostics (TST8080, 8080PRE, CPUTEST) under each set of CPU rules. They are
# test data kept beside the checkout, never copied into it; without them this says so and passes.
CPU_TESTS = ../shared/cpu-tests
conformance: build
	@if [ -d "$(CPU_TESTS)" ]; then ./$(BUILD)/kestrin_core_tests --gtest_filter='CpuDiagnostics/*'; \
	else echo "conformance: no CPU diagnostics in $(CPU_TESTS), skipped"; fi

$(ASAN_BUILD)/CMakeCache.txt: $(RECONFIGURE) | deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTRIN_SANITIZE=ON -DKESTRIN_BENCH=OFF \
	  $(CMAKE_FLAGS)

test-asan: deps $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 900

bench: build
	@for b in $(BUILD)/bench_*; do [ -x "$$b" ] && "$$b"; done

# libFuzzer targets (clang, ASan + UBSan), each run for FUZZ_SECONDS (fuzz-long: 10 minutes each);
# any crash, leak, sanitizer report or timeout fails. New corpus entries go to
# $(FUZZ_BUILD)/corpus, the seeds in the repo stay; the whole-program target also starts from the
# example programs in tests/programs. fuzz_execute runs random machine code under both CPU rules
# and undoes it again.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_LONG_SECONDS ?= 600
FUZZ_TARGETS = line:512 program:4096 memory_file:4096 execute:65536 script:70000
# fuzz_execute is about whole memories: without these, libFuzzer grows its inputs a few bytes at a
# time and a short run never gets past a few dozen bytes of machine code. Its corpus starts with
# full 64 KB memories of random bytes, made afresh for each build folder.
FUZZ_FLAGS_execute = -len_control=0
FUZZ_SEEDS_execute = 4

$(FUZZ_BUILD)/CMakeCache.txt: $(RECONFIGURE) | deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRIN_FUZZ=ON \
	  -DCMAKE_CXX_COMPILER=clang++ $(CMAKE_FLAGS)

fuzz: deps $(FUZZ_BUILD)/CMakeCache.txt
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_line fuzz_program fuzz_memory_file fuzz_execute fuzz_script
	@set -e; for entry in $(FUZZ_TARGETS); do \
	  name=$${entry%%:*}; maxlen=$${entry##*:}; \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$name; \
	  echo "fuzz_$$name: $(FUZZ_SECONDS) s"; \
	  seeds=tests/fuzz/corpus/$$name; [ $$name = program ] && seeds="$$seeds tests/programs"; \
	  if [ $$name = execute ]; then for i in $$(seq $(FUZZ_SEEDS_execute)); do \
	    [ -f $(FUZZ_BUILD)/corpus/execute/memory-$$i ] || head -c 65536 /dev/urandom > $(FUZZ_BUILD)/corpus/execute/memory-$$i; \
	  done; extra="$(FUZZ_FLAGS_execute)"; else extra=; fi; \
	  ./$(FUZZ_BUILD)/tests/fuzz/fuzz_$$name -max_total_time=$(FUZZ_SECONDS) -max_len=$$maxlen -timeout=10 $$extra \
	    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=$(FUZZ_BUILD)/ \
	    $(FUZZ_BUILD)/corpus/$$name $$seeds; \
	done

fuzz-long:
	@$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=$(FUZZ_LONG_SECONDS)

# Two further builds, each with its own dependencies, build script and test script:
#  - dist: the packages a student installs, a Windows zip (cross-compiled with MinGW-w64) and a
#    Debian package, in dist/. dist-test runs them as a user would: the Windows programs under
#    Wine, the package installed into clean Debian 12 and 13 roots.
#  - web: the window in the browser (dist/web/), built with Debian 13's Emscripten in a root of its
#    own. web-test tests it in Debian's headless Chromium.
# All of it is cached in KESTRIN_DEPS.
deps-dist deps-web: deps-%:
	@bash scripts/install-deps.sh $*

dist web: %: deps-%
	@JOBS=$(JOBS) bash scripts/$@.sh

dist-test web-test: %-test: %
	@bash scripts/$@.sh

FORMAT_FILES = $(shell git ls-files '*.cpp' '*.h')
format:
	clang-format -i $(FORMAT_FILES)

format-check:
	@clang-format --dry-run --Werror $(FORMAT_FILES) && echo "format: clean"

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) build-windows build-deb dist

# The Gradescope autograder bundle (dist/kestrin-gradescope.zip: a static kestrin-grade, setup.sh,
# run_autograder and an assignment), and its test in a clean Debian 12 root laid out as Gradescope
# lays out /autograder.
.PHONY: grader grader-test
grader: build
	bash scripts/grader.sh

grader-test: build
	bash scripts/grader.sh test
