#!/bin/sh
# Runs a test program on Qt's xcb platform on a private Xvfb display, with a window manager or
# without one: run-under-x.sh twm|none PROGRAM [ARGS...]. Exits 77 (a skip for ctest) with a
# message when Xvfb, the window manager or xwininfo is not installed (scripts/setup-debian.sh
# installs them). Everything it starts is stopped again by its process id.
#
# Nothing here waits without a limit: the display and the manager must be ready within 10 s, and
# the program must end within TAMRISK_XCB_LIMIT seconds (60 by default), else it is killed and
# the run fails with a message saying which. A client that grabs the X server (twm placing a
# window by hand does) blocks every other client, the program's own X calls among them.
set -u
wm=$1
shift
limit=${TAMRISK_XCB_LIMIT:-60}

if ! command -v Xvfb >/dev/null 2>&1; then
    echo "SKIP: Xvfb is not installed (Debian package xvfb)"
    exit 77
fi
if ! command -v xwininfo >/dev/null 2>&1; then
    echo "SKIP: xwininfo is not installed (Debian package x11-utils)"
    exit 77
fi
if [ "$wm" != none ] && ! command -v "$wm" >/dev/null 2>&1; then
    echo "SKIP: the window manager $wm is not installed (Debian package $wm)"
    exit 77
fi

dir=$(mktemp -d)
xvfb_pid=""
wm_pid=""
. "$(dirname "$0")/stop-process.sh"
cleanup() {
    [ -n "$wm_pid" ] && stop "$wm_pid"
    [ -n "$xvfb_pid" ] && stop "$xvfb_pid"
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# Whether the server answers a client within 2 s.
answers() {
    timeout 2 xwininfo -root >/dev/null 2>&1
}

# Xvfb picks a free display itself and writes its number on descriptor 3.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
xvfb_pid=$!
i=0
while [ ! -s "$dir/display" ] && [ $i -lt 100 ]; do
    sleep 0.1
    i=$((i + 1))
done
if [ ! -s "$dir/display" ]; then
    echo "Xvfb did not start within 10 s:"
    cat "$dir/xvfb.log"
    exit 1
fi
DISPLAY=:$(head -n 1 "$dir/display")
export DISPLAY
# Xvfb names its display once it takes connections; that it answers is checked all the same, so
# that a server gone since (killed from outside) is named as such instead of failing what follows.
deadline=$(($(date +%s) + 10))
until answers; do
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then
        echo "FAIL: Xvfb on $DISPLAY ended before the test began:"
        cat "$dir/xvfb.log"
        exit 1
    fi
    if [ "$(date +%s)" -ge $deadline ]; then
        echo "FAIL: Xvfb on $DISPLAY does not answer within 10 s"
        exit 1
    fi
    sleep 0.1
done

if [ "$wm" != none ]; then
    case "$wm" in
        twm)
            # twm's own configuration places a window that names no position of its own by
            # hand, holding the server grabbed until a click that never comes on Xvfb. This one
            # places such a window anywhere and takes a position the program gives as given.
            printf 'RandomPlacement\nUsePPosition "on"\n' >"$dir/twmrc"
            # twm opens its fonts as X core fontsets, which fail in UTF-8 locales without them.
            LC_ALL=C "$wm" -f "$dir/twmrc" >"$dir/wm.log" 2>&1 &
            ;;
        *) "$wm" >"$dir/wm.log" 2>&1 & ;;
    esac
    wm_pid=$!
    # Ready once it manages the screen: it has asked for the root window's map requests.
    deadline=$(($(date +%s) + 10))
    until timeout 2 xwininfo -root -events 2>/dev/null | grep -q SubstructureRedirect; do
        if ! kill -0 "$wm_pid" 2>/dev/null; then
            echo "FAIL: the window manager $wm did not start:"
            cat "$dir/wm.log"
            kill -0 "$xvfb_pid" 2>/dev/null || echo "(Xvfb on $DISPLAY had ended)"
            exit 1
        fi
        if [ "$(date +%s)" -ge $deadline ]; then
            if answers; then
                echo "FAIL: the window manager $wm did not manage the screen within 10 s"
            else
                echo "FAIL: the X server does not answer: a client holds it grabbed" \
                    "(the window manager $wm, started 10 s ago)"
            fi
            cat "$dir/wm.log"
            exit 1
        fi
        sleep 0.1
    done
fi

QT_QPA_PLATFORM=xcb TAMRISK_TEST_WM=$wm timeout -k 5 "$limit" "$@"
status=$?
if [ $status -eq 124 ] || [ $status -eq 137 ]; then
    echo "FAIL: $1 did not end within $limit s and was stopped"
    if ! answers; then
        echo "The X server does not answer: a client holds it grabbed (the window manager $wm?)"
    fi
    [ -s "$dir/wm.log" ] && cat "$dir/wm.log"
    exit 1
fi
exit $status
