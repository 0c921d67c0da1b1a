#!/usr/bin/env bash
# Takes docs/locate-dialog.png, docs/main-window.png and docs/save-types.png: a first open
# in the real Mavrix.exe, its locate dialog, then the main window showing the report of
# the bundled sample (examples/CorvelDB.pdb) in the backup folder, then the export's save
# dialog with its list of types open, every type in sight; then docs/merge-dialog.png, the
# Merge Backups dialog with the sample and an older copy of it in its list, and
# docs/merge-window.png, the main window after their merge, on a virtual X display under Wine. Dates are
# shown in UTC, so the picture is the same on every machine.
#
# Usage: tools/screenshot.sh [WINDOWS_BUILD] [OUTPUT]   (default: build/windows docs/main-window.png;
# the locate dialog, the save dialog and the merge's pictures go beside OUTPUT)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/windows}
output=${2:-$root/docs/main-window.png}
locate_output=$(dirname "$output")/locate-dialog.png
save_output=$(dirname "$output")/save-types.png
merge_output=$(dirname "$output")/merge-window.png
merge_dialog_output=$(dirname "$output")/merge-dialog.png

for tool in Xvfb import; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing (tools/install-deps.sh windows installs it)" >&2; exit 2; }
done
for program in "$build/app/Mavrix.exe" "$build/app/show-first-open.exe" "$build/app/show-merge.exe" \
  "$build/app/show-merge-dialog.exe"; do
  [ -f "$program" ] || { echo "$0: $program is missing: build the windows preset first" >&2; exit 2; }
done

work=$(mktemp -d)
xvfb=""
cleanup() {
  exec 7>&- 2>/dev/null || true
  "$root/tools/wine-run.sh" --stop >/dev/null 2>&1 || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display and a prefix of our own: the picture must not catch another run's windows.
Xvfb -displayfd 8 -screen 0 1280x1024x24 -nolisten tcp 8>"$work/display" </dev/null >/dev/null 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
  display=$(tr -dc 0-9 <"$work/display")
  [ -n "$display" ] && break
  sleep 0.1
done
[ -n "${display:-}" ] || { echo "$0: Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }
export MAVRIX_DISPLAY=:$display
export MAVRIX_WINEPREFIX=${MAVRIX_WINEPREFIX:-$root/build/wineprefix-screenshot}
export TZ=UTC

# The sample where the Palm software keeps its backup, so that the report names no folder
# of this machine; the font of the window frame's buttons, which Wine draws itself here.
"$root/tools/wine-run.sh" cmd /c exit  # makes the prefix when there is none yet
backup=$MAVRIX_WINEPREFIX/drive_c/Palm/DoeJ/Backup
mkdir -p "$backup"
rm -rf "$backup/Archive"  # the merge's older copy, from a run before: not in the save dialog's folder
cp "$root/examples/CorvelDB.pdb" "$backup/CorvelDB.pdb"
fonts=$MAVRIX_WINEPREFIX/drive_c/windows/Fonts
[ -f "$fonts/marlett.ttf" ] || cp /usr/share/wine/fonts/marlett.ttf "$fonts/" 2>/dev/null || true

# show-first-open makes a newcomer's first open: it holds the locate dialog, then the
# report after the file-open dialog, each until it reads a line.
mkfifo "$work/keep"
"$root/tools/wine-run.sh" "$build/app/show-first-open.exe" DoeJ <"$work/keep" >"$work/out" 2>"$work/err" &
driver=$!
exec 7>"$work/keep"
# Waits for the driver's "NAME=X Y WIDTH HEIGHT" and takes that part of the screen.
take() {
  local name=$1 picture=$2 geometry=""
  for _ in $(seq 600); do
    geometry=$(sed -n "s/^$name=//p" "$work/out")
    [ -n "$geometry" ] && break
    kill -0 "$driver" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$geometry" ]; then
    echo "$0: no $name window came: $(cat "$work/err")" >&2
    exit 1
  fi
  read -r x y width height <<<"$geometry"
  mkdir -p "$(dirname "$picture")"
  import -display ":$display" -window root -crop "${width}x${height}+${x}+${y}" +repage "$picture"
  echo "wrote $picture (${width}x${height})"
  echo >&7
}
take locate "$locate_output"
take window "$output"
take save "$save_output"
exec 7>&-
wait "$driver" || true

# Runs PROGRAM.exe on the backup and its older copy, takes its window NAME as
# PICTURE, and lets it end.
merge_picture() {
  local program=$1 name=$2 picture=$3
  : >"$work/out"
  exec 7<>"$work/keep"
  "$root/tools/wine-run.sh" "$build/app/$program.exe" 'C:\Palm\DoeJ\Backup\CorvelDB.pdb' \
    'C:\Palm\DoeJ\Backup\Archive\CorvelDB.pdb' <"$work/keep" >"$work/out" 2>"$work/err" &
  driver=$!
  take "$name" "$picture"
  exec 7>&-
  wait "$driver" || true
}

# The backup and an older copy in Archive: show-merge-dialog adds both to the Merge
# Backups dialog's list, show-merge gives Mavrix.exe the same two on its command line;
# each holds its window until it reads a line.
mkdir -p "$backup/Archive"
cp "$root/examples/CorvelDB.pdb" "$backup/Archive/CorvelDB.pdb"
merge_picture show-merge-dialog merge "$merge_dialog_output"
merge_picture show-merge window "$merge_output"
