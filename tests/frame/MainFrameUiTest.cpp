// The main window under Qt's offscreen platform: menus, title, rectangle and splitter rules, the
// drive panel and the status panes, on temporary folders standing in for drives.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QToolTip>
#include <functional>
#include <map>

#include "app/Settings.h"
#include "document/TamriskDoc.h"
#include "frame/ui/DriveButton.h"
#include "frame/ui/FolderListBox.h"
#include "frame/ui/MainFrame.h"
#include "resources/Resources.h"
#include "resources/ui/DriveImages.h"
#include "support/TempTree.h"

namespace tamrisk {
namespace {

using testing::TempTree;

// Runs a real CMainFrame on Qt's offscreen platform and checks what it shows through its own
// accessors. The fixture resets the global settings and builds small folders that play drives; a
// test then changes the drive list, the geometry or the globals, calls MakeFrame, sends clicks,
// keys or commands, and reads widgets and fields back. What the frame would show in a dialog or
// message box is recorded in the fixture instead. Closing a frame writes its state to the g_
// globals, so those are checked after close() and must be reset before the next test.
QString Q(const std::string& s) {
    return QString::fromUtf8(s.c_str());
}

// Settings as a first start leaves them.
void DefaultSettings() {
    // The lookup finds no value whatever it is asked for, so the loader is left with its defaults.
    // The start folder is cleared separately because tests assign that global directly, and a
    // value left over would decide the next frame's first selection.
    LoadSettingsFrom([](const char*, const char*) { return std::optional<std::string>(); });
    g_strStartFolder.clear();
}

// One message the frame wanted to show, kept in the order it came so that a test can check both
// the wording and that nothing else was said.
struct Notice {
    QString text;
    QString caption;
    bool warning;
};

// Set drives, geometry and the g_ settings before MakeFrame: the services are put together there,
// and the window's rectangle, splitter and start folder are taken from the globals as the frame
// starts.
class MainFrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        DefaultSettings();
        // The document is a member, so it was constructed before SetUp ran and may have seen an
        // earlier test's settings. Its flag is copied again once the defaults are in place;
        // swapping these two steps would let the old value through.
        doc.m_nDispByCluster = g_nDispByCluster;
        t.Folder("fixed/alpha");
        t.Folder("fixed/Beta");
        t.File("fixed/file.txt", 10);
        t.Folder("stick/photos");
        // "gone" is listed but its folder is never created, which makes it the drive that cannot
        // be used. "fixed" is the one fixed drive and so the expected default; the tests rely on
        // this order, as they address the buttons by index.
        drives = {{t.Path("fixed"), kDriveFixed},
                  {t.Path("stick"), kDriveRemovable},
                  {t.Path("gone"), kDriveRemote}};
    }

    std::unique_ptr<CMainFrame> MakeFrame() {
        CMainFrame::Services services;
        // Reads the member when called, so a test that replaces drives before MakeFrame gets its
        // own panel.
        services.listDrives = [this] { return drives; };
        // Without a geometry of the test's own, the service keeps what CMainFrame::Services starts
        // with, and the figures are those of the disk holding the temporary folders.
        if (geometry) {
            services.geometry = geometry;
        }
        // Stands in for running the dialog: its texts are taken and the call returns at once, so
        // no modal loop waits for a user.
        services.runDialog = [this](QDialog& dialog) { dialogTexts.push_back(DialogText(dialog)); };
        services.notice = [this](const QString& text, const QString& caption, bool warning) {
            notices.push_back({text, caption, warning});
        };
        auto frame = std::make_unique<CMainFrame>(&doc, services);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(frame->Create());
        return frame;
    }

    // All the texts of a dialog's labels, for the drive information.
    static QString DialogText(QDialog& dialog) {
        dialog.show();  // a dialog fills its texts when it opens
        QStringList texts;
        // findChildren also descends into nested widgets, so labels inside groups are collected
        // too. The '|' put between them keeps the end of one text and the start of the next from
        // forming a match that no label shows.
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
            texts << label->text();
        }
        dialog.close();
        return texts.join('|');
    }

    TempTree t;
    std::vector<Drive> drives;
    std::function<bool(const std::string&, DiskGeometry*)> geometry;
    std::vector<Notice> notices;
    std::vector<QString> dialogTexts;
    // Frames hold a plain pointer to this document. They are locals of the test bodies and so are
    // gone before the fixture's members are destroyed; a frame stored in the fixture would have to
    // be declared after doc.
    CTamriskDoc doc;
};

