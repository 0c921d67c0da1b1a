#!/usr/bin/env bash
# Runs one Windows program under Wine, in a private Wine prefix, on a virtual X display.
#
#   tools/wine-run.sh PROGRAM [ARGS...]   runs PROGRAM and exits with its exit status
#   tools/wine-run.sh --stop              ends the prefix's wineserver and its X display
#
# PROGRAM is a path of this machine (Wine sees it on drive Z:). Standard input, output and
# error are the program's; a failure of the harness itself exits with status 125.
#
# CTest calls it as the emulator of every Windows test binary. The first call creates the
# prefix (a few seconds) and starts Xvfb and one persistent wineserver; later calls reuse
# them, so each further program start costs well under a second. The wineserver, and the
# Xvfb with it, end by themselves MAVRIX_WINE_LINGER seconds after the last Wine process,
# or at once with --stop.
#
# Environment:
#   MAVRIX_WINEPREFIX    the prefix (default: build/wineprefix in the source tree); its
#                        Windows directory, where profiles go, is $MAVRIX_WINEPREFIX/drive_c/windows
#   MAVRIX_DISPLAY       an X display to show the program on instead of a private Xvfb
#   MAVRIX_WINE_LINGER   seconds the wineserver stays after the last Wine process (default 300)
#   MAVRIX_WINEDEBUG     Wine's debug channels (default -all: no Wine messages on stderr)
#
# The virtual display is 1280x1024 with 24-bit colour; no window manager runs on it, so
# windows have no frames and nothing gives them the focus by itself. Calls may run in
# parallel; they share the one wineserver and display.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
prefix=${MAVRIX_WINEPREFIX:-$root/build/wineprefix}
case "$prefix" in /*) ;; *) prefix=$PWD/$prefix ;; esac
state=$prefix.run  # beside the prefix, so that a broken prefix can be removed under the lock
linger=${MAVRIX_WINE_LINGER:-300}

export WINEPREFIX=$prefix
export WINEDEBUG=${MAVRIX_WINEDEBUG:--all}
# No Mono or Gecko installer prompts, and no menu entries or file associations on the host.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"

die() {
    echo "wine-run: $*" >&2
    exit 125
}

for tool in wine wineserver wineboot; do
    command -v "$tool" >/dev/null || die "$tool is missing (tools/install-deps.sh windows installs it)"
done

xvfb_alive() {
    [ -f "$state/xvfb" ] || return 1
    local pid display
    read -r pid display <"$state/xvfb" || return 1
    [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = Xvfb ] && [ -S "/tmp/.X11-unix/X$display" ] &&
        echo ":$display"
}

stop_server() {
    [ -d "$prefix" ] || return 0
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
}

stop_xvfb() {
    [ -f "$state/xvfb" ] || return 0
    local pid display
    read -r pid display <"$state/xvfb" || true
    if [ -n "${pid:-}" ] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = Xvfb ]; then
        kill "$pid" 2>/dev/null || true
    fi
    rm -f "$state/xvfb"
}

# Daemons get none of our descriptors: CTest waits until its pipes are closed, and the
# lock on descriptor 9 must end with this script.
start_xvfb() {
    command -v Xvfb >/dev/null || die "Xvfb is missing (tools/install-deps.sh windows installs it)"
    rm -f "$state/display"
    # -displayfd: Xvfb picks a free display number itself and writes it once it is ready.
    setsid Xvfb -displayfd 8 -screen 0 1280x1024x24 -nolisten tcp -noreset \
        8>"$state/display" 9>&- </dev/null >/dev/null 2>"$state/xvfb.log" &
    local pid=$! display=""
    for _ in $(seq 100); do
        display=$(tr -dc 0-9 <"$state/display")
        [ -n "$display" ] && break
        kill -0 "$pid" 2>/dev/null || die "Xvfb did not start: $(cat "$state/xvfb.log")"
        sleep 0.1
    done
    [ -n "$display" ] || die "Xvfb gave no display within 10 seconds"
    echo "$pid $display" >"$state/xvfb"
    echo ":$display"
}

# The display ends with the wineserver, so that an idle run leaves nothing behind.
watch_xvfb() {
    local pid display
    read -r pid display <"$state/xvfb"
    setsid bash -c '
        wineserver -w
        exec 9>"$1/lock" && flock 9
        read -r pid display <"$1/xvfb" 2>/dev/null && [ "$pid" = "$2" ] || exit 0
        kill "$pid" 2>/dev/null
        rm -f "$1/xvfb"' wine-run-watch "$state" "$pid" 9>&- </dev/null >/dev/null 2>&1 &
}

mkdir -p "$state"
exec 9>"$state/lock"
flock -w 600 9 || die "the prefix $prefix stayed locked for 10 minutes"

if [ "${1:-}" = "--stop" ]; then
    [ $# -eq 1 ] || die "usage: $0 --stop"
    stop_server
    stop_xvfb
    exit 0
fi
[ $# -ge 1 ] || die "usage: $0 PROGRAM [ARGS...] | $0 --stop"

ready=$prefix/.mavrix-ready
if [ ! -f "$ready" ]; then  # none yet, or one whose creation was cut short
    stop_server
    rm -rf "$prefix"
    mkdir -p "$prefix"
fi

new_display=""
if [ -n "${MAVRIX_DISPLAY:-}" ]; then
    export DISPLAY=$MAVRIX_DISPLAY
elif DISPLAY=$(xvfb_alive); then
    export DISPLAY
else
    stop_server  # a wineserver that still runs has its desktop on the display that is gone
    stop_xvfb
    DISPLAY=$(start_xvfb)
    export DISPLAY
    new_display=1
fi

# One wineserver for the whole run; when one runs already, this leaves it be.
wineserver -p"$linger" 9>&- </dev/null >/dev/null 2>&1 || true
[ -n "$new_display" ] && watch_xvfb

if [ ! -f "$ready" ]; then
    WINEARCH=win32 wineboot -i 9>&- </dev/null >"$state/wineboot.log" 2>&1 ||
        die "wineboot -i failed: $(tail -5 "$state/wineboot.log")"
    # A crash prints its backtrace on stderr and ends the program, instead of waiting for a click.
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
        9>&- </dev/null >>"$state/wineboot.log" 2>&1 || die "could not configure the prefix"
    touch "$ready"
fi

# Copies what arrives on descriptor 7 to standard output until process $1 has ended. The
# process counts as ended once it is a zombie: a caller may read its pipes to their end
# before it reaps the process.
copy_until_ended() {
    local pid=$1 fields="" start=""
    read -r fields 2>/dev/null <"/proc/$pid/stat" || true
    fields=(${fields##*) })  # from the state on; the name before it may hold blanks
    start=${fields[19]:-}
    while [ -n "$start" ]; do
        cat <&7
        read -r fields 2>/dev/null <"/proc/$pid/stat" || break
        fields=(${fields##*) })
        [ "${fields[0]}" != Z ] && [ "${fields[19]}" = "$start" ] || break
        sleep 0.1
    done
    cat <&7
}

exec 9>&-
if [ -p /dev/stderr ] || [ -S /dev/stderr ]; then
    # Wine hands its standard error on to the helper processes that a program starts
    # (services, the desktop window), and they outlive the program: a pipe from CTest would
    # stay open for as long as they run. Standard error goes to an unlinked file instead,
    # copied into the pipe as it grows, until the program (this PID, after exec) ends.
    errors=$(mktemp "$state/stderr.XXXXXX")
    exec 7<"$errors" 8>"$errors"
    rm -f "$errors"
    copy_until_ended $$ >&2 8>&- </dev/null &
    exec 7<&- 2>&8 8>&-
fi
# exec: a kill of this script (a CTest timeout) is a kill of the program.
exec wine "$@"
