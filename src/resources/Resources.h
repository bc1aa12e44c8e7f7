#pragma once

#include <string_view>
#include <vector>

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
    kCmdOptions = 32792,
    kCmdDriveInfo = 32793,
    kCmdSaveCsv = 32794,
    kCmdLargestFiles = 32800,
    kCmdSortByAge = 32797,
    kCmdTreemap = 32801,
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
    // The same for a file of the largest-files list.
    kCmdShowFileFolder = 32821,
    kCmdOpenFile = 32822,
    kCmdCopyFilePath = 32823,
    kCmdTrashFile = 32824,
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
inline constexpr std::string_view kStrOptionCaption = "オプションプロパティ";  // 129
inline constexpr std::string_view kStrUntitled = "無題";
inline constexpr std::string_view kStrReady = "ﾚﾃﾞｨ";
inline constexpr std::string_view kStrNotice = "お知らせ";
inline constexpr std::string_view kStrDriveUnusable = "現在このドライブは使えません";
inline constexpr std::string_view kStrScanNotStarted = "検索を開始できませんでした";
inline constexpr std::string_view kStrScanFailed = "検索を最後まで行えませんでした";
inline constexpr std::string_view kStrDropFolder = "フォルダ（ディレクトリ）をドロップしてください";
inline constexpr std::string_view kStrUpperLevel = "上の階層へ戻る";
inline constexpr std::string_view kStrTipFolderList = "調査したいフォルダの選択";
inline constexpr std::string_view kStrTipStart = "調査を開始します";
inline constexpr std::string_view kStrTipDriveSuffix = "を選択";
inline constexpr std::string_view kStrTrashCaption = "ごみ箱に移動";
inline constexpr std::string_view kStrAskTrashFolder =
    "フォルダ「%1」とその中のすべてをごみ箱に移動しますか？";
inline constexpr std::string_view kStrAskTrashFile = "ファイル「%1」をごみ箱に移動しますか？";
inline constexpr std::string_view kStrTrashFailed = "ごみ箱に移動できませんでした。";
inline constexpr std::string_view kStrNoTrash =
    "このフォルダのあるファイルシステムには使えるごみ箱がないため、ごみ箱に移動しませんでした。"
    "何も削除していません。";
inline constexpr std::string_view kStrNotTrashable =
    "調査したフォルダとドライブそのものは、ごみ箱に移動できません。";
inline constexpr std::string_view kStrFolderGone =
    "このフォルダは見つかりません。移動または削除されたようです。上のフォルダを再調査してください"
    "。";
inline constexpr std::string_view kStrOtherFileSystem =
    "このフォルダは別のファイルシステムにあり、この調査では中を調べていません。"
    "「このフォルダを新しく調査」で調べられます。";
inline constexpr std::string_view kStrCannotSelect = "このフォルダを選択できませんでした。";
inline constexpr std::string_view kStrNoFileManager = "ファイルマネージャを開けませんでした。";
inline constexpr std::string_view kStrDefaultIsAnalyzer =
    "フォルダを開く既定のアプリケーション「%1」はディスクの使用量を調べるソフトのため、"
    "フォルダを渡しませんでした。";
inline constexpr std::string_view kStrCopyPathHint = "パスは「パスをコピー」でコピーできます。";
inline constexpr std::string_view kStrTrashedFolder = "フォルダ「%1」をごみ箱に移動しました。";
inline constexpr std::string_view kStrTrashedFile = "ファイル「%1」をごみ箱に移動しました。";
inline constexpr std::string_view kStrTrashFreesLater =
    "ディスクの空き容量は、ごみ箱を空にするまで増えません。";
inline constexpr std::string_view kStrTrashSize = "ごみ箱の大きさ ";
inline constexpr std::string_view kStrTrashSizeAtLeast = " 以上（すべては数えられませんでした）";
// The kinds of files: the rows of files without an extension and of the rest.
inline constexpr std::string_view kStrKindNone = "（拡張子なし）";
inline constexpr std::string_view kStrKindRest = "その他";
inline constexpr std::string_view kStrKindsTitle = "ファイルの種類";
inline constexpr std::string_view kStrKindColumn = "種類";
inline constexpr std::string_view kStrKindFiles = "ファイル数";
inline constexpr std::string_view kStrKindBytes = "サイズ(バイト)";
inline constexpr std::string_view kStrKindShare = "割合";
inline constexpr std::string_view kStrKindsSummary = "%1 のファイル %2 個の種類";
inline constexpr std::string_view kStrKindsAsOfScan =
    "調査のときの集計です（その後の再調査やごみ箱への移動は含みません）。";
inline constexpr std::string_view kStrKindsHint =
    "ダブルクリック（Enter）で大きいファイル一覧をその種類に絞ります。";
inline constexpr std::string_view kStrLargestOfKind = "種類「%1」の大きいファイル %2 件";
inline constexpr std::string_view kStrShowAllFiles = "すべて表示(&A)";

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