// The state before any scan: commands that need a result are grey, while opening a saved result,
// the options, help and the switches of the view can be used.
TEST_F(MainFrameTest, MenuItemsNumbersAndGreyedStates) {
    auto frame = MakeFrame();
    struct Expected {
        int menu;
        int command;
        const char* text;
        bool enabled;
    } items[] = {
        {0, kCmdFileSaveAs, "名前を付けて保存(&A)...", false},
        {0, kCmdSaveCsv, "名前を付けて保存(CSV形式)(&C)", false},
        {0, kCmdSaveResult, "調査結果を保存(&R)...", false},
        {0, kCmdOpenResult, "調査結果を開く(&P)...", true},
        {0, kCmdAppExit, "Tamriskの終了(&X)", true},
        {1, kCmdCopyToClipboard, "クリップボードにコピー(&C)", false},
        {2, kCmdToggleCluster, "クラスタを考慮する(&C)", true},
        {2, kCmdExpandAll, "全フォルダを展開する(&O)", false},
        {2, kCmdFoldFolders, "フォルダをたたむ(&F)", false},
        {2, kCmdSortByName, "名前順(&N)", false},
        {2, kCmdSortBySize, "サイズ順(&O)", false},
        {2, kCmdSortByAge, "更新日時順(&U)", false},
        {2, kCmdSortByGrowth, "増加順(&G)", false},
        {2, kCmdCompareResult, "比較する調査結果(&E)...", false},
        {2, kCmdEndCompare, "比較を終える(&Q)", false},
        {2, kCmdChangeColumn, "報告とCSVに増減の列を付ける(&H)", false},
        {2, kCmdDriveInfo, "ドライブ情報(&D)", true},
        {2, kCmdLargestFiles, "大きいファイル一覧(&L)", false},
        {2, kCmdFileKinds, "ファイルの種類(&K)", false},
        {2, kCmdFolderFiles, "このフォルダのファイル(&I)", false},
        {2, kCmdTreemap, "ツリーマップ(&M)", true},
        {2, kCmdViewToolBar, "ﾂｰﾙ ﾊﾞｰ(&T)", true},
        {2, kCmdViewStatusBar, "ｽﾃｰﾀｽ ﾊﾞｰ(&S)", true},
        {3, kCmdOptions, "オプション(&O)", true},
        {4, kCmdHelp, "ヘルプ(&H)", true},
        {4, kCmdAppAbout, "ﾊﾞｰｼﾞｮﾝ情報(Tamrisk) (&A)...", true},
    };
    const char* popups[] = {"ﾌｧｲﾙ(&F)", "編集(&E)", "表示(&V)", "設定(&S)", "ﾍﾙﾌﾟ(&H)"};
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(frame->Menu(i), nullptr);
        EXPECT_EQ(frame->Menu(i)->title(), QString::fromUtf8(popups[i]));
    }
    for (const Expected& e : items) {
        QAction* a = frame->Action(e.command);
        ASSERT_NE(a, nullptr) << e.command;
        // QAction::text() keeps the '&', so this pins the mnemonic along with the wording.
        EXPECT_EQ(a->text(), QString::fromUtf8(e.text)) << e.command;
        EXPECT_EQ(a->isEnabled(), e.enabled) << e.command;
        // The action carries its command number as data; the files window's test finds its trash
        // entry by the same means.
        EXPECT_EQ(a->data().toInt(), e.command);
        EXPECT_TRUE(frame->Menu(e.menu)->actions().contains(a)) << e.command;
    }
    // Separators where the menu has them: file 7 entries (the result files added), view 22 (the
    // order by age, the largest files, the kinds of files, a folder's files, the treemap and the
    // comparison added).
    EXPECT_EQ(frame->Menu(0)->actions().size(), 7);
    // actions() counts separators as well. The table above names 17 entries of this menu, which
    // leaves five of the 22 for what it does not list; for the file menu it names five of seven.
    EXPECT_EQ(frame->Menu(2)->actions().size(), 22);
    EXPECT_EQ(frame->Action(kCmdCopyToClipboard)->statusTip(),
              QString::fromUtf8("クリップボードにコピー"));
}

