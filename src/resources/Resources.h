#pragma once

// Every text a person reads in the window is written here (or where it is used) as
//     QT_TRANSLATE_NOOP("Tamrisk", "日本語の文")
// in Japanese, the source text: lupdate collects the marked texts into translations/tamrisk_en.ts
// and the window shows each through UiText() (resources/ui/UiText.h), which returns the English
// translation or, in Japanese, the source byte for byte. A text built from parts is one marked
// pattern with %1, %2 ... for the parts. Key sequences, settings keys and the texts of reports,
// CSV files and the clipboard are not marked: other programs read them. After adding or changing
// a marked text, run `cmake --build build/release --target update_translations` and give the new
// entries of the .ts their English.

#include <string_view>
#include <vector>

#include "resources/TextMarks.h"

namespace tamrisk {

// The program's numbered commands. The window turns what the user does into these and hands them
// to one dispatcher (CMainFrame::OnCommand).
enum Command : int {
    kCmdStartScan = 32771,
    kCmdScanFinished = 32772,
    kCmdCopyToClipboard = 32774,
    kCmdToggleCluster = 32775,
    kCmdFolderFrame = 32776,
    kCmdDriveChosen = 32786,
    kCmdExpandAll = 32787,
    kCmdFoldFolders = 32788,
    kCmdSortByName = 32789,
    kCmdSortBySize = 32790,
    kCmdSortByGrowth = 32791,
    kCmdOptions = 32792,
    kCmdDriveInfo = 32793,
    kCmdSaveCsv = 32794,
    kCmdSaveResult = 32795,
    kCmdOpenResult = 32796,
    kCmdLargestFiles = 32800,
    kCmdSortByAge = 32797,
    kCmdTreemap = 32801,
    kCmdCompareResult = 32802,
    kCmdEndCompare = 32803,
    kCmdChangeColumn = 32804,
    kCmdFileKinds = 32805,
    kCmdFileNew = 57600,
    kCmdFileOpen = 57601,
    kCmdFileSave = 57603,
    kCmdFileSaveAs = 57604,
    kCmdFilePrint = 57607,
    kCmdEditCopy = 57634,
    kCmdEditCut = 57635,
    kCmdEditPaste = 57637,
    kCmdEditUndo = 57643,
    kCmdAppAbout = 57664,
    kCmdAppExit = 57665,
    kCmdHelp = 57670,
    kCmdNextPane = 57680,
    kCmdPrevPane = 57681,
    kCmdViewToolBar = 59392,
    kCmdViewStatusBar = 59393,
    // The commands on one folder of the result (its context menu).
    kCmdOpenFolder = 32811,
    kCmdCopyPath = 32812,
    kCmdRescanFolder = 32813,
    kCmdScanFolderAsNew = 32814,
    kCmdTrashFolder = 32815,
    kCmdFolderFiles = 32816,
    kCmdFolderTerminal = 32817,
    // The same for a file of the largest-files list.
    kCmdShowFileFolder = 32821,
    kCmdOpenFile = 32822,
    kCmdCopyFilePath = 32823,
    kCmdTrashFile = 32824,
    kCmdFileTerminal = 32825,
};

// An item of a menu; id 0 is a separator. `key` runs the command without the menu (empty: none),
// as a Qt key sequence; `prompt` is its status-bar text, followed after a line feed by its short
// tip where it has one; `flags` (MenuItemFlags) says how the item starts.
enum MenuItemFlags : unsigned {
    kItemGreyed = 1,     // disabled until the program enables it
    kItemCheckable = 2,  // carries a check mark when on
};
struct MenuItem {
    int id;
    std::string_view text;
    std::string_view key;
    std::string_view prompt;
    unsigned flags = 0;
};

// Menu 128.
struct MenuPopup {
    std::string_view text;
    std::vector<MenuItem> items;
};
const std::vector<MenuPopup>& MainMenu();

// Accelerator table 128; keys written as Qt key sequences parse them ("Ctrl+N", "Shift+F6").
struct Accelerator {
    std::string_view key;
    int command;
};
const std::vector<Accelerator>& MainAccelerators();

// The context menu of a folder of the result (a row of the tree, its line in the graph).
const std::vector<MenuItem>& FolderContextMenu();
// The context menu of a file of the largest-files list.
const std::vector<MenuItem>& FileContextMenu();

// String table entries.
inline constexpr std::string_view kStrAppName = "Tamrisk";  // 57344
inline constexpr std::string_view kStrDocTemplate =         // 128
    "Tamrisk\n\nTamris\n\n\nTamrisk.Document\nTamris Document";
inline constexpr std::string_view kStrOptionCaption =
    QT_TRANSLATE_NOOP("Tamrisk", "オプションプロパティ");  // 129
inline constexpr std::string_view kStrUntitled = QT_TRANSLATE_NOOP("Tamrisk", "無題");
inline constexpr std::string_view kStrReady = QT_TRANSLATE_NOOP("Tamrisk", "ﾚﾃﾞｨ");
inline constexpr std::string_view kStrNotice = QT_TRANSLATE_NOOP("Tamrisk", "お知らせ");
inline constexpr std::string_view kStrDriveUnusable =
    QT_TRANSLATE_NOOP("Tamrisk", "現在このドライブは使えません");
inline constexpr std::string_view kStrScanNotStarted =
    QT_TRANSLATE_NOOP("Tamrisk", "検索を開始できませんでした");
inline constexpr std::string_view kStrScanFailed =
    QT_TRANSLATE_NOOP("Tamrisk", "検索を最後まで行えませんでした");
inline constexpr std::string_view kStrDropFolder =
    QT_TRANSLATE_NOOP("Tamrisk", "フォルダ（ディレクトリ）をドロップしてください");
inline constexpr std::string_view kStrUpperLevel = QT_TRANSLATE_NOOP("Tamrisk", "上の階層へ戻る");
inline constexpr std::string_view kStrTipFolderList =
    QT_TRANSLATE_NOOP("Tamrisk", "調査したいフォルダの選択");
inline constexpr std::string_view kStrTipStart = QT_TRANSLATE_NOOP("Tamrisk", "調査を開始します");
inline constexpr std::string_view kStrTipDriveSuffix = QT_TRANSLATE_NOOP("Tamrisk", "を選択");
inline constexpr std::string_view kStrTrashCaption = QT_TRANSLATE_NOOP("Tamrisk", "ごみ箱に移動");
inline constexpr std::string_view kStrAskTrashFolder =
    QT_TRANSLATE_NOOP("Tamrisk", "フォルダ「%1」とその中のすべてをごみ箱に移動しますか？");
inline constexpr std::string_view kStrAskTrashFile =
    QT_TRANSLATE_NOOP("Tamrisk", "ファイル「%1」をごみ箱に移動しますか？");
inline constexpr std::string_view kStrTrashFailed =
    QT_TRANSLATE_NOOP("Tamrisk", "ごみ箱に移動できませんでした。");
inline constexpr std::string_view kStrNoTrash = QT_TRANSLATE_NOOP(
    "Tamrisk",
    "このフォルダのあるファイルシステムには使えるごみ箱がないため、ごみ箱に移動しませんでした。"
    "何も削除していません。");
inline constexpr std::string_view kStrNotTrashable =
    QT_TRANSLATE_NOOP("Tamrisk", "調査したフォルダとドライブそのものは、ごみ箱に移動できません。");
inline constexpr std::string_view kStrFolderGone = QT_TRANSLATE_NOOP(
    "Tamrisk",
    "このフォルダは見つかりません。移動または削除されたようです。上のフォルダを再調査してください"
    "。");
inline constexpr std::string_view kStrOtherFileSystem =
    QT_TRANSLATE_NOOP("Tamrisk",
                      "このフォルダは別のファイルシステムにあり、この調査では中を調べていません。"
                      "「このフォルダを新しく調査」で調べられます。");
inline constexpr std::string_view kStrCannotSelect =
    QT_TRANSLATE_NOOP("Tamrisk", "このフォルダを選択できませんでした。");
inline constexpr std::string_view kStrNoFileManager =
    QT_TRANSLATE_NOOP("Tamrisk", "ファイルマネージャを開けませんでした。");
inline constexpr std::string_view kStrDefaultIsAnalyzer = QT_TRANSLATE_NOOP(
    "Tamrisk",
    "フォルダを開く既定のアプリケーション「%1」はディスクの使用量を調べるソフトのため、"
    "フォルダを渡しませんでした。");
inline constexpr std::string_view kStrCopyPathHint =
    QT_TRANSLATE_NOOP("Tamrisk", "パスは「パスをコピー」でコピーできます。");
inline constexpr std::string_view kStrTrashedFolder =
    QT_TRANSLATE_NOOP("Tamrisk", "フォルダ「%1」をごみ箱に移動しました。");
inline constexpr std::string_view kStrTrashedFile =
    QT_TRANSLATE_NOOP("Tamrisk", "ファイル「%1」をごみ箱に移動しました。");
inline constexpr std::string_view kStrNoTerminal =
    QT_TRANSLATE_NOOP("Tamrisk", "端末を開けませんでした。");
inline constexpr std::string_view kStrNoTerminalFound = QT_TRANSLATE_NOOP(
    "Tamrisk",
    "端末のアプリケーション（xdg-terminal-exec または x-terminal-emulator）が見つかりません。");
inline constexpr std::string_view kStrTrashFreesLater =
    QT_TRANSLATE_NOOP("Tamrisk", "ディスクの空き容量は、ごみ箱を空にするまで増えません。");
inline constexpr std::string_view kStrTrashSize = QT_TRANSLATE_NOOP("Tamrisk", "ごみ箱の大きさ ");
inline constexpr std::string_view kStrTrashSizeAtLeast =
    QT_TRANSLATE_NOOP("Tamrisk", " 以上（すべては数えられませんでした）");
// Saved results: their files, the window's signs of them, and the comparison with one.
inline constexpr std::string_view kStrSaveResultTitle =
    QT_TRANSLATE_NOOP("Tamrisk", "調査結果を保存");
inline constexpr std::string_view kStrOpenResultTitle =
    QT_TRANSLATE_NOOP("Tamrisk", "調査結果を開く");
inline constexpr std::string_view kStrCompareTitle =
    QT_TRANSLATE_NOOP("Tamrisk", "比較する調査結果");
inline constexpr std::string_view kStrSavedScanFilter =
    QT_TRANSLATE_NOOP("Tamrisk", "Tamriskの調査結果 (*.tamrisk)");
inline constexpr std::string_view kStrResultFilesFilter = QT_TRANSLATE_NOOP(
    "Tamrisk", "調査結果 (*.tamrisk *.json *.json.gz *.json.zst *.ncdu *.gz *.zst)");
inline constexpr std::string_view kStrAllFilesFilter =
    QT_TRANSLATE_NOOP("Tamrisk", "すべてのﾌｧｲﾙ (*)");
inline constexpr std::string_view kStrClusterField =
    QT_TRANSLATE_NOOP("Tamrisk", "ncduの出力のクラスタサイズ(&K):");
inline constexpr std::string_view kStrClusterNote = QT_TRANSLATE_NOOP(
    "Tamrisk",
    "Tamriskが書いていないncduの出力だけに使います（既定 %1 バイト、0でクラスタを考慮しない）");
inline constexpr std::string_view kStrReadingResult =
    QT_TRANSLATE_NOOP("Tamrisk", "調査結果を読み込んでいます\n%1");
inline constexpr std::string_view kStrCancel = QT_TRANSLATE_NOOP("Tamrisk", "中断");
inline constexpr std::string_view kStrResultNotRead =
    QT_TRANSLATE_NOOP("Tamrisk", "調査結果を読み込めませんでした。");
inline constexpr std::string_view kStrResultNotSaved =
    QT_TRANSLATE_NOOP("Tamrisk", "調査結果を保存できませんでした。");
inline constexpr std::string_view kStrSavedResult =
    QT_TRANSLATE_NOOP("Tamrisk", "保存された調査結果（%1）");
inline constexpr std::string_view kStrTimeUnknown = QT_TRANSLATE_NOOP("Tamrisk", "日時不明");
inline constexpr std::string_view kStrClusterAssumed = QT_TRANSLATE_NOOP(
    "Tamrisk", "このncduの出力にはクラスタサイズがないため、%1 バイトのクラスタとして丸めています");
inline constexpr std::string_view kStrComparing =
    QT_TRANSLATE_NOOP("Tamrisk", "%1 の結果と比較中（新規 %2、消えた %3）");
inline constexpr std::string_view kStrCompareSummary = QT_TRANSLATE_NOOP(
    "Tamrisk",
    "%1 の調査結果と比較しています。\n新しいフォルダ %2 個、消えたフォルダ %3 個（%4 バイト）。");
inline constexpr std::string_view kStrVanishedHeading =
    QT_TRANSLATE_NOOP("Tamrisk", "消えたフォルダ（大きい順）:");
inline constexpr std::string_view kStrVanishedMore = QT_TRANSLATE_NOOP("Tamrisk", "ほか %1 個");
inline constexpr std::string_view kStrBytesSuffix = QT_TRANSLATE_NOOP("Tamrisk", " ﾊﾞｲﾄ");
inline constexpr std::string_view kStrListSeparator = QT_TRANSLATE_NOOP("Tamrisk", "、");
inline constexpr std::string_view kStrNewMark = QT_TRANSLATE_NOOP("Tamrisk", "新規");
inline constexpr std::string_view kStrCompareNoRoot = QT_TRANSLATE_NOOP(
    "Tamrisk", "比較する結果が開かれていません。先に調査するか、調査結果を開いてください。");
inline constexpr std::string_view kStrSavedFolderGone =
    QT_TRANSLATE_NOOP("Tamrisk",
                      "この調査結果は保存されたもので、フォルダ「%1」は今ディスクにありません。"
                      "この操作はできません。");
inline constexpr std::string_view kStrAskSavedResult = QT_TRANSLATE_NOOP(
    "Tamrisk",
    "この調査結果は保存されたもの（%1）で、ディスクの今の中身とは違うかもしれません。\n"
    "「%2」をディスク上で操作しますか？");

// What assistive technology reads for the window's controls, and for a folder's row beside its
// name (its size and share as the graph shows them, then its state).
inline constexpr std::string_view kStrAccFolderTree =
    QT_TRANSLATE_NOOP("Tamrisk", "フォルダツリー");
inline constexpr std::string_view kStrAccFolderColumn = QT_TRANSLATE_NOOP("Tamrisk", "フォルダ");
inline constexpr std::string_view kStrAccShareGraph =
    QT_TRANSLATE_NOOP("Tamrisk", "容量の割合のグラフ");
inline constexpr std::string_view kStrAccTreemap = QT_TRANSLATE_NOOP("Tamrisk", "ツリーマップ");
inline constexpr std::string_view kStrAccToolBar = QT_TRANSLATE_NOOP("Tamrisk", "ツールバー");
inline constexpr std::string_view kStrAccToolBarMore =
    QT_TRANSLATE_NOOP("Tamrisk", "ツールバーの残りを表示");
inline constexpr std::string_view kStrAccStatusBar = QT_TRANSLATE_NOOP("Tamrisk", "ステータスバー");
inline constexpr std::string_view kStrAccDrivePanel =
    QT_TRANSLATE_NOOP("Tamrisk", "調査するドライブとフォルダ");
inline constexpr std::string_view kStrAccSplitter = QT_TRANSLATE_NOOP("Tamrisk", "区切り線");
inline constexpr std::string_view kStrAccSizeGrip =
    QT_TRANSLATE_NOOP("Tamrisk", "ウィンドウのサイズ変更");
inline constexpr std::string_view kStrAccStatusPanes =
    QT_TRANSLATE_NOOP("Tamrisk", "ドライブと調査結果の情報");
inline constexpr std::string_view kStrAccIncomplete =
    QT_TRANSLATE_NOOP("Tamrisk", "完全には読めなかったフォルダ");
// Between the parts of a row's text.
inline constexpr std::string_view kStrAccSeparator = QT_TRANSLATE_NOOP("Tamrisk", "、");
// The kinds of files: the rows of files without an extension and of the rest.
inline constexpr std::string_view kStrKindNone = QT_TRANSLATE_NOOP("Tamrisk", "（拡張子なし）");
inline constexpr std::string_view kStrKindRest = QT_TRANSLATE_NOOP("Tamrisk", "その他");
inline constexpr std::string_view kStrKindsTitle = QT_TRANSLATE_NOOP("Tamrisk", "ファイルの種類");
inline constexpr std::string_view kStrKindColumn = QT_TRANSLATE_NOOP("Tamrisk", "種類");
inline constexpr std::string_view kStrKindFiles = QT_TRANSLATE_NOOP("Tamrisk", "ファイル数");
inline constexpr std::string_view kStrKindBytes = QT_TRANSLATE_NOOP("Tamrisk", "サイズ(バイト)");
inline constexpr std::string_view kStrKindShare = QT_TRANSLATE_NOOP("Tamrisk", "割合");
inline constexpr std::string_view kStrKindsSummary =
    QT_TRANSLATE_NOOP("Tamrisk", "%1 のファイル %2 個の種類");
inline constexpr std::string_view kStrKindsAsOfScan = QT_TRANSLATE_NOOP(
    "Tamrisk", "調査のときの集計です（その後の再調査やごみ箱への移動は含みません）。");
inline constexpr std::string_view kStrKindsHint = QT_TRANSLATE_NOOP(
    "Tamrisk", "ダブルクリック（Enter）で大きいファイル一覧をその種類に絞ります。");
inline constexpr std::string_view kStrLargestOfKind =
    QT_TRANSLATE_NOOP("Tamrisk", "種類「%1」の大きいファイル %2 件");
inline constexpr std::string_view kStrShowAllFiles = QT_TRANSLATE_NOOP("Tamrisk", "すべて表示(&A)");

// A dialog template: positions and sizes in dialog units, laid out with the dialog's font
// (x pixels = dlu * average character width / 4, y pixels = dlu * character height / 8).
enum class ControlKind {
    kPushButton,
    kDefPushButton,
    kStaticLeft,
    kStaticCenter,
    kIcon,
    kProgressBar,
    kCheckBox,
    kRadioButton,
    kGroupBox,
    kEdit,
    kSpin,
    kMultiLineEdit,
};

struct DialogControl {
    int id;  // -1: a control nobody looks up
    ControlKind kind;
    std::string_view text;
    int x, y, width, height;
    bool tabStop = false;
};

struct DialogTemplate {
    int id;
    std::string_view caption;
    int width, height;
    std::vector<DialogControl> controls;
};

// Templates 100 (about box), 130 (progress), 136 and 137 (option pages), 138 (drive information),
// 140 (the scan's option page).
const DialogTemplate& FindDialogTemplate(int id);

}  // namespace tamrisk
