#!/bin/sh
# Sets up a fresh Debian 12 machine (missing packages), builds Tamrisk and starts the window on
# FOLDER (default: the current folder), which it scans at once. Without any display to open a
# window on, it says so and prints FOLDER's text report instead.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
folder=${1:-.}

"$here/scripts/setup-debian.sh"
cmake --preset release -S "$here" >/dev/null
cmake --build "$here/build/release"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display to open the Tamrisk window on (DISPLAY and WAYLAND_DISPLAY are unset)." >&2
    echo "Here is the text report of $folder instead:" >&2
    exec "$here/build/release/src/tamrisk-report" --encoding=utf-8 "$folder"
fi
exec "$here/build/release/src/tamrisk" "$folder"
