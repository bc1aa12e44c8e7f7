#!/bin/sh
# Fuzzes the two result readers (Tamrisk's saved scan and ncdu's JSON export) with libFuzzer
# under the address and undefined-behaviour sanitizers, each for SECONDS (default 60), the two at
# once. Builds with clang in build/fuzz (Debian: clang, libclang-rt-14-dev), seeds the corpora
# from a small tree made for it (and ncdu's export of it, where ncdu is installed), and keeps the
# corpora and any crash in build/fuzz/corpus and build/fuzz/findings. Exit status: 0 when neither
# target found anything, 1 when one did, 2 when the build failed.
set -eu

seconds=${1:-60}
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup-debian.sh" fuzz
build=$here/build/fuzz
cc=${CXX_FUZZ:-clang++}
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -g -O1"

if ! command -v "$cc" >/dev/null 2>&1; then
    echo "fuzz.sh: $cc not found (Debian: apt-get install clang libclang-rt-14-dev)" >&2
    exit 2
fi
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER="$cc" -DCMAKE_CXX_FLAGS="$flags" \
    -DTAMRISK_BUILD_GUI=OFF -DTAMRISK_BUILD_TESTS=OFF -DTAMRISK_BUILD_BENCH=OFF \
    -DTAMRISK_BUILD_FUZZ=ON >"$build.log" 2>&1 || { cat "$build.log" >&2; exit 2; }
cmake --build "$build" -j "${FUZZ_BUILD_JOBS:-6}" \
    --target tamrisk-fuzz-saved tamrisk-fuzz-ncdu tamrisk-fuzz-seeds >>"$build.log" 2>&1 ||
    { tail -50 "$build.log" >&2; exit 2; }

corpus=$build/corpus
findings=$build/findings
mkdir -p "$corpus/saved" "$corpus/ncdu" "$findings/saved" "$findings/ncdu"

# The seed tree: a few folders, a hard link, an odd name, an empty file.
tree=$(mktemp -d "${TMPDIR:-/tmp}/tamrisk-fuzz-XXXXXX")
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/a/b/c" "$tree/d" "$tree/$(printf 'odd\377name')"
printf 'hello' >"$tree/a/f"
ln "$tree/a/f" "$tree/d/link"
: >"$tree/a/b/empty"
head -c 5000 /dev/zero >"$tree/a/b/c/z"
"$build/tests/fuzz/tamrisk-fuzz-seeds" "$tree" "$corpus/saved" "$corpus/ncdu"
if command -v ncdu >/dev/null 2>&1; then
    timeout 30 ncdu -0 -o "$corpus/ncdu/ncdu.json" "$tree" || true
fi
printf '[1,2,{"progname":"x","tamrisk":{"cluster":512,"excludes":["*.o"]}},[{"name":"/r"},{"name":"s","asize":1,"ino":3,"nlink":2},[{"name":"e","read_error":true}],{"name":"o","excluded":"otherfs"},{"name":"\\ud83d\\ude00\\n","hlnkc":true,"ino":3}]]' \
    >"$corpus/ncdu/hand.json"

dict=$build/ncdu.dict
cat >"$dict" <<'DICT'
"\"name\""
"\"asize\""
"\"dsize\""
"\"dev\""
"\"ino\""
"\"nlink\""
"\"hlnkc\""
"\"notreg\""
"\"read_error\""
"\"excluded\""
"\"otherfs\""
"\"kernfs\""
"\"pattern\""
"\"tamrisk\""
"\"cluster\""
"\\u"
"\\ud800"
"\\udc00"
"true"
"false"
"null"
"[{"
"},"
"],"
DICT

run() {
    name=$1
    shift
    # -timeout: a slow input is a finding; -rss_limit_mb: so is one that takes memory.
    "$build/tests/fuzz/tamrisk-fuzz-$name" "$corpus/$name" -max_total_time="$seconds" \
        -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
        -artifact_prefix="$findings/$name/" "$@" >"$build/$name.log" 2>&1
}
status=0
run saved &
saved=$!
run ncdu -dict="$dict" &
ncdu=$!
wait $saved || status=1
wait $ncdu || status=1
for name in saved ncdu; do
    echo "== $name"
    grep -E '^(stat::|#[0-9]+ +DONE|==[0-9]+==ERROR|SUMMARY|INFO: Seed)' "$build/$name.log" || true
    ls "$findings/$name"
done
exit $status
