#!/bin/sh
# Runs a test program on Qt's Wayland platform under a private weston on its headless back end
# (drawn by the CPU renderer, so that weston-screenshooter can take the screen): run-under-wayland.sh
# PROGRAM [ARGS...]. The compositor's socket lives in a private XDG_RUNTIME_DIR that is removed
# afterwards. Exits 77 (a skip for ctest) with a message when weston is not installed (Debian
# package weston); the program itself skips where Qt's Wayland plugin is missing.
#
# Nothing here waits without a limit: the compositor must take connections within 10 s, and the
# program must end within TAMRISK_WAYLAND_LIMIT seconds (60 by default), else it is killed and the
# run fails with a message saying which. weston is stopped by its process id.
set -u
limit=${TAMRISK_WAYLAND_LIMIT:-60}

if ! command -v weston >/dev/null 2>&1; then
    echo "SKIP: weston is not installed (Debian package weston)"
    exit 77
fi

dir=$(mktemp -d)
chmod 700 "$dir"
weston_pid=""
. "$(dirname "$0")/stop-process.sh"
cleanup() {
    [ -n "$weston_pid" ] && stop "$weston_pid"
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

XDG_RUNTIME_DIR=$dir/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
export XDG_RUNTIME_DIR
WAYLAND_DISPLAY=tamrisk-test
export WAYLAND_DISPLAY
# --debug lets weston-screenshooter take the screen; --idle-time=0 keeps it from blanking.
weston --backend=headless-backend.so --use-pixman --width=1280 --height=1024 \
    --socket="$WAYLAND_DISPLAY" --no-config --idle-time=0 --debug \
    --log="$dir/weston.log" >"$dir/weston.out" 2>&1 &
weston_pid=$!

# Ready once the shell's client has started: the socket alone exists before the desktop does.
deadline=$(($(date +%s) + 10))
until [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] && grep -q "launching '.*weston-desktop-shell'" \
    "$dir/weston.log" 2>/dev/null; do
    if ! kill -0 "$weston_pid" 2>/dev/null; then
        echo "FAIL: weston did not start:"
        cat "$dir/weston.out" "$dir/weston.log" 2>/dev/null
        exit 1
    fi
    if [ "$(date +%s)" -ge $deadline ]; then
        echo "FAIL: weston did not take connections within 10 s"
        cat "$dir/weston.log" 2>/dev/null
        exit 1
    fi
    sleep 0.1
done

# No X display: a program that fell back to XWayland or an X server would not be on Wayland.
env -u DISPLAY QT_QPA_PLATFORM=wayland timeout -k 5 "$limit" "$@"
status=$?
if [ $status -eq 124 ] || [ $status -eq 137 ]; then
    echo "FAIL: $1 did not end within $limit s and was stopped"
    cat "$dir/weston.log"
    exit 1
fi
if ! kill -0 "$weston_pid" 2>/dev/null; then
    echo "FAIL: weston ended during the run:"
    cat "$dir/weston.log"
    exit 1
fi
exit $status
