#!/bin/sh
# Runs a test program on Qt's xcb platform on a private Xvfb display, with a window manager or
# without one: run-under-x.sh twm|none PROGRAM [ARGS...]. Exits 77 (a skip for ctest) with a
# message when Xvfb or the window manager is not installed (scripts/setup-debian.sh installs
# them). Everything it starts is stopped again by its process id.
set -u
wm=$1
shift

if ! command -v Xvfb >/dev/null 2>&1; then
    echo "SKIP: Xvfb is not installed (Debian package xvfb)"
    exit 77
fi
if [ "$wm" != none ] && ! command -v "$wm" >/dev/null 2>&1; then
    echo "SKIP: the window manager $wm is not installed (Debian package $wm)"
    exit 77
fi

dir=$(mktemp -d)
xvfb_pid=""
wm_pid=""
cleanup() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT INT TERM

# Xvfb picks a free display itself and writes its number on descriptor 3.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
xvfb_pid=$!
i=0
while [ ! -s "$dir/display" ] && [ $i -lt 100 ]; do
    sleep 0.1
    i=$((i + 1))
done
if [ ! -s "$dir/display" ]; then
    echo "Xvfb did not start:"
    cat "$dir/xvfb.log"
    exit 1
fi
DISPLAY=:$(head -n 1 "$dir/display")
export DISPLAY

if [ "$wm" != none ]; then
    # twm opens its fonts as X core fontsets, which fail in UTF-8 locales without them.
    LC_ALL=C "$wm" >"$dir/wm.log" 2>&1 &
    wm_pid=$!
    # A manager that starts late still frames the windows already there; the tests wait for it.
    sleep 0.3
    if ! kill -0 "$wm_pid" 2>/dev/null; then
        echo "the window manager $wm did not start:"
        cat "$dir/wm.log"
        exit 1
    fi
fi

QT_QPA_PLATFORM=xcb TAMRISK_TEST_WM=$wm "$@"
status=$?
exit $status
