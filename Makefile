# The two commands of the README:
#   make run     set up, build, and print the report of the bundled sample (DB=... for another file)
#   make check   set up, build every target, and run every test
DB ?= examples/CorvelDB.pdb

.PHONY: run check deps deps-native build test sample bench clean

run: deps-native
	cmake --preset dev >/dev/null
	cmake --build --preset dev --target mavrix-cli
	./build/dev/mavrix-cli report "$(DB)"

check: deps build test

deps:
	tools/install-deps.sh all

deps-native:
	tools/install-deps.sh native

build:
	cmake --preset dev
	cmake --build --preset dev
	cmake --preset asan
	cmake --build --preset asan

test:
	ctest --preset dev
	ctest --preset asan

# Regenerates the bundled sample (a test checks that the committed file matches).
sample:
	cmake --preset dev >/dev/null
	cmake --build --preset dev --target make-sample
	./build/dev/make-sample examples/CorvelDB.pdb

clean:
	rm -rf build
