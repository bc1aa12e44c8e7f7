#pragma once

#include <string_view>

namespace tamrisk {

// The texts of the window of a folder's own files (表示 → このフォルダのファイル).
inline constexpr std::string_view kStrFolderFilesCaption = "フォルダ内のファイル";
inline constexpr std::string_view kStrFolderFilesRefresh = "最新の情報に更新(&R)";
inline constexpr std::string_view kStrFolderFilesRefreshTip =
    "このフォルダのファイルをディスクから読み直します (F5)";

inline constexpr std::string_view kStrColName = "名前";
inline constexpr std::string_view kStrColSize = "サイズ(バイト)";
inline constexpr std::string_view kStrColAllocSize = "クラスタ単位(バイト)";
inline constexpr std::string_view kStrColShare = "割合";
inline constexpr std::string_view kStrColModified = "更新日時";
inline constexpr std::string_view kStrColKind = "種類";

// The kind of an entry without an extension, and of the entries that are not regular files.
inline constexpr std::string_view kStrKindFile = "ファイル";
inline constexpr std::string_view kStrKindSymlink = "シンボリックリンク";
inline constexpr std::string_view kStrKindFifo = "名前付きパイプ";
inline constexpr std::string_view kStrKindSocket = "ソケット";
inline constexpr std::string_view kStrKindCharDevice = "キャラクタデバイス";
inline constexpr std::string_view kStrKindBlockDevice = "ブロックデバイス";
inline constexpr std::string_view kStrKindOther = "その他";

inline constexpr std::string_view kStrFilesReading = "%1 を読み込み中… %2 個";
// The folder, its files, their bytes and their bytes in whole clusters.
inline constexpr std::string_view kStrFilesSummary =
    "%1 のファイル %2 個　合計 %3 バイト（クラスタ単位 %4 バイト）";
inline constexpr std::string_view kStrFilesUnreadable =
    "このフォルダの中を読めませんでした（%1）。";
inline constexpr std::string_view kStrFilesReadError =
    "一覧の途中で読み取りエラーが起きたため、読めた分だけを表示しています。";
inline constexpr std::string_view kStrFilesNotExamined =
    "%1 個の項目は大きさを調べられなかったため、表示していません。";
inline constexpr std::string_view kStrFilesExcluded =
    "%1 個のファイルは調査の除外パターンに合うため、表示していません。";
inline constexpr std::string_view kStrFilesTooMany = "名前が多すぎるため、一覧は途中までです。";

// What the list shows of the folder's change since it was scanned.
inline constexpr std::string_view kStrFilesDiffer =
    "調査の後に、このフォルダのファイルが変わっています（調査時は %1 個 %2 バイト）。"
    "ツリーの大きさは調査時のままです。";
inline constexpr std::string_view kStrFolderModified =
    "調査の後に、このフォルダは更新されています（%1）。ファイルの名前が変わったかもしれません。";
inline constexpr std::string_view kStrRescanHint = "「このフォルダを再調査」で結果を更新できます。";
inline constexpr std::string_view kStrFilesCannotCompare =
    "調査ではこのフォルダを読み切れなかったため、調査時とは比べられません。";
inline constexpr std::string_view kStrFilesNotScanned =
    "このフォルダは別のファイルシステムにあるなどの理由で、調査では中を調べていません。";
inline constexpr std::string_view kStrFolderNotInResult =
    "このフォルダは今の調査結果にありません。";

}  // namespace tamrisk
