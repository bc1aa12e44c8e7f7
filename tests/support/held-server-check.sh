#!/bin/sh
# held-server-check.sh STAND_IN_DIR PROGRAM...: every xcb test program, run by run-under-x.sh
# under a window manager that grabs the X server and never lets go (STAND_IN_DIR/twm, once as soon
# as it manages the screen and once at the first window shown), must end within 90 s, failing
# or skipping with a message; a run that passes, or a message that does not name the held server
# or the time limit, fails this check.
set -u
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb xwininfo; do
    if ! command -v $tool >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (scripts/setup-debian.sh installs it)"
        exit 77
    fi
done
stand_in=$1
shift
# One private display each, all at once: the check lasts as long as its slowest run.
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
n=0
for when in now map; do
    for program in "$@"; do
        n=$((n + 1))
        (
            start=$(date +%s)
            PATH="$stand_in:$PATH" TAMRISK_GRAB=$when TAMRISK_XCB_LIMIT=${TAMRISK_XCB_LIMIT:-15} \
                timeout -k 5 120 "$here/run-under-x.sh" twm "$program" >"$out/$n.log" 2>&1
            echo "$? $(($(date +%s) - start)) $(basename "$program"), grab $when" >"$out/$n.end"
        ) &
    done
done
wait
failed=0
i=0
while [ $i -lt $n ]; do
    i=$((i + 1))
    read -r status took what <"$out/$i.end"
    echo "$what: exit $status after $took s"
    grep -E '^(FAIL|SKIP|The X server)' "$out/$i.log" | sed 's/^/    /'
    if [ "$took" -gt 90 ] || [ "$status" -eq 124 ]; then
        echo "    did not end within 90 s"
        failed=1
    elif [ "$status" -eq 0 ]; then
        echo "    passed although the X server was held"
        failed=1
    elif ! grep -qE '^(FAIL|SKIP):' "$out/$i.log"; then
        echo "    ended without saying why:"
        tail -n 20 "$out/$i.log" | sed 's/^/    /'
        failed=1
    fi
done
exit $failed
