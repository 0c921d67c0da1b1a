#!/usr/bin/env bash
# Installs what the build and the tests need, with apt-get, when something is missing.
# Usage: tools/install-deps.sh [cli|native|windows|fuzz|package|all]   (default: all)
#   cli: only what building mavrix-cli needs (make run); native adds the tests and benchmarks;
#   package: what make package and tools/check-packages.sh need.
# windows and package also build SQLite for i686-w64-mingw32 (tools/sqlite-mingw.sh), once
# for each release of libsqlite3-dev.
set -euo pipefail

want=${1:-all}
# nlohmann-json3-dev: the reader of the track profile (header-only: the Windows build uses it too).
cli=(cmake ninja-build g++ make libsqlite3-dev nlohmann-json3-dev)
# man-db: the install test renders the manual page with man --warnings; sqlite3: the tests
# read the exported databases back with its shell.
# nodejs: the independent validators of the fhir format (tests/fhir, from the npm registry).
native=("${cli[@]}" googletest libbenchmark-dev python3 time chromium man-db sqlite3 nodejs)
# SQLite's source package is unpacked with dpkg-source, its amalgamation made with tclsh.
mingw=(g++-mingw-w64-i686 binutils-mingw-w64-i686 libsqlite3-dev nlohmann-json3-dev dpkg-dev xz-utils tcl)
windows=("${mingw[@]}" wine wine32:i386 xvfb xauth fonts-wine imagemagick)
# libclang-rt-dev: the sanitizer and libFuzzer runtimes of Debian's default clang, whatever its LLVM version.
fuzz=(clang libclang-rt-dev)
# The Debian package (dpkg-dev: dpkg-shlibdeps for its dependencies) and the Windows zip
# (made by CPack itself); lintian, file and python3 (the zip's listing) check them.
package=("${cli[@]}" "${mingw[@]}" dpkg-dev lintian file python3)

packages=()
mingw_sqlite=1
case "$want" in
  cli) packages=("${cli[@]}"); mingw_sqlite="" ;;
  native) packages=("${native[@]}"); mingw_sqlite="" ;;
  windows) packages=("${native[@]}" "${windows[@]}") ;;
  fuzz) packages=("${native[@]}" "${fuzz[@]}"); mingw_sqlite="" ;;
  package) packages=("${package[@]}") ;;
  all) packages=("${native[@]}" "${windows[@]}" "${fuzz[@]}" "${package[@]}") ;;
  *) echo "usage: $0 [cli|native|windows|fuzz|package|all]" >&2; exit 2 ;;
esac

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if [ ${#missing[@]} -ne 0 ]; then
  if ! command -v apt-get >/dev/null; then
    echo "missing packages: ${missing[*]} (no apt-get here: install them by hand)" >&2
    exit 1
  fi
  echo "installing: ${missing[*]}"
  if printf '%s\n' "${missing[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
  fi
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
fi

# The validators' packages at the versions of their lock file, again when it changed. A
# Node.js not from Debian's archive may come without npm: Debian's is installed then.
if [[ " ${packages[*]} " == *" nodejs "* ]]; then
  validators="$(dirname "$0")/../tests/fhir"
  if [ ! -f "$validators/node_modules/.package-lock.json" ] ||
     [ "$validators/package-lock.json" -nt "$validators/node_modules/.package-lock.json" ]; then
    if ! command -v npm >/dev/null; then
      DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q npm
    fi
    npm ci --prefix "$validators" --no-audit --no-fund
  fi
fi

# Does nothing when the cache holds the build of the installed release.
if [ -n "$mingw_sqlite" ]; then
  "$(dirname "$0")/sqlite-mingw.sh"
fi
