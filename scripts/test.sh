#!/bin/sh
# Sets up a fresh Debian 12 machine (missing packages), builds Tamrisk and runs every test: the
# normal build (warnings are errors in every preset), the format check, the address and
# undefined-behaviour sanitizer build, and the thread-sanitizer build of the tests that run
# threads. TAMRISK_SANITIZERS=no runs the normal build only, =address skips
# the thread sanitizer.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
sanitizers=${TAMRISK_SANITIZERS:-all}

"$here/scripts/setup-debian.sh"

run_preset() {
    preset=$1
    shift
    echo "== $preset =="
    cmake --preset "$preset" -S "$here" >/dev/null
    cmake --build "$here/build/$preset"
    (cd "$here" && ctest --preset "$preset" --timeout 900 "$@")
}

run_preset release
# The sources keep the project's format (every preset already builds with warnings as errors).
echo "== format =="
cmake --build "$here/build/release" --target format-check
case "$sanitizers" in
    no) ;;
    address) run_preset asan ;;
    all) run_preset asan; run_preset tsan -L threads ;;
    *) echo "TAMRISK_SANITIZERS must be no, address or all" >&2; exit 2 ;;
esac
echo "All tests passed."