// A key after Alt (or in an open menu) runs its item at once only where no other item of the
// menu has it; the view menu's two O's come with the menu as it always was.
TEST_F(MainFrameTest, EveryItemAddedToAMenuHasAMnemonicOfItsOwn) {
    auto frame = MakeFrame();
    std::vector<QMenu*> menus = {frame->FolderMenu()};
    // Menu() gives null past the last one, so a menu added to the bar later is checked here
    // without a change to the test.
    for (int i = 0; frame->Menu(i); ++i) {
        menus.push_back(frame->Menu(i));
    }
    for (QMenu* menu : menus) {
        // A fresh map for each menu: the same key in two different menus is no clash.
        std::map<QChar, QStringList> byKey;
        for (QAction* a : menu->actions()) {
            const QString text = a->text();
            const qsizetype amp = text.indexOf('&');
            // Items without a '&', or with nothing after it, are passed over and do not fail. The
            // key is folded to upper case, so "(&c)" and "(&C)" would count as the same one.
            if (!a->isSeparator() && amp >= 0 && amp + 1 < text.size()) {
                byKey[text[amp + 1].toUpper()] << text;
            }
        }
        for (const auto& [key, texts] : byKey) {
            // The whole list is compared, in menu order, so the exception covers exactly this
            // pair. A third item on O would make a list of three and fail.
            const bool original =
                texts == QStringList{QString::fromUtf8("全フォルダを展開する(&O)"),
                                     QString::fromUtf8("サイズ順(&O)")};
            EXPECT_TRUE(texts.size() == 1 || original) << texts.join(", ").toStdString();
        }
    }
}

TEST_F(MainFrameTest, ViewMenuChecksFollowTheOrderAndTheClusterFlag) {
    auto frame = MakeFrame();
    QMenu* view = frame->Menu(2);
    // The menu is never opened here; the signal is emitted by hand because the check marks are
    // brought up to date when the menu is about to show. After the fields are changed below, it
    // has to be emitted again before the marks are read.
    emit view->aboutToShow();
    EXPECT_FALSE(frame->Action(kCmdSortByName)->isChecked());
    EXPECT_TRUE(frame->Action(kCmdSortBySize)->isChecked()) << "SortType 2 by default";
    EXPECT_TRUE(frame->Action(kCmdToggleCluster)->isChecked());
    frame->m_nSortType = 1;
    doc.m_nDispByCluster = 0;
    emit view->aboutToShow();
    EXPECT_TRUE(frame->Action(kCmdSortByName)->isChecked());
    EXPECT_FALSE(frame->Action(kCmdSortBySize)->isChecked());
    EXPECT_FALSE(frame->Action(kCmdToggleCluster)->isChecked());
    frame->m_nSortType = 4;  // kSortByAge
    emit view->aboutToShow();
    EXPECT_TRUE(frame->Action(kCmdSortByAge)->isChecked());
    EXPECT_FALSE(frame->Action(kCmdSortByName)->isChecked() ||
                 frame->Action(kCmdSortBySize)->isChecked());
    // A value that is none of the three orders checked here must leave all three unmarked, not
    // keep the mark of the order before.
    frame->m_nSortType = 7;
    emit view->aboutToShow();
    EXPECT_FALSE(frame->Action(kCmdSortByName)->isChecked() ||
                 frame->Action(kCmdSortBySize)->isChecked() ||
                 frame->Action(kCmdSortByAge)->isChecked());
}

TEST_F(MainFrameTest, FirstStartRectangleAndSplitter) {
    auto frame = MakeFrame();
    frame->show();
    QApplication::processEvents();
    // frameGeometry() includes the window's decoration, unlike geometry(). The stored rectangle is
    // the outer one, so a start and a close without any change give back the same numbers and the
    // window does not grow or creep from run to run.
    EXPECT_EQ(frame->frameGeometry(), QRect(0, 0, 320, 480));
    EXPECT_EQ(frame->Splitter()->sizes().value(0), 100);
    frame->close();
    EXPECT_EQ(g_rcWindow, (Rect{0, 0, 320, 480}));
    EXPECT_EQ(g_nSplitterPos, 100);
}

