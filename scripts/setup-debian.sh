#!/bin/sh
# Installs the Debian 12 packages that building and testing Tamrisk need, skipping those already
# present (clang-format checks the sources' format; desktop-file-utils and appstream validate the
# desktop entry and the metainfo; the tests make compressed files with the zstd tool; ncdu and
# gdu are the peers whose JSON exports the tests and the result-file benchmark read and write;
# groff-base and man-db render the manual pages in their test; bash-completion tells where the
# completion goes and loads it in its test).
# Uses sudo when not run as root.
#
# setup-debian.sh fuzz adds what scripts/fuzz.sh builds with (clang, libclang-rt-14-dev);
# setup-debian.sh bench what the benchmarks use beyond the tests (GNU time for peak memory; tmux,
# which lets the result-file benchmark see ncdu's and gdu's first screen).
set -eu

packages="
build-essential
clang-format
cmake
ninja-build
pkg-config
googletest
libgtest-dev
libgmock-dev
libicu-dev
libzstd-dev
zstd
zlib1g-dev
qt6-base-dev
qt6-translations-l10n
fonts-ipafont-gothic
desktop-file-utils
appstream
xvfb
twm
xfonts-base
xdotool
x11-utils
libx11-dev
dbus-daemon
ncdu
gdu
groff-base
man-db
bash-completion
"
for extra in "$@"; do
    case "$extra" in
        fuzz) packages="$packages clang libclang-rt-14-dev" ;;
        bench) packages="$packages tmux time" ;;
        *) echo "setup-debian.sh: no such group: $extra (fuzz, bench)" >&2; exit 2 ;;
    esac
done

missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -z "$missing" ]; then
    exit 0
fi

echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then
    sudo=""
elif command -v sudo >/dev/null 2>&1; then
    sudo="sudo"
else
    echo "These Debian packages are missing and there is no sudo: $missing" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
# shellcheck disable=SC2086
$sudo apt-get install -y -q --no-install-recommends $missing
