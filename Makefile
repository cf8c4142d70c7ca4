# Thin wrapper around CMake.
BUILD      ?= build
BUILD_TYPE ?= Release
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX     ?= /usr/local
# DESTDIR, when set, is put in front of every installed path (staged installs).

.PHONY: all configure test demo demo-reset bench fuzz install uninstall deb clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

configure:
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

# The tests are demanded here, whatever an earlier configuration found.
test:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DBUILD_TESTING=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The program, the sample-board maker (as taltuchk-mkboard), the man pages and the
# README; the list of installed files is kept in $(BUILD)/install_manifest.txt.
install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

# The manifest holds the paths without DESTDIR: give the same DESTDIR as to make install.
uninstall:
	@test -f $(BUILD)/install_manifest.txt || { echo "nothing installed from $(BUILD)"; exit 1; }
	sed 's|^|$(DESTDIR)|' $(BUILD)/install_manifest.txt | xargs -d '\n' rm -f --
	sed -n 's|^\(.*/doc/taltuchk\)/README.md$$|$(DESTDIR)\1|p' $(BUILD)/install_manifest.txt | \
	  xargs -r -d '\n' rmdir --ignore-fail-on-non-empty --
	rm -f $(BUILD)/install_manifest.txt

# A Debian package of the same files under /usr, in $(BUILD).
deb: all
	cd $(BUILD) && cpack -G DEB

# The terminal is checked before anything is built, and only the program and the
# sample-board maker are built (no tests). An existing sample board is kept, journal
# included; demo-reset writes a fresh one and removes its journal.
DEMO_TARGETS = taltuchk mkboard

demo:
	@bash tools/demo.sh --check-only
	@$(MAKE) --no-print-directory configure
	@cmake --build $(BUILD) -j $(JOBS) --target $(DEMO_TARGETS)
	@bash tools/demo.sh $(BUILD)

demo-reset:
	@bash tools/demo.sh --check-only
	@$(MAKE) --no-print-directory configure
	@cmake --build $(BUILD) -j $(JOBS) --target $(DEMO_TARGETS)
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
