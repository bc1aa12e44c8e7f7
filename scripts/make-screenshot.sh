#!/bin/sh
# Makes docs/screenshot.png, the README's picture of the window: builds tamrisk-screenshot, writes
# a made-up home folder (Japanese folder names as a Japanese desktop creates them, a few hundred
# folders, sparse files, so it costs inodes only) into a folder of its own under $TMPDIR, has the
# window scan it and writes the picture, then removes the folder again. Needs no display.
#
# The build folder is build/release (as scripts/run.sh uses it), or TAMRISK_BUILD_DIR.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
out="$here/docs/screenshot.png"

"$here/scripts/setup-debian.sh"
if [ -n "${TAMRISK_BUILD_DIR:-}" ]; then
    build=$TAMRISK_BUILD_DIR
    [ -f "$build/CMakeCache.txt" ] || cmake -S "$here" -B "$build" -G Ninja >/dev/null
else
    build="$here/build/release"
    cmake --preset release -S "$here" >/dev/null
fi
cmake --build "$build" --target tamrisk-screenshot

# A fixed name, so that the picture shows the same path every time; mkdir fails on anything that
# is there already (a symlink planted there too), so the removal below only takes what we made.
base="${TMPDIR:-/tmp}/tamrisk-shot"
if ! mkdir -m 700 "$base"; then
    echo "make-screenshot: $base exists; remove it first" >&2
    exit 1
fi
trap 'rm -rf "$base"' EXIT
trap 'exit 1' INT TERM HUP
home="$base/home"

# files DIR COUNT SIZE [NAME-PATTERN]: COUNT files of SIZE bytes in DIR (made if missing), named
# by the pattern with their number (seq -f; default IMG_%04g.jpg); one truncate for them all.
# file PATH SIZE: one file. folders PARENT NAME...: empty folders.
files() {
    mkdir -p "$1"
    seq -f "$1/${4:-IMG_%04g.jpg}" "$2" | xargs -d '\n' truncate -s "$3"
}
file() {
    mkdir -p "$(dirname "$1")"
    truncate -s "$2" "$1"
}
folders() {
    parent=$1
    shift
    for d in "$@"; do mkdir -p "$parent/$d"; done
}

# The big ones: videos, music and pictures, above the 10 % that turns a bar red.
files "$home/ビデオ/2025-08 京都旅行" 3 120M "MVI_%04g.mp4"
files "$home/ビデオ/2025-08 京都旅行" 2 47M "MVI_01%02g.mp4"
files "$home/ビデオ/画面録画" 4 9M "録画 %g.webm"
files "$home/音楽/クラシック/バッハ 無伴奏チェロ組曲" 12 7M "%02g.flac"
files "$home/音楽/クラシック/ベートーヴェン 交響曲第7番" 4 21M "%02g.flac"
files "$home/音楽/ジャズ/Live at Blue Note" 9 8M "%02g.flac"
files "$home/音楽/ポップス/Summer Mix" 18 4M "%02g.mp3"
files "$home/画像/2024" 48 1300K
files "$home/画像/2025" 61 1400K
files "$home/画像/スクリーンショット" 25 210K "スクリーンショット %g.png"
files "$home/画像/壁紙" 6 3M "wall-%g.jpg"
# Middle-sized and small ones, green.
file "$home/ダウンロード/debian-12-netinst.iso" 52M
files "$home/ダウンロード" 3 2100K "invoice-%g.pdf"
files "$home/ダウンロード/fonts" 2 5M "font-%g.zip"
files "$home/ドキュメント/仕事/2025" 30 420K "報告書 %02g.docx"
files "$home/ドキュメント/仕事/2026" 14 380K "報告書 %02g.docx"
files "$home/ドキュメント/家計簿" 12 90K "%02g月.ods"
files "$home/ドキュメント/論文" 5 2300K "draft-%g.pdf"
files "$home/デスクトップ" 4 300K "メモ %g.txt"
# Many small files: their cluster slack shows as the bars' hollow ends. A git object store has
# 256 folders of small files; the thumbnail cache and the settings are small files too.
for project in tamrisk dotfiles; do
    for hex in 0 1 2 3 4 5 6 7 8 9 a b c d e f; do
        for low in 0 1 2 3 4 5 6 7 8 9 a b c d e f; do
            if [ "$project" = tamrisk ] || [ "$low" = 0 ]; then
                files "$home/src/$project/.git/objects/$hex$low" 60 310 "%038g"
            fi
        done
    done
    file "$home/src/$project/.git/index" 9M
done
files "$home/src/tamrisk/src" 140 6K "file%03g.cpp"
files "$home/src/tamrisk/build" 60 190K "obj%03g.o"
files "$home/src/tamrisk/docs" 12 40K "page%02g.md"
files "$home/.cache/thumbnails/normal" 900 7K "%032g.png"
files "$home/.cache/thumbnails/large" 400 26K "%032g.png"
files "$home/.cache/fontconfig" 30 900 "cache-%02g"
files "$home/.local/share/fonts" 8 2400K "font-%g.otf"
files "$home/.local/share/Trash/files" 20 160K "古いファイル %g"
files "$home/.config" 60 400 "settings-%02g.conf"
folders "$home/.config" autostart dconf gtk-3.0 pulse
folders "$home" 公開 テンプレート

QT_QPA_PLATFORM=offscreen "$build/devtools/tamrisk-screenshot" "$base/screenshot.png" "$home"
# Into place in one rename: an interrupted copy leaves the previous picture as it was.
mkdir -p "$here/docs"
cp "$base/screenshot.png" "$out.part"
mv "$out.part" "$out"
echo "Wrote $out"