TEST_F(MainFrameTest, AStoredPositionAndAnOversizedSplitter) {
    // Left, top, right, bottom: 690 - 50 gives the width of 640 and 560 - 60 the height of 500
    // expected below.
    g_rcWindow = {50, 60, 690, 560};  // 640 wide
    g_nSplitterPos = 5000;
    auto frame = MakeFrame();
    frame->show();
    QApplication::processEvents();
    EXPECT_EQ(frame->frameGeometry(), QRect(50, 60, 640, 500));
    // The stored 5000 lies beyond the window and is not used; 213 is a third of the 640 width,
    // rounded down.
    EXPECT_EQ(frame->Splitter()->sizes().value(0), 213);
    frame->move(70, 80);
    frame->resize(700, 520);
    QApplication::processEvents();
    // resize() sets the size without the decoration, so the outer size is measured here and not
    // assumed to be 700 by 520. The expected right and bottom are built from width() and height(),
    // since QRect::right() is one less than left plus width.
    const QRect outer = frame->frameGeometry();
    // Set on the frame and on the document, not in the settings: close() has to gather both into
    // the globals.
    frame->m_nSortType = 1;
    doc.m_nDispByCluster = 0;
    frame->close();
    EXPECT_EQ(outer.topLeft(), QPoint(70, 80));
    EXPECT_EQ(g_rcWindow, (Rect{70, 80, 70 + outer.width(), 80 + outer.height()}))
        << "the outer frame";
    EXPECT_EQ(g_nSortType, 1);
    EXPECT_EQ(g_nDispByCluster, 0);
}

TEST_F(MainFrameTest, DrivePanelSelectsTheFirstFixedDrive) {
    auto frame = MakeFrame();
    ASSERT_EQ(frame->DriveButtons().size(), 3u);
    EXPECT_TRUE(frame->DriveButtons()[0]->IsChecked());
    EXPECT_FALSE(frame->DriveButtons()[1]->IsChecked());
    EXPECT_EQ(frame->m_strDefaultDrive, t.Path("fixed"));
    EXPECT_EQ(frame->m_strDrive, t.Path("fixed"));
    EXPECT_EQ(frame->FolderList()->SelectedText(), t.Path("fixed"));
    EXPECT_EQ(frame->windowTitle(), "Tamrisk - " + Q(t.Path("fixed")));
    EXPECT_EQ(frame->DriveButtons()[1]->toolTip(),
              Q(t.Path("stick")) + QString::fromUtf8("を選択"));
    EXPECT_EQ(frame->StartButton()->text(), "START");
    EXPECT_EQ(frame->DriveButtons()[1]->ImageIndex(), kDriveRemovable);
    EXPECT_EQ(frame->DriveButtons()[2]->ImageIndex(), kDriveRemote);
    // The status panes show the drive's real figures and no counts yet.
    EXPECT_TRUE(frame->StatusPane(1)->text().startsWith(QString::fromUtf8("全容量 ")));
    EXPECT_EQ(frame->StatusPane(3)->text(), QString::fromUtf8("全ﾌｧｲﾙ数 未調査"));
    EXPECT_EQ(frame->StatusPane(4)->text(), QString::fromUtf8("全ﾌｫﾙﾀﾞ数 未調査"));
    EXPECT_TRUE(frame->StatusPane(5)->text().endsWith(QString::fromUtf8(" ﾊﾞｲﾄ/ｸﾗｽﾀ")));
    // The figure comes from the disk the test runs on, so no more than "not zero" can be expected.
    EXPECT_GT(frame->m_dwTotalClusters, 0u);
}

