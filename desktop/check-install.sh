#!/bin/sh
# check-install.sh CMAKE BUILD DEST COMPLETIONS SIZE...: installs BUILD into the prefix DEST
# (emptied first), checks that the desktop's files are where a desktop looks for them (the icon at
# every SIZE, the manual pages, the bash completion in COMPLETIONS below DEST), then
# validates the installed tree with appstreamcli, which also checks that the metainfo's launchable
# is installed.
# Exit status: 0 when all is in place; 1 when something is missing or invalid; 77 (skipped) when
# the files are in place but appstreamcli (Debian package appstream) is missing.
set -eu
cmake=$1
build=$2
dest=$3
completions=$4
shift 4

rm -rf "$dest"
"$cmake" --install "$build" --prefix "$dest" >/dev/null

missing=0
for f in bin/tamrisk bin/tamrisk-report \
    share/applications/tamrisk.desktop \
    share/metainfo/org.tamrisk.Tamrisk.metainfo.xml \
    share/tamrisk/help/index.html \
    share/man/man1/tamrisk.1 share/man/man1/tamrisk-report.1 \
    "$completions/tamrisk" "$completions/tamrisk-report"; do
    if [ ! -f "$dest/$f" ]; then
        echo "not installed: $f"
        missing=1
    fi
done
for size in "$@"; do
    f="share/icons/hicolor/${size}x${size}/apps/tamrisk.png"
    if [ ! -s "$dest/$f" ]; then
        echo "not installed: $f"
        missing=1
    fi
done
[ "$missing" -eq 0 ] || exit 1

if ! command -v appstreamcli >/dev/null; then
    echo "the files are in place; no appstreamcli to validate them (Debian package appstream)"
    rm -rf "$dest"
    exit 77
fi
appstreamcli validate-tree --no-net "$dest"
rm -rf "$dest"
