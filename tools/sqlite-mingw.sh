#!/usr/bin/env bash
# Builds SQLite for i686-w64-mingw32 from Debian's own source package of the libsqlite3-dev
# that is installed, so that the Windows programs write the same release's file format as
# the Linux build. tools/install-deps.sh windows|package|all calls it after the packages.
#
#   tools/sqlite-mingw.sh    builds into the cache, or does nothing when it holds this build
#
# The cache, outside the checkout so that a fresh clone finds it:
#   ${XDG_CACHE_HOME:-~/.cache}/mavrix/sqlite-i686-w64-mingw32/{include/sqlite3.h,lib/libsqlite3.a,release}
# (cmake/sqlite.cmake looks there; `release` names the source package's version and this
# recipe). The source comes from Debian's archive through apt-get: the machine's own
# sources with Types: deb-src, in a file of their own, when it has none.
set -euo pipefail

# A change of the compiler flags below makes a new build: the recipe's number is in `release`.
recipe=1
triple=i686-w64-mingw32
cache=${XDG_CACHE_HOME:-$HOME/.cache}/mavrix/sqlite-$triple
# As the Windows build compiles the project (CMakeLists.txt): SSE2 doubles with no fused
# multiply-add, so that SQLite's number conversions round as on x86-64. No extension loading.
cflags=(-O2 -msse2 -mfpmath=sse -ffp-contract=off -DSQLITE_OMIT_LOAD_EXTENSION=1 -DSQLITE_THREADSAFE=1)

die() {
  echo "sqlite-mingw: $*" >&2
  exit 1
}

read -r source version < <(dpkg-query -W -f='${source:Package} ${source:Version}\n' libsqlite3-dev 2>/dev/null) ||
  die "libsqlite3-dev is not installed (tools/install-deps.sh windows installs it)"
wanted="$source $version recipe $recipe"
if [ -f "$cache/release" ] && [ "$(cat "$cache/release")" = "$wanted" ]; then
  exit 0
fi
for tool in "$triple-gcc-posix" "$triple-ar" tclsh dpkg-source make gcc; do
  command -v "$tool" >/dev/null || die "$tool is missing (tools/install-deps.sh windows installs it)"
done

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

has_source() {
  apt-cache showsrc "$source" 2>/dev/null | grep -qx "Version: $version"
}

# The machine's own archive entries as source entries: no host name is written down here.
add_source_entries() {
  local dir=/etc/apt/sources.list.d
  if [ -f "$dir/debian.sources" ]; then
    sed 's/^Types:.*/Types: deb-src/' "$dir/debian.sources" | $sudo tee "$dir/mavrix-deb-src.sources" >/dev/null
  elif [ -f /etc/apt/sources.list ] && grep -q '^deb ' /etc/apt/sources.list; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | $sudo tee "$dir/mavrix-deb-src.list" >/dev/null
  else
    die "no Debian archive entry in /etc/apt to take the source entries from"
  fi
}

if ! has_source; then
  echo "sqlite-mingw: fetching the source list of $source $version"
  if ! ls /etc/apt/sources.list.d/mavrix-deb-src.* >/dev/null 2>&1; then
    add_source_entries
  fi
  $sudo apt-get update -q
  has_source || die "the archive has no source package $source $version (that of the installed libsqlite3-dev)"
fi

echo "sqlite-mingw: building $source $version for $triple into $cache"
mkdir -p "$(dirname "$cache")"
work=$(mktemp -d "$(dirname "$cache")/build.XXXXXX")
trap 'rm -rf "$work"' EXIT
# apt-get's download user must be able to write the folder when this runs as root.
chmod 0777 "$work"
log=$work/build.log
(
  cd "$work"
  apt-get source --download-only -q "$source=$version"
  dpkg-source --no-check -x ./*.dsc tree
  cd tree
  # The native tools (lemon, mkkeywordhash) and tclsh make the amalgamation sqlite3.c.
  ./configure --disable-tcl
  make sqlite3.c
  "$triple-gcc-posix" "${cflags[@]}" -c sqlite3.c -o sqlite3.o
  "$triple-ar" rcs libsqlite3.a sqlite3.o
) >"$log" 2>&1 || {
  tail -30 "$log" >&2
  die "the build failed (its last lines above)"
}

out=$work/out
mkdir -p "$out/include" "$out/lib"
cp "$work/tree/sqlite3.h" "$work/tree/sqlite3ext.h" "$out/include/"
cp "$work/tree/libsqlite3.a" "$out/lib/"
echo "$wanted" >"$out/release"
rm -rf "$cache"
mv "$out" "$cache"
echo "sqlite-mingw: done"