TEST_F(MainFrameTest, ChoosingDrivesAndADriveThatCannotBeUsed) {
    auto frame = MakeFrame();
    QTest::mouseClick(frame->DriveButtons()[1], Qt::LeftButton);
    EXPECT_TRUE(frame->DriveButtons()[1]->IsChecked());
    EXPECT_FALSE(frame->DriveButtons()[0]->IsChecked());
    EXPECT_EQ(frame->FolderList()->SelectedText(), t.Path("stick"));
    EXPECT_EQ(frame->m_strDrive, t.Path("stick"));

    QTest::mouseClick(frame->DriveButtons()[1], Qt::LeftButton);  // already selected: nothing
    EXPECT_TRUE(notices.empty());

    QTest::mouseClick(frame->DriveButtons()[2], Qt::LeftButton);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text, QString::fromUtf8("現在このドライブは使えません"));
    EXPECT_EQ(notices[0].caption, QString::fromUtf8("お知らせ"));
    EXPECT_TRUE(notices[0].warning);
    // The fallback is the default drive and not the one selected just before: "stick" was current,
    // yet the button of "fixed" is checked again.
    EXPECT_TRUE(frame->DriveButtons()[0]->IsChecked()) << "back to the default drive";
    EXPECT_EQ(frame->FolderList()->SelectedText(), t.Path("fixed"));
    EXPECT_EQ(frame->m_strDrive, t.Path("stick")) << "the last good selection's figures stay";
}

TEST_F(MainFrameTest, StartFolderFromTheCommandLine) {
    // Has to be set before MakeFrame, since the frame looks at it while starting. The folder lies
    // inside the first drive, so that drive's button is checked although the selection is deeper.
    g_strStartFolder = t.Path("fixed/alpha");
    auto frame = MakeFrame();
    EXPECT_EQ(g_strStartFolder, t.Path("fixed/alpha"));
    EXPECT_TRUE(frame->DriveButtons()[0]->IsChecked());
    EXPECT_EQ(frame->FolderList()->SelectedText(), t.Path("fixed/alpha"));
    EXPECT_EQ(frame->windowTitle(), "Tamrisk - " + Q(t.Path("fixed/alpha")));

    g_strStartFolder = t.Path("fixed/missing");
    auto second = MakeFrame();
    EXPECT_EQ(g_strStartFolder, "") << "a folder that does not exist is dropped";
    EXPECT_EQ(second->FolderList()->SelectedText(), t.Path("fixed"));
}

TEST_F(MainFrameTest, TheChoosersFolderDecidesTheCurrentDrive) {
    // fixed/alpha is a drive of its own, mounted inside fixed (as /home often is in /).
    t.Folder("fixed/alpha/inner");
    // Both drive names are leading parts of fixed/alpha's path, so this passes only if the
    // innermost drive wins and not the first match.
    drives = {{t.Path("fixed"), kDriveFixed}, {t.Path("fixed/alpha"), kDriveRemovable}};
    geometry = [this](const std::string& path, DiskGeometry* g) {
        *g = {};
        g->sectorsPerCluster = 8;
        g->bytesPerSector = 512;
        // 8 sectors of 512 bytes make a cluster of 4096, so the inner drive holds 2000 * 4096 =
        // 8,192,000 bytes. The totals differ so that the capacity pane must change its text when
        // the drive does.
        g->totalClusters = path == t.Path("fixed") ? 1000000 : 2000;
        g->freeClusters = 10;
        return true;
    };
    auto frame = MakeFrame();
    frame->show();
    CFolderListBox* list = frame->FolderList();
    const QString outerCapacity = frame->StatusPane(1)->text();

    list->setFocus();
    // Row 0 is the folder shown, "fixed" itself, and alpha follows it. The assertion after this
    // guards that order, on which the key presses depend.
    list->setCurrentRow(1);
    ASSERT_EQ(list->SelectedText(), t.Path("fixed/alpha"));
    EXPECT_TRUE(frame->DriveButtons()[0]->IsChecked()) << "a selection alone changes no drive";
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(list->ShownFolder(), t.Path("fixed/alpha"));
    EXPECT_TRUE(frame->DriveButtons()[1]->IsChecked());
    EXPECT_FALSE(frame->DriveButtons()[0]->IsChecked());
    EXPECT_EQ(frame->m_strDrive, t.Path("fixed/alpha"));
    EXPECT_EQ(frame->m_dwTotalClusters, 2000u);
    EXPECT_EQ(doc.m_dCapacity, 2000.0 * 4096);
    EXPECT_NE(frame->StatusPane(1)->text(), outerCapacity);
    frame->OnCommand(kCmdDriveInfo);
    ASSERT_EQ(dialogTexts.size(), 1u);
    EXPECT_TRUE(dialogTexts[0].contains("alpha")) << dialogTexts[0].toStdString();
    EXPECT_TRUE(dialogTexts[0].contains("2000")) << dialogTexts[0].toStdString();

    // Home moves to the first row, which leads to the parent. After going up, the selection rests
    // on the folder just left, not on the top row.
    QTest::keyClick(list, Qt::Key_Home);
    QTest::keyClick(list, Qt::Key_Return);  // the way up leads out of the nested drive
    EXPECT_EQ(list->ShownFolder(), t.Path("fixed"));
    EXPECT_EQ(list->SelectedText(), t.Path("fixed/alpha"));
    EXPECT_TRUE(frame->DriveButtons()[0]->IsChecked());
    EXPECT_EQ(frame->m_strDrive, t.Path("fixed"));
    EXPECT_EQ(frame->StatusPane(1)->text(), outerCapacity);
    EXPECT_TRUE(notices.empty());
}

