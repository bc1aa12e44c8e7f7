#!/bin/sh
# The translation kept in the repository against the sources: lupdate reads the marked texts
# again into a copy of the .ts; every text must already be there with its English (no new,
# unfinished entry), and the .ts must hold no text the sources no longer have (no vanished or
# obsolete entry, none dropped by the update).
# Usage: check-translations.sh LUPDATE TS_FILE SOURCE...
set -u
lupdate=$1 ts=$2
shift 2
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
cp "$ts" "$work/copy.ts"
if ! "$lupdate" -silent -locations none -no-obsolete "$@" -ts "$work/copy.ts" >"$work/log" 2>&1; then
    cat "$work/log"
    echo "lupdate failed"
    exit 1
fi
status=0
for kind in unfinished vanished obsolete; do
    if grep -q "type=\"$kind\"" "$ts"; then
        echo "$ts has $kind entries:"
        grep -B2 "type=\"$kind\"" "$ts" | grep '<source>'
        status=1
    fi
done
if grep -q 'type="unfinished"' "$work/copy.ts"; then
    echo "marked texts that $ts does not translate (run the target update_translations):"
    grep -B2 'type="unfinished"' "$work/copy.ts" | grep '<source>'
    status=1
fi
kept=$(grep -c '<message>' "$ts")
found=$(grep -c '<message>' "$work/copy.ts")
if [ "$kept" != "$found" ]; then
    echo "$ts has $kept texts, the sources mark $found: it holds texts that no source has"
    status=1
fi
exit $status
