#!/usr/bin/env bash
# Prints, in one run under Wine, the time that the real Mavrix.exe takes to load the
# benchmark database (65535 entries) into its main window, beside the time of
# `mavrix-cli.exe report` of the same file. Target: the window's load at most 3 times the
# command-line report. Builds nothing.
#
# Usage: bench/gui_load.sh [NATIVE_BUILD [WINDOWS_BUILD]]   (default: build/dev build/windows)
#   NATIVE_BUILD   a build with the benchmarks (make-bench-database writes the database)
#   WINDOWS_BUILD  the windows preset's build (Mavrix.exe, show-report.exe, mavrix-cli.exe)
# The window's time runs from confirming the file-open dialog until the list box holds the
# whole report; the command line's includes its process start. Each is the best of 5 runs.
# Exit status 1 when the target is missed.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
native=${1:-$root/build/dev}
windows=${2:-$root/build/windows}
runs=5
limit=3

for program in "$native/bench/make-bench-database" "$windows/app/Mavrix.exe" "$windows/app/show-report.exe" \
               "$windows/mavrix-cli.exe"; do
  if [ ! -f "$program" ]; then
    echo "$0: $program is missing: build the dev and windows presets first" >&2
    exit 2
  fi
done

# A prefix of its own, so that stopping it at the end touches no other run.
export MAVRIX_WINEPREFIX=${MAVRIX_WINEPREFIX:-$root/build/wineprefix-bench}
work=$(mktemp -d)
cleanup() {
  "$root/tools/wine-run.sh" --stop || true
  rm -rf "$work"
}
trap cleanup EXIT

"$native/bench/make-bench-database" "$work/CorvelDB.pdb"

best_load="" best_cli="" lines=""
for _ in $(seq "$runs"); do
  # Wine's notes on standard error (the file dialog's look at the drives) are shown only on failure.
  out=$("$root/tools/wine-run.sh" "$windows/app/show-report.exe" --cli "$windows/mavrix-cli.exe" \
    "$work/CorvelDB.pdb" 2>"$work/err") || { cat "$work/err" >&2; exit 1; }
  load=$(sed -n 's/^load_ms=\([0-9.]*\).*/\1/p' <<<"$out")
  cli=$(sed -n 's/^cli_ms=\([0-9.]*\).*/\1/p' <<<"$out")
  lines=$(sed -n 's/.* lines=\([0-9]*\).*/\1/p' <<<"$out")
  if [ -z "$load" ] || [ -z "$cli" ]; then
    echo "$0: show-report gave no times:" >&2
    echo "$out" >&2
    cat "$work/err" >&2
    exit 1
  fi
  best_load=$(awk -v a="$load" -v b="${best_load:-$load}" 'BEGIN { print (a < b ? a : b) }')
  best_cli=$(awk -v a="$cli" -v b="${best_cli:-$cli}" 'BEGIN { print (a < b ? a : b) }')
done

awk -v load="$best_load" -v cli="$best_cli" -v lines="$lines" -v limit="$limit" -v runs="$runs" 'BEGIN {
  ratio = load / cli
  printf "window load   %8.1f ms  (%d lines in list box 1001, best of %d)\n", load, lines, runs
  printf "mavrix-cli    %8.1f ms  (report of the same file, process start included, best of %d)\n", cli, runs
  printf "ratio         %8.2f     limit %d  %s\n", ratio, limit, (ratio <= limit ? "ok" : "MISSED")
  exit (ratio <= limit ? 0 : 1)
}'