TEST_F(MainFrameTest, TheDrivePanelFitsTheWindow) {
    std::vector<std::string> four{"/", "/home", "/boot/efi", "/media/user/USB STICK"};
    std::vector<std::string> fourteen(four);
    for (const char* name : {"/boot", "/var", "/tmp", "/srv", "/opt", "/data", "/mnt/ramdisk",
                             "/mnt/nas/photos", "/run/media/cd", "/media/user/Backup 2TB"}) {
        fourteen.push_back(name);
    }
    // Four cases, two drive sets at two widths. The names need not exist on the machine, because
    // only the panel's layout is checked.
    for (const std::vector<std::string>* set : {&four, &fourteen}) {
        for (int width : {320, 1280}) {
            SCOPED_TRACE(std::to_string(set->size()) + " drives at " + std::to_string(width));
            drives.clear();
            for (const std::string& name : *set) {
                drives.push_back({name, kDriveFixed});
            }
            g_rcWindow = {0, 0, width, 480};
            auto frame = MakeFrame();
            frame->show();
            QApplication::processEvents();
            CFolderListBox* list = frame->FolderList();
            // The controls may sit in nested widgets, so their positions are mapped to the frame
            // before being compared. QRect::right() is the last column inside, hence the
            // comparison with width() - 1.
            const QRect chooser(list->mapTo(frame.get(), QPoint(0, 0)), list->size());
            EXPECT_TRUE(list->isVisible());
            EXPECT_LE(chooser.right(), frame->width() - 1) << "the chooser is in the window";
            EXPECT_GE(chooser.width(), 100) << "and of use";
            const QRect start(frame->StartButton()->mapTo(frame.get(), QPoint(0, 0)),
                              frame->StartButton()->size());
            EXPECT_LT(start.right(), chooser.left());
            int rows = 0;
            int top = -1;
            for (CDriveButton* button : frame->DriveButtons()) {
                const QRect r(button->mapTo(frame.get(), QPoint(0, 0)), button->size());
                EXPECT_LT(r.right(), chooser.left()) << button->toolTip().toStdString();
                EXPECT_LE(r.bottom(), start.top());
                const QFontMetrics fm(button->font());
                // A caption that differs from the drive's name was shortened to fit, and its width
                // is not checked. For a whole one the text sets the width, but never below that of
                // "W:": "/" gets a button as wide as "W:" would.
                if (button->text() ==
                    Q(drives[static_cast<std::size_t>(button->DriveIndex())].name)) {
                    // A caption shown whole: the button is as wide as it needs, no wider.
                    EXPECT_EQ(r.width(), std::max(fm.horizontalAdvance(button->text()),
                                                  fm.size(Qt::TextSingleLine, "W:").width()) +
                                             16 + 18);
                }
                // A new row is counted whenever the top edge differs from the previous button's.
                // This works because the buttons come in layout order; -1 matches no button, so
                // the first one opens row 1.
                rows += r.top() != top ? 1 : 0;
                top = r.top();
            }
            if (width == 1280 && set == &four) {
                EXPECT_EQ(rows, 1) << "room for all in one row";
            }
            if (width == 320) {
                EXPECT_GT(rows, 1) << "wrapped";
            }
            // Wider, then narrower again: the panel follows the window.
            frame->resize(width == 320 ? 1280 : 320, 480);
            QApplication::processEvents();
            const QRect moved(list->mapTo(frame.get(), QPoint(0, 0)), list->size());
            EXPECT_LE(moved.right(), frame->width() - 1);
        }
    }
}

