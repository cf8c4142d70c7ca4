# Thin wrapper around CMake.
BUILD      ?= build
BUILD_TYPE ?= Release
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all configure test demo demo-reset bench fuzz clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

configure:
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

test: all
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The terminal is checked before anything is built; an existing sample board is kept.
demo:
	@bash tools/demo.sh --check-only
	@$(MAKE) --no-print-directory all
	@bash tools/demo.sh $(BUILD)

demo-reset:
	@bash tools/demo.sh --check-only
	@$(MAKE) --no-print-directory all
	@bash tools/demo.sh $(BUILD) --reset

# Benchmarks (Release build): prints each figure beside its reference.
bench: all
	bash bench/run.sh $(BUILD)

# Coverage-guided fuzzing with libFuzzer (clang), each target for a bounded time.
FUZZ_SECONDS ?= 60
fuzz:
	bash tests/fuzz/run.sh $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD)
