#!/usr/bin/env bash
# Checks the packages that `make package` builds (make check runs it after that):
#   the Debian package of mavrix-cli: lintian finds no error, it holds exactly the
#     installed files, it installs with apt-get, mavrix-cli then runs from the PATH,
#     reports the sample and exports it in every format it lists (--list-formats), byte
#     for byte as the files in examples/ where there is one (the package's release build
#     is tested nowhere else), and it is removed again (as root; with sudo otherwise);
#   the Windows zip: exactly Mavrix.exe, mavrix-cli.exe, Mavrix.html, CorvelDB.pdb and
#     README.txt in one folder; README.txt with CR LF line ends; the sample the same bytes
#     as examples/CorvelDB.pdb; the help page self-contained (its content security policy,
#     no script, no picture but data: URIs, no link to a file); each .exe a 32-bit x86 PE
#     file, Mavrix.exe a GUI program and mavrix-cli.exe a console one.
# Usage: tools/check-packages.sh [PACKAGE_DIR]   (default: build/packages)
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
package_dir=${1:-$source_dir/build/packages}
examples=$source_dir/examples
sample=$examples/CorvelDB.pdb

fail() {
  echo "check-packages: $*" >&2
  exit 1
}

# The one file in the package folder whose name matches $1.
one_package() {
  local -a found=()
  local file
  for file in "$package_dir"/$1; do
    [ -e "$file" ] && found+=("$file")
  done
  [ ${#found[@]} -eq 1 ] || fail "expected one $1 in $package_dir, found ${#found[@]}: ${found[*]:-none}"
  echo "${found[0]}"
}

deb=$(one_package '*.deb')
zip=$(one_package '*.zip')
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# ---- The Debian package ----------------------------------------------------------------
echo "== $deb"
package=$(dpkg-deb -f "$deb" Package)
version=$(dpkg-deb -f "$deb" Version)
[ "$package" = mavrix-cli ] || fail "$deb: package name '$package', not mavrix-cli"

echo "-- lintian"
lintian --fail-on error --display-info "$deb" >"$work/lintian.txt" || { cat "$work/lintian.txt"; fail "lintian found errors in $deb"; }
if [ -s "$work/lintian.txt" ]; then cat "$work/lintian.txt"; else echo "lintian: no tags"; fi

echo "-- files"
expected_files="./usr/bin/mavrix-cli
./usr/share/bash-completion/completions/mavrix-cli
./usr/share/doc/mavrix-cli/changelog.gz
./usr/share/doc/mavrix-cli/copyright
./usr/share/man/man1/mavrix-cli.1.gz"
files=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sort)
if [ "$files" != "$expected_files" ]; then
  diff -u --label expected --label found <(echo "$expected_files") <(echo "$files") | tail -n +3 >&2 || true
  fail "$deb does not hold the expected files (- expected, + found)"
fi

echo "-- apt-get install"
apt=(env DEBIAN_FRONTEND=noninteractive apt-get -y -qq)
[ "$(id -u)" -eq 0 ] || apt=(sudo "${apt[@]}")
installed_before=no
dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" && installed_before=yes
# apt-get reads the file as its own user: a copy in a folder that it may read.
chmod 755 "$work"
cp "$deb" "$work/"
remove_package() {
  if [ "$installed_before" = no ]; then
    "${apt[@]}" remove "$package" >/dev/null 2>&1
  fi
}
trap 'remove_package; rm -rf "$work"' EXIT
"${apt[@]}" install "$work/$(basename "$deb")" >"$work/apt.log" 2>&1 \
  || { cat "$work/apt.log" >&2; fail "apt-get could not install $deb"; }
echo "installed $package $version"

hash -r
[ "$(command -v mavrix-cli)" = /usr/bin/mavrix-cli ] \
  || fail "mavrix-cli on the PATH is '$(command -v mavrix-cli || true)', not /usr/bin/mavrix-cli"
shown=$(cd / && mavrix-cli --version) || fail "mavrix-cli --version failed"
[ "$shown" = "mavrix-cli $version" ] || fail "mavrix-cli --version says '$shown'; the package is $version"
(cd / && mavrix-cli report "$sample" >"$work/report.txt") || fail "mavrix-cli report of the sample failed"
[ "$(head -n 1 "$work/report.txt")" = "Loading Patient Database file: <$sample>" ] \
  || fail "the installed mavrix-cli's report of the sample does not begin with its Loading line"
# Every format that the installed tool lists: those with a file in examples/ give its bytes.
formats=$(cd / && mavrix-cli --list-formats | cut -f1) || fail "mavrix-cli --list-formats failed"
[ -n "$formats" ] || fail "mavrix-cli --list-formats lists no format"
compared=()
for format in $formats; do
  (cd / && mavrix-cli export --format="$format" "$sample" "$work/sample.$format") \
    || fail "mavrix-cli export --format=$format of the sample failed"
  [ -s "$work/sample.$format" ] || fail "mavrix-cli export --format=$format of the sample is empty"
  if [ -e "$examples/CorvelDB.$format" ]; then
    cmp -s "$work/sample.$format" "$examples/CorvelDB.$format" \
      || fail "the installed mavrix-cli's $format export differs from examples/CorvelDB.$format"
    compared+=("$format")
  fi
done
[ ${#compared[@]} -gt 0 ] || fail "no format of mavrix-cli --list-formats has its file in examples/"
echo "mavrix-cli from the PATH: $shown; the sample's report: $(wc -l <"$work/report.txt") lines;" \
  "exports in every format (${formats//$'\n'/ }), ${compared[*]} as in examples/"

if [ "$installed_before" = no ]; then
  echo "-- apt-get remove"
  trap 'rm -rf "$work"' EXIT
  "${apt[@]}" remove "$package" >"$work/apt.log" 2>&1 \
    || { cat "$work/apt.log" >&2; fail "apt-get could not remove $package"; }
  ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
    || fail "$package is still installed"
  [ ! -e /usr/bin/mavrix-cli ] || fail "/usr/bin/mavrix-cli is left after the removal"
else
  echo "-- $package was installed before this check: the built package stays installed"
fi

# ---- The Windows zip -------------------------------------------------------------------
echo "== $zip"
folder=$(basename "$zip" .zip)
python3 - "$zip" "$folder" "$work/zip" "$sample" <<'EOF' || fail "$zip does not hold what it should"
import re, sys, zipfile
path, folder, target, sample = sys.argv[1:]
with zipfile.ZipFile(path) as archive:
    names = {name for name in archive.namelist() if not name.endswith("/")}
    expected = {f"{folder}/{name}" for name in ("Mavrix.exe", "mavrix-cli.exe", "Mavrix.html", "CorvelDB.pdb", "README.txt")}
    problems = [f"missing: {name}" for name in sorted(expected - names)]
    problems += [f"not expected: {name}" for name in sorted(names - expected)]
    if not problems:
        readme = archive.read(f"{folder}/README.txt")
        crlf = readme.count(b"\r\n")
        if not readme.endswith(b"\r\n") or readme.count(b"\n") != crlf or readme.count(b"\r") != crlf:
            problems.append("README.txt: not every line ends with CR LF")
        for name in sorted(expected):
            if name.split("/")[-1].encode() not in readme:
                problems.append(f"README.txt does not say what {name.split('/')[-1]} is")
        with open(sample, "rb") as bundled:
            if archive.read(f"{folder}/CorvelDB.pdb") != bundled.read():
                problems.append(f"CorvelDB.pdb differs from {sample}")
        page = archive.read(f"{folder}/Mavrix.html").decode("utf-8")
        if "content=\"default-src 'none'; style-src 'unsafe-inline'; img-src data:\"" not in page:
            problems.append("Mavrix.html: no content security policy that forbids every request")
        if re.search(r"<script", page, re.I):
            problems.append("Mavrix.html: holds a script")
        for source in re.findall(r'\ssrc="([^"]*)"', page):
            if not source.startswith("data:"):
                problems.append(f"Mavrix.html: a picture from {source[:60]}")
        for link in re.findall(r'\shref="([^"]*)"', page):
            if not re.match(r"#|https?://", link):
                problems.append(f"Mavrix.html: a link to the file {link}, which the zip does not hold")
        if "<h1" not in page or "<img" not in page:
            problems.append("Mavrix.html: no heading or no picture: not the page of docs/windows-program.md")
    if problems:
        print("\n".join(problems), file=sys.stderr)
        sys.exit(1)
    archive.extractall(target, sorted(expected))
    print("\n".join(sorted(names)))
EOF

for program in Mavrix.exe:GUI mavrix-cli.exe:console; do
  name=${program%%:*}
  subsystem=${program#*:}
  kind=$(file -b "$work/zip/$folder/$name")
  echo "$name: $kind"
  case $kind in
    "PE32 executable ($subsystem) Intel 80386"*) ;;
    *) fail "$name in $zip is not a 32-bit x86 Windows $subsystem program: $kind" ;;
  esac
done

echo "check-packages: both packages are good"
