#!/usr/bin/env bash
# Takes docs/sample-page.png: the page of charts of the bundled sample
# (mavrix-cli export --format=html examples/CorvelDB.pdb), as headless Chromium shows it,
# docs/sample-page-phone.png, the same on a phone's 390 CSS pixels, and
# docs/sample-page-printed.png and docs/sample-page-printed-2.png, its two sheets as
# printed on A4 (tools/printed_page.py). The page depends on no time zone, so the pictures
# are the same on every machine.
#
# Usage: tools/screenshot-page.sh [BUILD] [OUTPUT] [PRINTED] [PHONE]
#        (default: build/dev docs/sample-page.png docs/sample-page-printed.png
#        docs/sample-page-phone.png; the second sheet beside the first, -2.png)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/dev}
output=${2:-$root/docs/sample-page.png}
printed=${3:-$root/docs/sample-page-printed.png}
phone=${4:-$root/docs/sample-page-phone.png}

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
"$browser" "${flags[@]/#--user-data-dir=*/--user-data-dir=$work/phone-profile}" "--screenshot=$phone" --window-size=390,1500 \
    "file://$work/page.html" 2>/dev/null
echo "wrote $phone"
print_flags=()  # the same, with a profile of its own
for flag in "${flags[@]}"; do
  [[ $flag == --user-data-dir=* ]] && flag="--user-data-dir=$work/print-profile"
  print_flags+=("$flag")
done
python3 "$root/tools/printed_page.py" \
    "$(python3 -c 'import json, sys; print(json.dumps(sys.argv[1:]))' "$browser" "${print_flags[@]}")" \
    "$work/page.html" "$printed" "${printed%.png}-2.png"
echo "wrote $printed and ${printed%.png}-2.png"