TEST_F(MainFrameTest, ATipOverThePanelGoesWhenThePanelIsLaidOutAgain) {
    g_rcWindow = {0, 0, 640, 480};
    auto frame = MakeFrame();
    frame->show();
    // The tip is placed by global coordinates, so the window has to be on screen before the
    // positions are mapped.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    const std::vector<QWidget*> controls{frame->DriveButtons().at(1), frame->StartButton(),
                                         frame->FolderList()};
    int width = 640;
    for (QWidget* control : controls) {
        SCOPED_TRACE(control->toolTip().toStdString());
        // Asked for as the pointer resting on the control asks for it.
        const QPoint at(5, 5);
        QHelpEvent help(QEvent::ToolTip, at, control->mapToGlobal(at));
        QApplication::sendEvent(control, &help);
        ASSERT_TRUE(QToolTip::isVisible());
        ASSERT_EQ(QToolTip::text(), control->toolTip());
        // The window narrower or wider: the controls move away from under the tip.
        width = width == 640 ? 400 : 640;
        frame->resize(width, 480);
        // Polled for up to two seconds because a tip may close with a short delay after it is told
        // to.
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
    }
}

TEST_F(MainFrameTest, ADarkPaletteShowsTheSelectedDriveAndTheWayUp) {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(53, 53, 53));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Button, QColor(53, 53, 53));
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::Base, QColor(35, 35, 35));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Dark, QColor(30, 30, 30));
    dark.setColor(QPalette::Shadow, QColor(20, 20, 20));
    auto frame = MakeFrame();
    frame->show();
    // Renders the button and takes one pixel in the middle column, three rows below the top edge,
    // to get the colour of its face and not of its caption.
    auto faceOf = [](CDriveButton* b) { return b->grab().toImage().pixelColor(b->width() / 2, 3); };
    const QColor lightChecked = faceOf(frame->DriveButtons()[0]);
    EXPECT_EQ(lightChecked, faceOf(frame->DriveButtons()[1])) << "light: both faces as the Part";
    EXPECT_EQ(lightChecked, frame->palette().color(QPalette::Button));

    // Set after the window is shown, so this covers a palette that changes while the program runs;
    // the events are processed before the buttons are drawn again.
    frame->setPalette(dark);
    QApplication::processEvents();
    EXPECT_NE(faceOf(frame->DriveButtons()[0]), faceOf(frame->DriveButtons()[1]))
        << "the selected drive stands out";
    // The way up's dots are drawn in the text colour.
    frame->FolderList()->ListFolder(t.Path("fixed/alpha"), false);
    const QImage strip = DriveImageStrip(Qt::white).toImage();
    // The same pixel is read from both strips: white when white is asked for, black when no colour
    // is given.
    EXPECT_EQ(strip.pixelColor(16 + 10, 12), QColor(Qt::white));
    EXPECT_EQ(DriveImageStrip().toImage().pixelColor(16 + 10, 12), QColor(Qt::black));
}

TEST_F(MainFrameTest, PanelCommandsAndBars) {
    auto frame = MakeFrame();
    // isVisible() is false for a child of a hidden window, so without this the status bar would
    // seem hidden whatever the command did.
    frame->show();
    QApplication::processEvents();
    frame->OnCommand(kCmdViewStatusBar);
    EXPECT_FALSE(frame->statusBar()->isVisible());
    frame->OnCommand(kCmdViewStatusBar);
    EXPECT_TRUE(frame->statusBar()->isVisible());
    frame->OnCommand(kCmdFileNew);
    EXPECT_EQ(frame->windowTitle(), QString::fromUtf8("Tamrisk - 無題"));
    frame->OnCommand(kCmdFilePrint);  // no handler: nothing happens
    EXPECT_TRUE(notices.empty());
}

}  // namespace
}  // namespace tamrisk
