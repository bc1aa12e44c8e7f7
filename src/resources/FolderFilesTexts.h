/*
 * Holds the Japanese source texts for a list of one folder's own files: caption and refresh
 * command, column headings, entry kinds, and the messages about reading the folder and comparing
 * it with the scan. QT_TRANSLATE_NOOP only marks a literal for lupdate and yields it unchanged, so
 * these constants stay in Japanese and the translation has to be looked up when a text is shown.
 * As the constants are inline, several sources can include them without duplicate definitions.
 */
#pragma once

#include <string_view>

#include "resources/TextMarks.h"

namespace tamrisk {

// The texts of the window of a folder's own files (表示 → このフォルダのファイル).
inline constexpr std::string_view kStrFolderFilesCaption =
    QT_TRANSLATE_NOOP("Tamrisk", "フォルダ内のファイル");
inline constexpr std::string_view kStrFolderFilesRefresh =
    QT_TRANSLATE_NOOP("Tamrisk", "最新の情報に更新(&R)");
// The key is spelled out inside the text, so changing the refresh key means changing this text and
// its translation too.
inline constexpr std::string_view kStrFolderFilesRefreshTip =
    QT_TRANSLATE_NOOP("Tamrisk", "このフォルダのファイルをディスクから読み直します (F5)");

inline constexpr std::string_view kStrColName = QT_TRANSLATE_NOOP("Tamrisk", "名前");
inline constexpr std::string_view kStrColSize = QT_TRANSLATE_NOOP("Tamrisk", "サイズ(バイト)");
inline constexpr std::string_view kStrColAllocSize =
    QT_TRANSLATE_NOOP("Tamrisk", "クラスタ単位(バイト)");
inline constexpr std::string_view kStrColShare = QT_TRANSLATE_NOOP("Tamrisk", "割合");
inline constexpr std::string_view kStrColModified = QT_TRANSLATE_NOOP("Tamrisk", "更新日時");
inline constexpr std::string_view kStrColKind = QT_TRANSLATE_NOOP("Tamrisk", "種類");

// The kind of an entry without an extension, and of the entries that are not regular files.
inline constexpr std::string_view kStrKindFile = QT_TRANSLATE_NOOP("Tamrisk", "ファイル");
inline constexpr std::string_view kStrKindSymlink =
    QT_TRANSLATE_NOOP("Tamrisk", "シンボリックリンク");
inline constexpr std::string_view kStrKindFifo = QT_TRANSLATE_NOOP("Tamrisk", "名前付きパイプ");
inline constexpr std::string_view kStrKindSocket = QT_TRANSLATE_NOOP("Tamrisk", "ソケット");
inline constexpr std::string_view kStrKindCharDevice =
    QT_TRANSLATE_NOOP("Tamrisk", "キャラクタデバイス");
inline constexpr std::string_view kStrKindBlockDevice =
    QT_TRANSLATE_NOOP("Tamrisk", "ブロックデバイス");
// kStrKindRest in Resources.h has the same context and source text, so both share one entry in the
// .ts file and cannot get different English.
inline constexpr std::string_view kStrKindOther = QT_TRANSLATE_NOOP("Tamrisk", "その他");

// %1 is the folder and %2 the count so far. The markers are numbered, so a translation may put
// them in another order.
inline constexpr std::string_view kStrFilesReading =
    QT_TRANSLATE_NOOP("Tamrisk", "%1 を読み込み中… %2 個");
// The folder, its files, their bytes and their bytes in whole clusters.
inline constexpr std::string_view kStrFilesSummary =
    QT_TRANSLATE_NOOP("Tamrisk", "%1 のファイル %2 個　合計 %3 バイト（クラスタ単位 %4 バイト）");
inline constexpr std::string_view kStrFilesUnreadable =
    QT_TRANSLATE_NOOP("Tamrisk", "このフォルダの中を読めませんでした（%1）。");
inline constexpr std::string_view kStrFilesReadError = QT_TRANSLATE_NOOP(
    "Tamrisk", "一覧の途中で読み取りエラーが起きたため、読めた分だけを表示しています。");
inline constexpr std::string_view kStrFilesNotExamined =
    QT_TRANSLATE_NOOP("Tamrisk", "%1 個の項目は大きさを調べられなかったため、表示していません。");
inline constexpr std::string_view kStrFilesExcluded = QT_TRANSLATE_NOOP(
    "Tamrisk", "%1 個のファイルは調査の除外パターンに合うため、表示していません。");
inline constexpr std::string_view kStrFilesTooMany =
    QT_TRANSLATE_NOOP("Tamrisk", "名前が多すぎるため、一覧は途中までです。");

// What the list shows of the folder's change since it was scanned.
inline constexpr std::string_view kStrFilesDiffer = QT_TRANSLATE_NOOP(
    "Tamrisk",
    "調査の後に、このフォルダのファイルが変わっています（調査時は %1 個 %2 バイト）。"
    "ツリーの大きさは調査時のままです。");
inline constexpr std::string_view kStrFolderModified = QT_TRANSLATE_NOOP(
    "Tamrisk",
    "調査の後に、このフォルダは更新されています（%1）。ファイルの名前が変わったかもしれません。");
// Quotes the label of kCmdRescanFolder in FolderContextMenu() without its (&R), so both have to be
// renamed together, in Japanese and in English.
inline constexpr std::string_view kStrRescanHint =
    QT_TRANSLATE_NOOP("Tamrisk", "「このフォルダを再調査」で結果を更新できます。");
inline constexpr std::string_view kStrFilesCannotCompare = QT_TRANSLATE_NOOP(
    "Tamrisk", "調査ではこのフォルダを読み切れなかったため、調査時とは比べられません。");
inline constexpr std::string_view kStrFilesNotScanned = QT_TRANSLATE_NOOP(
    "Tamrisk",
    "このフォルダは別のファイルシステムにあるなどの理由で、調査では中を調べていません。");
inline constexpr std::string_view kStrFolderNotInResult =
    QT_TRANSLATE_NOOP("Tamrisk", "このフォルダは今の調査結果にありません。");

}  // namespace tamrisk
