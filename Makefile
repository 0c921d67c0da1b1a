# The two commands of the README:
#   make run     set up, build, and print the report of the bundled sample (DB=... for another file)
#   make check   set up, build every target, and run every test (native, then Windows under Wine)
#   make gui     build Mavrix.exe and start it under Wine
DB ?= examples/CorvelDB.pdb

.PHONY: run install check deps deps-cli deps-native deps-windows build package package-check test gui sample bench clean

# Only what mavrix-cli needs: no GoogleTest, no Google Benchmark.
run: deps-cli
	cmake --preset cli >/dev/null
	cmake --build --preset cli
	./build/cli/mavrix-cli report "$(DB)"

# mavrix-cli, its manual page and its bash completion under PREFIX (/usr/local: the tool
# is then on the PATH).
PREFIX ?= /usr/local
install: run
	cmake --install build/cli --prefix "$(PREFIX)"

# The steps one after another, also under make -j.
check:
	$(MAKE) deps
	$(MAKE) build
	$(MAKE) package
	$(MAKE) package-check
	$(MAKE) fuzz-smoke
	$(MAKE) test

deps:
	tools/install-deps.sh all

deps-cli:
	tools/install-deps.sh cli

deps-native:
	tools/install-deps.sh native

deps-windows:
	tools/install-deps.sh windows

build:
	cmake --preset dev
	cmake --build --preset dev
	cmake --preset asan
	cmake --build --preset asan
	cmake --preset windows
	cmake --build --preset windows

# The Debian package of mavrix-cli and the Windows zip, each from a release build of its
# own (presets package and package-windows), into build/packages; package-check checks
# them (lintian, an install with apt-get, the zip's contents).
package:
	tools/install-deps.sh package
	rm -rf build/packages
	cmake --workflow --preset package
	cmake --workflow --preset package-windows

package-check:
	tools/check-packages.sh build/packages

test:
	ctest --preset dev
	ctest --preset asan
	status=0; ctest --preset windows || status=$$?; tools/wine-run.sh --stop; exit $$status

# On a desktop, Mavrix.exe shows on $DISPLAY, with a Wine prefix (and so a profile) of its
# own; without a display it runs on the tests' virtual one, where nobody sees it.
gui: deps-windows
	cmake --preset windows >/dev/null
	@if [ -n "$$DISPLAY" ]; then \
	  MAVRIX_DISPLAY="$$DISPLAY" MAVRIX_WINEPREFIX="$(CURDIR)/build/wineprefix-gui" cmake --build --preset windows --target gui; \
	else \
	  echo "make gui: no DISPLAY; Mavrix.exe runs on a virtual display (Ctrl+C ends it)"; \
	  cmake --build --preset windows --target gui; \
	fi

# Regenerates the bundled sample and its exports in the formats that do not depend on
# the time zone (tests check that the committed files match).
sample:
	cmake --preset dev >/dev/null
	cmake --build --preset dev --target make-sample mavrix-cli
	./build/dev/make-sample examples/CorvelDB.pdb
	for format in csv json ndjson html; do \
	  ./build/dev/mavrix-cli export --format=$$format examples/CorvelDB.pdb examples/CorvelDB.$$format || exit 1; \
	done

# The benchmarks, briefly, then the figures against their targets (bench/ratio.sh).
bench: deps-native
	cmake --preset dev >/dev/null
	cmake --build --preset dev
	for program in build/dev/bench/*_bench; do "$$program" --benchmark_min_time=0.2 || exit 1; done
	bench/ratio.sh build/dev

clean:
	rm -rf build

# Fuzzing (libFuzzer, clang): `make fuzz` runs each target for FUZZ_SECONDS (-j2 runs
# them side by side); `make fuzz-smoke`, part of check, runs each for 30 seconds. The
# corpus grows in build/fuzz/corpus; a finding is saved in build/fuzz/findings and fails
# the run. FUZZ_FLAGS adds libFuzzer options, such as -fork=3.
FUZZ_SECONDS ?= 300
FUZZ_FLAGS ?=
FUZZ_TARGETS := load_export_fuzz field_text_fuzz track_profile_fuzz
# Bytes past the end of a file read as zero, so larger inputs reach nothing new.
FUZZ_MAX_LEN_load_export_fuzz := 8192
FUZZ_MAX_LEN_field_text_fuzz := 2048
FUZZ_MAX_LEN_track_profile_fuzz := 4096

.PHONY: fuzz fuzz-smoke fuzz-build

fuzz: $(addprefix fuzz-run-,$(FUZZ_TARGETS))

fuzz-smoke:
	$(MAKE) fuzz FUZZ_SECONDS=30

fuzz-build:
	tools/install-deps.sh fuzz
	cmake --preset fuzz
	cmake --build --preset fuzz
	rm -rf build/fuzz/seeds
	./build/fuzz/fuzz/make-seed-corpus build/fuzz/seeds/load_export_fuzz build/fuzz/seeds/field_text_fuzz
	mkdir -p build/fuzz/seeds/track_profile_fuzz
	cp examples/tracks.json tests/fhir/sample-profile.json build/fuzz/seeds/track_profile_fuzz/

fuzz-run-%: fuzz-build
	mkdir -p build/fuzz/corpus/$* build/fuzz/findings
	./build/fuzz/fuzz/$* -max_total_time=$(FUZZ_SECONDS) -max_len=$(FUZZ_MAX_LEN_$*) -timeout=10 \
	  -print_final_stats=1 -artifact_prefix=build/fuzz/findings/$*- $(FUZZ_FLAGS) \
	  build/fuzz/corpus/$* build/fuzz/seeds/$*
