#!/bin/sh
# Sets up a fresh Debian 12 machine (missing packages), builds Tamrisk and runs its main job on
# FOLDER (default: the current folder).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
folder=${1:-.}

"$here/scripts/setup-debian.sh"
cmake --preset release -S "$here" >/dev/null
cmake --build "$here/build/release"
exec "$here/build/release/src/tamrisk-report" "$folder"
