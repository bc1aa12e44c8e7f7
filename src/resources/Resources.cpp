#include "resources/Resources.h"

#include <stdexcept>
#include <string>

#include "Version.h"

namespace tamrisk {

const std::vector<MenuPopup>& MainMenu() {
    constexpr unsigned G = kItemGreyed;
    constexpr unsigned C = kItemCheckable;
    static const std::vector<MenuPopup> menu = {
        {"ﾌｧｲﾙ(&F)",
         {
             {kCmdFileSaveAs, "名前を付けて保存(&A)...", "",
              "調査結果をテキストの報告として名前を付けて保存します\n名前を付けて保存", G},
             {kCmdSaveCsv, "名前を付けて保存(CSV形式)(&C)", "",
              "調査結果を CSV 形式で保存します\nCSV形式で保存", G},
             {0, "", "", ""},
             {kCmdAppExit, "Tamriskの終了(&X)", "", "アプリケーションを終了します\n終了"},
         }},
        {"編集(&E)",
         {
             {kCmdCopyToClipboard, "クリップボードにコピー(&C)", "",
              "クリップボードにコピー\nコピー", G},
         }},
        {"表示(&V)",
         {
             {kCmdToggleCluster, "クラスタを考慮する(&C)", "",
              "クラスタサイズを考慮する\nクラスタサイズを考慮する／しない", C},
             {0, "", "", ""},
             {kCmdExpandAll, "全フォルダを展開する(&O)", "",
              "すべてのフォルダを展開します\n全フォルダを展開", G},
             {kCmdFoldFolders, "フォルダをたたむ(&F)", "", "フォルダをたたみます\nフォルダをたたむ",
              G},
             {0, "", "", ""},
             {kCmdSortByName, "名前順(&N)", "", "フォルダを名前順に並べます\n名前順", G | C},
             {kCmdSortBySize, "サイズ順(&O)", "", "フォルダをサイズ順に並べます\nサイズ順", G | C},
             {kCmdSortByAge, "更新日時順(&U)", "",
              "フォルダを中の最も新しいファイルの更新日時順に並べます\n更新日時順", G | C},
             {0, "", "", ""},
             {kCmdDriveInfo, "ドライブ情報(&D)", "",
              "選択したドライブの情報を表示します\nドライブ情報"},
             {kCmdLargestFiles, "大きいファイル一覧(&L)", "",
              "調べたフォルダの中の大きいファイルを一覧にします\n大きいファイル一覧", G},
             {kCmdFileKinds, "ファイルの種類(&K)", "",
              "調べたファイルを拡張子ごとに集計して一覧にします\nファイルの種類", G},
             {kCmdFolderFiles, "このフォルダのファイル(&I)", "",
              "選んだフォルダの中のファイルをディスクから読んで一覧にします\nこのフォルダのファイ"
              "ル",
              G},
             {0, "", "", ""},
             {kCmdTreemap, "ツリーマップ(&M)", "",
              "フォルダの大きさを面積で表す図の表示/"
              "非表示を切り替えます\nツリーマップの表示切り替え",
              C},
             {kCmdViewToolBar, "ﾂｰﾙ ﾊﾞｰ(&T)", "",
              "ツール バーの表示/非表示を切り替えます\nツール バーの表示切り替え", C},
             {kCmdViewStatusBar, "ｽﾃｰﾀｽ ﾊﾞｰ(&S)", "",
              "ステータス バーの表示/非表示を切り替えます\nステータス バーの表示切り替え", C},
         }},
        {"設定(&S)",
         {
             {kCmdOptions, "オプション(&O)", "", "オプションを設定します\nオプション"},
         }},
        {"ﾍﾙﾌﾟ(&H)",
         {
             {kCmdHelp, "ヘルプ(&H)", "", "ヘルプを表示します\nヘルプ"},
             {kCmdAppAbout, "ﾊﾞｰｼﾞｮﾝ情報(Tamrisk) (&A)...", "",
              "プログラムの情報、バージョン、著作権を表示します\nバージョン情報"},
         }},
    };
    return menu;
}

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

const std::vector<MenuItem>& FolderContextMenu() {
    static const std::vector<MenuItem> menu = {
        {kCmdOpenFolder, "ファイルマネージャで開く(&O)", "",
         "このフォルダをファイルマネージャで開きます"},
        {kCmdCopyPath, "パスをコピー(&C)", "Ctrl+Shift+C",
         "このフォルダのパスをクリップボードにコピーします"},
        {kCmdFolderFiles, "このフォルダのファイル(&I)", "",
         "このフォルダの中のファイルをディスクから読んで一覧にします"},
        {0, "", "", ""},
        {kCmdRescanFolder, "このフォルダを再調査(&R)", "F5",
         "このフォルダだけを調べ直し、結果を置き換えます"},
        {kCmdScanFolderAsNew, "このフォルダを新しく調査(&N)", "",
         "このフォルダを選択して、新しい結果として調査します"},
        {0, "", "", ""},
        {kCmdTrashFolder, "ごみ箱に移動(&D)...", "Del",
         "このフォルダをごみ箱に移動し、合計から差し引きます"},
    };
    return menu;
}

const std::vector<MenuItem>& FileContextMenu() {
    static const std::vector<MenuItem> menu = {
        {kCmdShowFileFolder, "フォルダをツリーで表示(&S)", "",
         "このファイルのあるフォルダをツリーで開いて選びます"},
        {kCmdOpenFile, "ファイルマネージャで開く(&O)", "",
         "このファイルをファイルマネージャで、フォルダの中に選んで表示します"},
        {kCmdCopyFilePath, "パスをコピー(&C)", "Ctrl+Shift+C",
         "このファイルのパスをクリップボードにコピーします"},
        {0, "", "", ""},
        {kCmdTrashFile, "ごみ箱に移動(&D)...", "Del",
         "このファイルをごみ箱に移動し、合計から差し引きます"},
    };
    return menu;
}

const DialogTemplate& FindDialogTemplate(int id) {
    using K = ControlKind;
    static const std::vector<DialogTemplate> templates = {
        {100,
         "ﾊﾞｰｼﾞｮﾝ情報(Tamrisk)",
         179,
         105,
         {
             {-1, K::kIcon, "128", 11, 17, 20, 20},
             {-1, K::kStaticCenter, "Tamrisk Version " TAMRISK_VERSION_TEXT, 28, 14, 119, 8},
             {-1, K::kStaticCenter, "Copyright (C) KOVELT Soft", 29, 29, 136, 8},
             {1, K::kDefPushButton, "OK", 70, 84, 32, 14, true},
             {-1, K::kStaticCenter, "使い方: ヘルプと README.md", 31, 45, 128, 14},
             {-1, K::kStaticCenter, "不具合の報告: issue tracker", 31, 62, 122, 13},
         }},
        {130,
         "Tamrisk",
         187,
         75,
         {
             {2, K::kPushButton, "中断", 65, 55, 50, 14, true},
             {-1, K::kStaticCenter, "検索しています", 35, 5, 110, 8},
             {1001, K::kStaticCenter, "", 5, 15, 173, 20},
             {1003, K::kProgressBar, "Progress1", 25, 40, 135, 10},
         }},
        {136,
         "オプション",
         273,
         124,
         {
             {1004, K::kCheckBox, "起動と同時に調査開始", 7, 7, 100, 15, true},
             {1005, K::kPushButton, "色変更", 80, 30, 37, 14, true},
             {-1, K::kStaticLeft, "占有率大の色", 7, 34, 50, 8},
             {-1, K::kStaticLeft, "占有率小の色", 7, 48, 50, 8},
             {1006, K::kPushButton, "色変更", 80, 45, 37, 14, true},
             {-1, K::kGroupBox, "100%の値", 140, 7, 118, 39},
             {1007, K::kRadioButton, "全使用容量（従来通り）", 146, 19, 102, 10},
             {1008, K::kRadioButton, "ドライブの全容量", 146, 32, 102, 10},
             {-1, K::kStaticLeft, "占有率大のしきい値(%)", 7, 64, 88, 11},
             {1009, K::kEdit, "", 28, 76, 54, 14, true},
             {1011, K::kSpin, "Spin1", 82, 77, 8, 13},
             {1013, K::kEdit, "", 142, 73, 46, 13, true},
             {1014, K::kSpin, "Spin2", 186, 74, 10, 12},
             {-1, K::kStaticLeft, "ﾄﾞﾗｲﾌﾞﾎﾞﾀﾝの折り返し数\n(0で折り返ししない)", 141, 54, 125, 19},
             {1015, K::kCheckBox, "調査中フォルダ名を表示しない（高速化）", 7, 94, 166, 11, true},
             {1017, K::kCheckBox, "グラフに最新の更新日を表示", 140, 107, 126, 11, true},
         }},
        {137, "ﾀﾞｲｱﾛｸﾞ", 186, 95, {}},
        {140,
         "検索",
         273,
         124,
         {
             // The left column is as wide as its longest texts in a font whose Latin letters
             // are half as wide as its kana and kanji (as IPAGothic's): 148 units at most.
             {-1, K::kStaticLeft, "大きいファイル一覧の件数(0で作らない)", 7, 7, 150, 8},
             {1102, K::kEdit, "", 7, 18, 54, 14, true},
             {1103, K::kSpin, "Spin1", 61, 19, 8, 13},
             {-1, K::kStaticLeft, "調査のスレッド数(0で自動)", 7, 38, 150, 8},
             {1106, K::kEdit, "", 7, 49, 54, 14, true},
             {1107, K::kSpin, "Spin2", 61, 50, 8, 13},
             {1104, K::kCheckBox, "ハードリンクは最初の1つだけ数える", 7, 70, 150, 12, true},
             {1105, K::kCheckBox, "他のファイルシステムにも入る", 7, 84, 150, 12, true},
             {-1, K::kStaticLeft, "除外するパターン(1行に1つ)", 160, 7, 106, 8},
             {1108, K::kMultiLineEdit, "", 160, 18, 106, 99, true},
         }},
        {138,
         "ドライブ情報",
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
    for (const DialogTemplate& t : templates) {
        if (t.id == id) {
            return t;
        }
    }
    throw std::out_of_range("no dialog template " + std::to_string(id));
}

}  // namespace tamrisk
