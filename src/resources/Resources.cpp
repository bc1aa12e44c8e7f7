/*
 * Supplies the fixed tables for the main menu, the shortcuts, two context menus and the dialogs.
 * Each function builds its table in a local static on its first call and then hands out const
 * references to that same object, so the functions can be called in any order. Menu items and
 * accelerators carry only command numbers; what a command does is decided where it is dispatched.
 * The texts are views of literals in the source language, so a change of language needs no
 * rebuilding here, only a new lookup on display.
 */
#include "resources/Resources.h"

#include <stdexcept>
#include <string>

#include "Version.h"

namespace tamrisk {

// The popups and their items are listed in the order they are to appear. Each command's prompt has
// one line feed between status text and tip: for kCmdSaveCsv the status bar part is "調査結果を CSV
// 形式で保存します" and the tip is "CSV形式で保存". A new item needs both halves to match the others. The key
// field is empty throughout this menu.
const std::vector<MenuPopup>& MainMenu() {
    // Put on the items that must wait for the program to enable them, such as saving, sorting and
    // comparing. Opening a result, the drive information, the options and the help go without it,
    // so they can be chosen from the start.
    constexpr unsigned G = kItemGreyed;
    // Only says that an item can carry a check mark; MenuItem has no field for whether it starts
    // checked, so that state must be set elsewhere. The sort orders use G | C, 1 | 2 = 3, and so
    // start both greyed and checkable.
    constexpr unsigned C = kItemCheckable;
    // Initialized once, on the first call, and the language makes that step safe against two
    // threads arriving together. The items store string_views, which do not own their text:
    // literals live as long as the program, but a view of a std::string built here would dangle.
    // Items that leave out the fifth value get flags 0.
    static const std::vector<MenuPopup> menu = {
        {QT_TRANSLATE_NOOP("Tamrisk", "ﾌｧｲﾙ(&F)"),
         {
             {kCmdFileSaveAs, QT_TRANSLATE_NOOP("Tamrisk", "名前を付けて保存(&A)..."), "",
              QT_TRANSLATE_NOOP(
                  "Tamrisk",
                  "調査結果をテキストの報告として名前を付けて保存します\n名前を付けて保存"),
              G},
             {kCmdSaveCsv, QT_TRANSLATE_NOOP("Tamrisk", "名前を付けて保存(CSV形式)(&C)"), "",
              QT_TRANSLATE_NOOP("Tamrisk", "調査結果を CSV 形式で保存します\nCSV形式で保存"), G},
             {0, "", "", ""},
             {kCmdSaveResult, QT_TRANSLATE_NOOP("Tamrisk", "調査結果を保存(&R)..."), "",
              QT_TRANSLATE_NOOP("Tamrisk",
                                "調査結果をあとで開けるファイルに保存します\n調査結果を保存"),
              G},
             {kCmdOpenResult, QT_TRANSLATE_NOOP("Tamrisk", "調査結果を開く(&P)..."), "",
              QT_TRANSLATE_NOOP("Tamrisk",
                                "保存した調査結果か ncdu の出力を開きます\n調査結果を開く")},
             {0, "", "", ""},
             {kCmdAppExit, QT_TRANSLATE_NOOP("Tamrisk", "Tamriskの終了(&X)"), "",
              QT_TRANSLATE_NOOP("Tamrisk", "アプリケーションを終了します\n終了")},
         }},
        {QT_TRANSLATE_NOOP("Tamrisk", "編集(&E)"),
         {
             {kCmdCopyToClipboard, QT_TRANSLATE_NOOP("Tamrisk", "クリップボードにコピー(&C)"), "",
              QT_TRANSLATE_NOOP("Tamrisk", "クリップボードにコピー\nコピー"), G},
         }},
        {QT_TRANSLATE_NOOP("Tamrisk", "表示(&V)"),
         {
             {kCmdToggleCluster, QT_TRANSLATE_NOOP("Tamrisk", "クラスタを考慮する(&C)"), "",
              QT_TRANSLATE_NOOP("Tamrisk",
                                "クラスタサイズを考慮する\nクラスタサイズを考慮する／しない"),
              C},
             {0, "", "", ""},
             {kCmdExpandAll, QT_TRANSLATE_NOOP("Tamrisk", "全フォルダを展開する(&O)"), "",
              QT_TRANSLATE_NOOP("Tamrisk", "すべてのフォルダを展開します\n全フォルダを展開"), G},
             {kCmdFoldFolders, QT_TRANSLATE_NOOP("Tamrisk", "フォルダをたたむ(&F)"), "",
              QT_TRANSLATE_NOOP("Tamrisk", "フォルダをたたみます\nフォルダをたたむ"), G},
             {0, "", "", ""},
             {kCmdSortByName, QT_TRANSLATE_NOOP("Tamrisk", "名前順(&N)"), "",
              QT_TRANSLATE_NOOP("Tamrisk", "フォルダを名前順に並べます\n名前順"), G | C},
             {kCmdSortBySize, QT_TRANSLATE_NOOP("Tamrisk", "サイズ順(&O)"), "",
              QT_TRANSLATE_NOOP("Tamrisk", "フォルダをサイズ順に並べます\nサイズ順"), G | C},
             {kCmdSortByAge, QT_TRANSLATE_NOOP("Tamrisk", "更新日時順(&U)"), "",
              QT_TRANSLATE_NOOP(
                  "Tamrisk", "フォルダを中の最も新しいファイルの更新日時順に並べます\n更新日時順"),
              G | C},
             {kCmdSortByGrowth, QT_TRANSLATE_NOOP("Tamrisk", "増加順(&G)"), "",
              QT_TRANSLATE_NOOP("Tamrisk",
                                "フォルダを比較する調査結果からの増加が大きい順に並べます\n増加順"),
              G | C},
             {0, "", "", ""},
             {kCmdCompareResult, QT_TRANSLATE_NOOP("Tamrisk", "比較する調査結果(&E)..."), "",
              QT_TRANSLATE_NOOP(
                  "Tamrisk",
                  "以前に保存した調査結果を選び、それからの増減を表示します\n比較する調査結果"),
              G},
             {kCmdEndCompare, QT_TRANSLATE_NOOP("Tamrisk", "比較を終える(&Q)"), "",
              QT_TRANSLATE_NOOP("Tamrisk", "比較をやめ、増減の表示を消します\n比較を終える"), G},
             {kCmdChangeColumn, QT_TRANSLATE_NOOP("Tamrisk", "報告とCSVに増減の列を付ける(&H)"), "",
              QT_TRANSLATE_NOOP("Tamrisk",
                                "保存する報告と CSV に比較からの増減の列を付けます\n増減の列"),
              G | C},
             {0, "", "", ""},
             {kCmdDriveInfo, QT_TRANSLATE_NOOP("Tamrisk", "ドライブ情報(&D)"), "",
              QT_TRANSLATE_NOOP("Tamrisk", "選択したドライブの情報を表示します\nドライブ情報")},
             {kCmdLargestFiles, QT_TRANSLATE_NOOP("Tamrisk", "大きいファイル一覧(&L)"), "",
              QT_TRANSLATE_NOOP(
                  "Tamrisk",
                  "調べたフォルダの中の大きいファイルを一覧にします\n大きいファイル一覧"),
              G},
             {kCmdFileKinds, QT_TRANSLATE_NOOP("Tamrisk", "ファイルの種類(&K)"), "",
              QT_TRANSLATE_NOOP("Tamrisk",
                                "調べたファイルを拡張子ごとに集計して一覧にします\nファイルの種類"),
              G},
             {kCmdFolderFiles, QT_TRANSLATE_NOOP("Tamrisk", "このフォルダのファイル(&I)"), "",
              QT_TRANSLATE_NOOP("Tamrisk",
                                "選んだフォルダの中のファイルをディスクから読んで一覧にします\nこの"
                                "フォルダのファイ"
                                "ル"),
              G},
             {0, "", "", ""},
             {kCmdTreemap, QT_TRANSLATE_NOOP("Tamrisk", "ツリーマップ(&M)"), "",
              QT_TRANSLATE_NOOP("Tamrisk",
                                "フォルダの大きさを面積で表す図の表示/"
                                "非表示を切り替えます\nツリーマップの表示切り替え"),
              C},
             {kCmdViewToolBar, QT_TRANSLATE_NOOP("Tamrisk", "ﾂｰﾙ ﾊﾞｰ(&T)"), "",
              QT_TRANSLATE_NOOP(
                  "Tamrisk", "ツール バーの表示/非表示を切り替えます\nツール バーの表示切り替え"),
              C},
             {kCmdViewStatusBar, QT_TRANSLATE_NOOP("Tamrisk", "ｽﾃｰﾀｽ ﾊﾞｰ(&S)"), "",
              QT_TRANSLATE_NOOP(
                  "Tamrisk",
                  "ステータス バーの表示/非表示を切り替えます\nステータス バーの表示切り替え"),
              C},
         }},
        {QT_TRANSLATE_NOOP("Tamrisk", "設定(&S)"),
         {
             {kCmdOptions, QT_TRANSLATE_NOOP("Tamrisk", "オプション(&O)"), "",
              QT_TRANSLATE_NOOP("Tamrisk", "オプションを設定します\nオプション")},
         }},
        {QT_TRANSLATE_NOOP("Tamrisk", "ﾍﾙﾌﾟ(&H)"),
         {
             {kCmdHelp, QT_TRANSLATE_NOOP("Tamrisk", "ヘルプ(&H)"), "",
              QT_TRANSLATE_NOOP("Tamrisk", "ヘルプを表示します\nヘルプ")},
             {kCmdAppAbout, QT_TRANSLATE_NOOP("Tamrisk", "ﾊﾞｰｼﾞｮﾝ情報(Tamrisk) (&A)..."), "",
              QT_TRANSLATE_NOOP(
                  "Tamrisk", "プログラムの情報、バージョン、著作権を表示します\nバージョン情報")},
         }},
    };
    // The vector is const and static, so the reference, and pointers to the items, stay valid
    // until static objects are destroyed at exit.
    return menu;
}

// Several keys may lead to one command: Ctrl+Z and Alt+Backspace both give kCmdEditUndo, and cut,
// copy and paste have two keys each, so 14 rows cover 10 commands. A search by command must
// therefore expect more than one row. Each key appears once, which keeps the way from key to
// command unambiguous.
const std::vector<Accelerator>& MainAccelerators() {
    static const std::vector<Accelerator> table = {
        {"Ctrl+N", kCmdFileNew},    {"Ctrl+O", kCmdFileOpen},   {"Ctrl+S", kCmdFileSave},
        {"Ctrl+P", kCmdFilePrint},  {"Ctrl+Z", kCmdEditUndo},   {"Ctrl+X", kCmdEditCut},
        {"Ctrl+C", kCmdEditCopy},   {"Ctrl+V", kCmdEditPaste},  {"Alt+Backspace", kCmdEditUndo},
        {"Shift+Del", kCmdEditCut}, {"Ctrl+Ins", kCmdEditCopy}, {"Shift+Ins", kCmdEditPaste},
        {"F6", kCmdNextPane},       {"Shift+F6", kCmdPrevPane},
    };
    return table;
}

// Unlike the main menu, this one gives some items their own key and has prompts without a tip
// part. kCmdFolderFiles is also in MainMenu() under the same label, but greyed there and without
// flags here, so a new label has to go in both places. Messages in Resources.h quote the labels
// for copying the path and for scanning as new, and have to follow a change too.
const std::vector<MenuItem>& FolderContextMenu() {
    static const std::vector<MenuItem> menu = {
        {kCmdOpenFolder, QT_TRANSLATE_NOOP("Tamrisk", "ファイルマネージャで開く(&O)"), "",
         QT_TRANSLATE_NOOP("Tamrisk", "このフォルダをファイルマネージャで開きます")},
        {kCmdFolderTerminal, QT_TRANSLATE_NOOP("Tamrisk", "端末で開く(&T)"), "",
         QT_TRANSLATE_NOOP("Tamrisk", "このフォルダで端末を開きます")},
        {kCmdCopyPath, QT_TRANSLATE_NOOP("Tamrisk", "パスをコピー(&C)"), "Ctrl+Shift+C",
         QT_TRANSLATE_NOOP("Tamrisk", "このフォルダのパスをクリップボードにコピーします")},
        {kCmdFolderFiles, QT_TRANSLATE_NOOP("Tamrisk", "このフォルダのファイル(&I)"), "",
         QT_TRANSLATE_NOOP("Tamrisk",
                           "このフォルダの中のファイルをディスクから読んで一覧にします")},
        {0, "", "", ""},
        {kCmdRescanFolder, QT_TRANSLATE_NOOP("Tamrisk", "このフォルダを再調査(&R)"), "F5",
         QT_TRANSLATE_NOOP("Tamrisk", "このフォルダだけを調べ直し、結果を置き換えます")},
        {kCmdScanFolderAsNew, QT_TRANSLATE_NOOP("Tamrisk", "このフォルダを新しく調査(&N)"), "",
         QT_TRANSLATE_NOOP("Tamrisk", "このフォルダを選択して、新しい結果として調査します")},
        {0, "", "", ""},
        {kCmdTrashFolder, QT_TRANSLATE_NOOP("Tamrisk", "ごみ箱に移動(&D)..."), "Del",
         QT_TRANSLATE_NOOP("Tamrisk", "このフォルダをごみ箱に移動し、合計から差し引きます")},
    };
    return menu;
}

// Ctrl+Shift+C and Del are also keys of FolderContextMenu(), but for other commands: Del is
// kCmdTrashFile here and kCmdTrashFolder there. The key alone does not settle the command, so a
// binding has to be limited to the list it belongs to.
const std::vector<MenuItem>& FileContextMenu() {
    static const std::vector<MenuItem> menu = {
        {kCmdShowFileFolder, QT_TRANSLATE_NOOP("Tamrisk", "フォルダをツリーで表示(&S)"), "",
         QT_TRANSLATE_NOOP("Tamrisk", "このファイルのあるフォルダをツリーで開いて選びます")},
        {kCmdOpenFile, QT_TRANSLATE_NOOP("Tamrisk", "ファイルマネージャで開く(&O)"), "",
         QT_TRANSLATE_NOOP("Tamrisk",
                           "このファイルをファイルマネージャで、フォルダの中に選んで表示します")},
        {kCmdFileTerminal, QT_TRANSLATE_NOOP("Tamrisk", "端末で開く(&T)"), "",
         QT_TRANSLATE_NOOP("Tamrisk", "このファイルのあるフォルダで端末を開きます")},
        {kCmdCopyFilePath, QT_TRANSLATE_NOOP("Tamrisk", "パスをコピー(&C)"), "Ctrl+Shift+C",
         QT_TRANSLATE_NOOP("Tamrisk", "このファイルのパスをクリップボードにコピーします")},
        {0, "", "", ""},
        {kCmdTrashFile, QT_TRANSLATE_NOOP("Tamrisk", "ごみ箱に移動(&D)..."), "Del",
         QT_TRANSLATE_NOOP("Tamrisk", "このファイルをごみ箱に移動し、合計から差し引きます")},
    };
    return menu;
}

// Control ids are unique only within one template: 1013 is an edit field in 136 and a centred text
// in 138. A control is therefore identified by template and id together. The reference returned
// points into the static table and must not be used to change it.
const DialogTemplate& FindDialogTemplate(int id) {
    using K = ControlKind;
    // Coordinates are dialog units: with characters averaging 8 pixels wide and 16 high, the 50 by
    // 14 OK button of 138 becomes 100 by 28 pixels. A spin control follows its edit field and
    // starts at or near its right edge: 1102 ends at 7 + 54 = 61, where 1103 begins. No field
    // links the two, nor radio buttons to their group box. For icons the text is a number, not a
    // label. TAMRISK_VERSION_TEXT must be a string literal, since it is joined to its neighbour at
    // compile time. Template 137 has a caption and size but no controls.
    static const std::vector<DialogTemplate> templates = {
        {100,
         QT_TRANSLATE_NOOP("Tamrisk", "ﾊﾞｰｼﾞｮﾝ情報(Tamrisk)"),
         179,
         105,
         {
             {-1, K::kIcon, "128", 11, 17, 20, 20},
             {-1, K::kStaticCenter, "Tamrisk Version " TAMRISK_VERSION_TEXT, 28, 14, 119, 8},
             {-1, K::kStaticCenter, "Copyright (C) KOVELT Soft", 29, 29, 136, 8},
             {1, K::kDefPushButton, "OK", 70, 84, 32, 14, true},
             {-1, K::kStaticCenter, QT_TRANSLATE_NOOP("Tamrisk", "使い方: ヘルプと README.md"), 31,
              45, 128, 14},
             {-1, K::kStaticCenter, QT_TRANSLATE_NOOP("Tamrisk", "不具合の報告: issue tracker"), 31,
              62, 122, 13},
         }},
        {130,
         "Tamrisk",
         187,
         75,
         {
             {2, K::kPushButton, QT_TRANSLATE_NOOP("Tamrisk", "中断"), 65, 55, 50, 14, true},
             {-1, K::kStaticCenter, QT_TRANSLATE_NOOP("Tamrisk", "検索しています"), 35, 5, 110, 8},
             {1001, K::kStaticCenter, "", 5, 15, 173, 20},
             {1003, K::kProgressBar, "Progress1", 25, 40, 135, 10},
         }},
        {136,
         QT_TRANSLATE_NOOP("Tamrisk", "オプション"),
         273,
         137,
         {
             {1004, K::kCheckBox, QT_TRANSLATE_NOOP("Tamrisk", "起動と同時に調査開始"), 7, 7, 100,
              15, true},
             {1005, K::kPushButton, QT_TRANSLATE_NOOP("Tamrisk", "色変更"), 80, 30, 37, 14, true},
             {-1, K::kStaticLeft, QT_TRANSLATE_NOOP("Tamrisk", "占有率大の色"), 7, 34, 50, 8},
             {-1, K::kStaticLeft, QT_TRANSLATE_NOOP("Tamrisk", "占有率小の色"), 7, 48, 50, 8},
             {1006, K::kPushButton, QT_TRANSLATE_NOOP("Tamrisk", "色変更"), 80, 45, 37, 14, true},
             {-1, K::kGroupBox, QT_TRANSLATE_NOOP("Tamrisk", "100%の値"), 140, 7, 118, 39},
             {1007, K::kRadioButton, QT_TRANSLATE_NOOP("Tamrisk", "全使用容量（従来通り）"), 146,
              19, 102, 10},
             {1008, K::kRadioButton, QT_TRANSLATE_NOOP("Tamrisk", "ドライブの全容量"), 146, 32, 102,
              10},
             {-1, K::kStaticLeft, QT_TRANSLATE_NOOP("Tamrisk", "占有率大のしきい値(%)"), 7, 64, 88,
              11},
             {1009, K::kEdit, "", 28, 76, 54, 14, true},
             {1011, K::kSpin, "Spin1", 82, 77, 8, 13},
             {1013, K::kEdit, "", 142, 73, 46, 13, true},
             {1014, K::kSpin, "Spin2", 186, 74, 10, 12},
             {-1, K::kStaticLeft,
              QT_TRANSLATE_NOOP("Tamrisk", "ﾄﾞﾗｲﾌﾞﾎﾞﾀﾝの折り返し数\n(0で折り返ししない)"), 141, 54,
              125, 19},
             {1015, K::kCheckBox,
              QT_TRANSLATE_NOOP("Tamrisk", "調査中フォルダ名を表示しない（高速化）"), 7, 94, 166,
              11, true},
             // The languages by their own names, so that each finds its own.
             {-1, K::kGroupBox, QT_TRANSLATE_NOOP("Tamrisk", "言語 (Language)"), 180, 86, 86, 36},
             {1016, K::kRadioButton, "日本語", 186, 97, 50, 10, true},
             {1017, K::kRadioButton, "English", 186, 108, 50, 10},
             {-1, K::kStaticLeft, QT_TRANSLATE_NOOP("Tamrisk", "増加分の色"), 7, 111, 50, 8},
             {1018, K::kPushButton, QT_TRANSLATE_NOOP("Tamrisk", "色変更"), 80, 107, 37, 14, true},
             {1019, K::kCheckBox, QT_TRANSLATE_NOOP("Tamrisk", "グラフに最新の更新日を表示"), 7,
              124, 166, 11, true},
         }},
        {137, QT_TRANSLATE_NOOP("Tamrisk", "ﾀﾞｲｱﾛｸﾞ"), 186, 95, {}},
        {140,
         QT_TRANSLATE_NOOP("Tamrisk", "検索"),
         273,
         124,
         {
             // The left column is as wide as its longest texts in a font whose Latin letters
             // are half as wide as its kana and kanji (as IPAGothic's): 148 units at most.
             {-1, K::kStaticLeft,
              QT_TRANSLATE_NOOP("Tamrisk", "大きいファイル一覧の件数(0で作らない)"), 7, 7, 150, 8},
             {1102, K::kEdit, "", 7, 18, 54, 14, true},
             {1103, K::kSpin, "Spin1", 61, 19, 8, 13},
             {-1, K::kStaticLeft, QT_TRANSLATE_NOOP("Tamrisk", "調査のスレッド数(0で自動)"), 7, 38,
              150, 8},
             {1106, K::kEdit, "", 7, 49, 54, 14, true},
             {1107, K::kSpin, "Spin2", 61, 50, 8, 13},
             {1104, K::kCheckBox, QT_TRANSLATE_NOOP("Tamrisk", "ハードリンクは最初の1つだけ数える"),
              7, 70, 150, 12, true},
             {1105, K::kCheckBox, QT_TRANSLATE_NOOP("Tamrisk", "他のファイルシステムにも入る"), 7,
              84, 150, 12, true},
             {-1, K::kStaticLeft, QT_TRANSLATE_NOOP("Tamrisk", "除外するパターン(1行に1つ)"), 160,
              7, 106, 8},
             {1108, K::kMultiLineEdit, "", 160, 18, 106, 99, true},
         }},
        {138,
         QT_TRANSLATE_NOOP("Tamrisk", "ドライブ情報"),
         137,
         92,
         {
             {1, K::kDefPushButton, "OK", 44, 71, 50, 14, true},
             {1012, K::kStaticCenter, "Static", 7, 23, 123, 11},
             {1013, K::kStaticCenter, "Static", 7, 35, 123, 11},
             {1014, K::kStaticCenter, "Static", 7, 47, 123, 11},
             {1015, K::kStaticCenter, "Static", 7, 60, 123, 11},
             {1016, K::kStaticLeft, "Static", 27, 7, 103, 11},
             {-1, K::kIcon, "139", 7, 7, 18, 20},
         }},
    };
    // The loop variable must stay a reference: a copy would die with the loop and leave the caller
    // with a dangling result. The table is not sorted by id (140 comes before 138), so the search
    // goes through it in order.
    for (const DialogTemplate& t : templates) {
        // The first match wins, so a second template with the same id would never be found.
        if (t.id == id) {
            return t;
        }
    }
    // A reference cannot express "not found", so an unknown id ends in an exception: 139, which
    // appears above only as an icon's text, gives "no dialog template 139".
    throw std::out_of_range("no dialog template " + std::to_string(id));
}

}  // namespace tamrisk
