#!/usr/bin/env bash
# Takes docs/sample-page.png: the page of charts of the bundled sample
# (mavrix-cli export --format=html examples/CorvelDB.pdb), as headless Chromium shows it.
# The page depends on no time zone, so the picture is the same on every machine.
#
# Usage: tools/screenshot-page.sh [BUILD] [OUTPUT]   (default: build/dev docs/sample-page.png)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/dev}
output=${2:-$root/docs/sample-page.png}

browser=$(command -v chromium || command -v chromium-browser || true)
[ -n "$browser" ] || { echo "$0: chromium is missing (tools/install-deps.sh native installs it)" >&2; exit 2; }
[ -x "$build/mavrix-cli" ] || { echo "$0: $build/mavrix-cli is missing: build it first" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/mavrix-cli" export --format=html "$root/examples/CorvelDB.pdb" "$work/page.html"
flags=(--headless --disable-gpu --no-first-run --disable-background-networking --disable-component-update
       --disable-sync --disable-quic --hide-scrollbars "--user-data-dir=$work/profile")
[ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)  # Chromium will not start as root without it
"$browser" "${flags[@]}" "--screenshot=$output" --window-size=1000,1500 "file://$work/page.html" 2>/dev/null
echo "wrote $output"
