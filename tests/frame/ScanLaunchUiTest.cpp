// Scans started from the window: the progress dialog, cancel, the end, the commands on the
// result, the save flows, the clipboard and dropped folders.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QUrl>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "app/Settings.h"
#include "document/CsvExport.h"
#include "document/TamriskDoc.h"
#include "document/TextReport.h"
#include "frame/ui/FolderListBox.h"
#include "frame/ui/MainFrame.h"
#include "platform/FakeFileSystem.h"
#include "resources/Resources.h"
#include "resources/ui/DriveImages.h"
#include "resources/ui/UiText.h"
#include "scan/Cp932Codec.h"
#include "scan/ui/ProgressDialog.h"
#include "support/Capabilities.h"
#include "support/TempTree.h"
#include "support/WalkGate.h"
#include "views/ui/LargestFilesDialog.h"
#include "views/ui/TamriskList.h"
#include "views/ui/TamriskView.h"

namespace tamrisk {
namespace {

using testing::TempTree;
using testing::WalkGate;

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// A scan posted for later (a drop, the start-up) has begun or even ended.
void WaitForScanStart(CMainFrame& frame, const CTamriskDoc& doc) {
    // The loop gives up after five seconds without failing, so the caller has to check the
    // document itself. It fits a document that is still empty: with an earlier result in
    // doc.m_folders it returns at once, before the posted scan has begun.
    QElapsedTimer timer;
    timer.start();
    while (!frame.Scanning() && doc.m_folders.empty() && timer.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// Runs the event loop until the window no longer counts a scan as running. If no scan has begun
// yet it returns at once, so a scan that is only posted needs WaitForScanStart first.
void WaitForScanEnd(CMainFrame& frame) {
    QElapsedTimer timer;
    timer.start();
    while (frame.Scanning() && timer.elapsed() < 20000) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // A fatal assertion leaves only this helper, not the test that called it. After a timeout the
    // test goes on and its own checks run against an unfinished scan.
    ASSERT_FALSE(frame.Scanning()) << "the scan did not end";
}

// These need a result to work on: they are expected to be disabled while the document has no
// records and enabled once a scan has left some, a cancelled one included.
const int kResultCommands[] = {kCmdFileSaveAs, kCmdSaveCsv,         kCmdFoldFolders,
                               kCmdExpandAll,  kCmdCopyToClipboard, kCmdSortByName,
                               kCmdSortBySize, kCmdLargestFiles};

// Each test drives a real main frame over a small tree on disk, or over a FakeFileSystem handed to
// MakeFrame. The services the frame would ask of the desktop are replaced by lambdas that record
// the call in this fixture. The tree has four folders, the root included, and three files: docs
// holds 5,100 bytes in all, media 20,000.
class ScanLaunchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The reader answers nullopt for each key, so no setting stored on the machine reaches a
        // test.
        LoadSettingsFrom([](const char*, const char*) { return std::optional<std::string>(); });
        // A start folder left set would make the next frame begin a scan by itself, as the last
        // test shows.
        g_strStartFolder.clear();
        t.Folder("drive/docs/old");
        t.Folder("drive/media");
        t.File("drive/docs/a.txt", 5000);
        t.File("drive/docs/old/b.txt", 100);
        t.File("drive/media/c.bin", 20000);
        drives = {{t.Path("drive"), kDriveFixed}};
    }

    // The lambdas capture the fixture and the frame keeps working on its doc, so the frame must go
    // first. As a local of the test body it does. A test that passes its own fs declares it before
    // the frame for the same reason.
    std::unique_ptr<CMainFrame> MakeFrame(FileSystem* fs = nullptr) {
        CMainFrame::Services services;
        services.listDrives = [this] { return drives; };
        // Notices are collected instead of shown, so nothing waits for a user; the tests count
        // them and read their text.
        services.notice = [this](const QString& text, const QString&, bool) {
            notices.push_back(text);
        };
        // The answer is read from chosenPath at the time of the call, so a test sets it just
        // before the command that asks for a file.
        services.chooseSaveFile = [this](const QString& title, const QString& filter,
                                         const QString& proposed) {
            dialogs.push_back({title, filter, proposed});
            return chosenPath;
        };
        services.fileSystem = fs;
        // Read once, here: a test that wants another number of threads sets it before it calls
        // MakeFrame.
        services.scanThreads = threads;
        auto frame = std::make_unique<CMainFrame>(&doc, services);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(frame->Create());
        frame->OnCommand(kCmdFileNew);  // as start-up does: the document is untitled
        return frame;
    }

    struct Dialog {
        QString title, filter, proposed;
    };
    TempTree t;
    std::vector<Drive> drives;
    std::vector<QString> notices;
    std::vector<Dialog> dialogs;
    QString chosenPath;
    int threads = 2;
    // Shared by the frames a test makes one after the other; the result of an earlier scan is
    // still in it when the next frame opens.
    CTamriskDoc doc;
};

TEST_F(ScanLaunchTest, TheCommandsOnTheResultAreGreyedUntilAScanHasRecords) {
    auto frame = MakeFrame();
    for (int id : kResultCommands) {
        EXPECT_FALSE(frame->Action(id)->isEnabled()) << id;
    }
    frame->OnCommand(kCmdStartScan);
    // No event has been processed since the command, so this and the next check see the window
    // just as the command left it.
    ASSERT_TRUE(frame->Scanning());
    EXPECT_FALSE(frame->StartButton()->isEnabled()) << "no second scan while one runs";
    frame->OnCommand(kCmdStartScan);  // refused, not queued
    WaitForScanEnd(*frame);
    for (int id : kResultCommands) {
        EXPECT_TRUE(frame->Action(id)->isEnabled()) << id;
    }
    EXPECT_TRUE(frame->StartButton()->isEnabled());
    // One record for each folder, the scanned root first: drive, docs, docs/old and media.
    // m_nFolders leaves the root out, hence 3 below.
    ASSERT_EQ(doc.m_folders.size(), 4u);
    EXPECT_EQ(doc.m_folders[0].strName, t.Path("drive"));
    EXPECT_EQ(doc.m_nFolders, 3);
    EXPECT_EQ(frame->StatusPane(3)->text(), QString::fromUtf8("全ﾌｧｲﾙ数 3"));
    EXPECT_EQ(frame->StatusPane(4)->text(), QString::fromUtf8("全ﾌｫﾙﾀﾞ数 3"));
    EXPECT_EQ(frame->ProgressDialog(), nullptr) << "the dialog is gone with the scan";
    // Ordered by size at once: media (20,000 bytes) before docs.
    const TreeCtrl& tree = doc.GetTreeCtrl();
    EXPECT_EQ(tree.GetItemText(tree.GetChildItem(tree.GetRootItem())), "media");
    EXPECT_FALSE(frame->TreeView()->ShowsLiveList());
}

TEST_F(ScanLaunchTest, TheBarShowsForAWholeDriveOnly) {
    auto frame = MakeFrame();
    frame->OnCommand(kCmdStartScan);  // the drive's own entry is selected
    ASSERT_NE(frame->ProgressDialog(), nullptr);
    // isVisibleTo asks whether the bar would show if its dialog did. The answer is right even
    // though the main frame itself is never shown in this test.
    EXPECT_TRUE(frame->ProgressDialog()->ProgressBar()->isVisibleTo(frame->ProgressDialog()));
    EXPECT_EQ(frame->ProgressDialog()->windowTitle(), "Tamrisk");
    WaitForScanEnd(*frame);

    // A folder inside the drive, not a drive's entry: the same dialog now has to hide its bar and
    // keep the folder text.
    frame->SelectFolder(t.Path("drive/docs"));
    frame->OnCommand(kCmdStartScan);
    ASSERT_NE(frame->ProgressDialog(), nullptr);
    EXPECT_FALSE(frame->ProgressDialog()->ProgressBar()->isVisibleTo(frame->ProgressDialog()));
    EXPECT_TRUE(frame->ProgressDialog()->FolderText()->isVisibleTo(frame->ProgressDialog()));
    WaitForScanEnd(*frame);
    EXPECT_EQ(doc.m_folders[0].strName, t.Path("drive/docs"));
}

TEST_F(ScanLaunchTest, AResultWithIncompleteFoldersSaysSoAndMarksThem) {
    FakeFileSystem fs(t.Path("drive"));
    auto locked = fs.AddFolder(fs.Root(), "locked");
    // The folder itself can be listed, only the file in it cannot be examined. That alone must
    // make "locked" incomplete, while "sealed" fails at the listing: together the 2 in the status
    // text.
    fs.AddFile(locked, "secret", 10, FakeFileSystem::kStatDenied);
    fs.AddFolder(fs.Root(), "fine");
    fs.AddFolder(fs.Root(), "sealed", FakeFileSystem::kUnlistable);
    auto frame = MakeFrame(&fs);
    // The idle text, kept from before the first scan to compare with at the end of the test.
    const QString ready = frame->StatusPane(0)->text();
    frame->OnCommand(kCmdStartScan);
    WaitForScanEnd(*frame);
    EXPECT_EQ(frame->StatusPane(0)->text(), QString::fromUtf8("完全には読めなかったﾌｫﾙﾀﾞ 2"));
    FolderTreeModel& model = frame->TreeView()->Model();
    // QPixmap has no comparison of its own, so both icons are turned into images and compared by
    // their pixels.
    const QImage mark = IncompleteFolderImage().toImage();
    std::map<std::string, bool> marked;
    const TreeCtrl& tree = doc.GetTreeCtrl();
    for (TreeItem c = tree.GetChildItem(tree.GetRootItem()); c != TreeItem::kNone;
         c = tree.GetNextSiblingItem(c)) {
        QPixmap shown = model.data(model.IndexOf(c), Qt::DecorationRole).value<QPixmap>();
        marked[std::string(tree.GetItemText(c))] = shown.toImage() == mark;
    }
    EXPECT_EQ(marked,
              (std::map<std::string, bool>{{"locked", true}, {"fine", false}, {"sealed", true}}));

    // A new scan starts from a clean slate.
    fs.AddFile(fs.Root(), "more", 1);
    // "fine" has nothing unreadable below it, so the count of 2 from the first scan must vanish
    // from the status pane.
    frame->SelectFolder(t.Path("drive") + "/fine");
    frame->OnCommand(kCmdStartScan);
    WaitForScanEnd(*frame);
    EXPECT_EQ(frame->StatusPane(0)->text(), ready);
}

TEST_F(ScanLaunchTest, NoThreadForTheScanLeavesThePreviousResult) {
    auto frame = MakeFrame();
    frame->OnCommand(kCmdStartScan);
    WaitForScanEnd(*frame);
    ASSERT_EQ(doc.m_folders.size(), 4u);
    {
        // Refusal lasts only for this block, so that just the start command meets it. The checks
        // after the block run with threads available again.
        testing::ThreadCreationRefused refused;
        if (!refused.Ok()) {
            GTEST_SKIP() << "cannot make the kernel refuse threads (needs root)";
        }
        frame->OnCommand(kCmdStartScan);
    }
    EXPECT_FALSE(frame->Scanning());
    EXPECT_EQ(frame->ProgressDialog(), nullptr);
    ASSERT_EQ(notices.size(), 1u);
    // Only the beginning is compared, as the rest of the notice may give a reason that depends on
    // the system.
    EXPECT_TRUE(notices[0].startsWith(QString::fromUtf8(kStrScanNotStarted)))
        << notices[0].toStdString();
    EXPECT_EQ(doc.m_folders.size(), 4u) << "the previous result stays";
    EXPECT_TRUE(frame->StartButton()->isEnabled());
    EXPECT_TRUE(frame->Action(kCmdFileSaveAs)->isEnabled());
}

TEST_F(ScanLaunchTest, AScanThatFailsSaysWhyAndLeavesNoHalfResult) {
    FakeFileSystem fs(t.Path("drive"));
    auto a = fs.AddFolder(fs.Root(), "a");
    auto failing = fs.AddFolder(a, "b");
    fs.AddFolder(fs.Root(), "c");
    // The exception is thrown at the first page of a/b, when the root and "a" have already been
    // read. There is therefore a partial result that must be thrown away, and open handles that
    // must be closed on the way out.
    fs.SetOnReadPage([&](FakeFileSystem::NodeId node, int n) {
        if (node == failing && n == 0) {
            throw std::length_error("too many folders for one scan");
        }
    });
    auto frame = MakeFrame(&fs);
    frame->OnCommand(kCmdStartScan);
    WaitForScanEnd(*frame);
    ASSERT_EQ(notices.size(), 1u);
    // The exception's own text follows the fixed sentence on a second line.
    EXPECT_EQ(notices[0], QString::fromUtf8(kStrScanFailed) +
                              QStringLiteral("\ntoo many folders for one scan"));
    EXPECT_TRUE(doc.m_folders.empty());
    EXPECT_EQ(doc.GetTreeCtrl().GetCount(), 0u);
    EXPECT_EQ(frame->ProgressDialog(), nullptr);
    EXPECT_TRUE(frame->StartButton()->isEnabled());
    EXPECT_EQ(fs.OpenHandles(), 0);
}

TEST_F(ScanLaunchTest, TheScanOptionsReachTheScanAndTheLargestFilesListShowsThem) {
    t.File("drive/media/deep/er/movie.mkv", 900000, true);
    t.File("drive/media/disk.iso", 5000000, true);
    t.File("drive/docs/old/notes.txt", 700, true);
    // The tree now has six files. Without the image the three largest are movie.mkv (900,000),
    // c.bin (20,000) and a.txt (5,000); the image would otherwise come first with 5,000,000.
    g_nLargestFiles = 3;
    g_strExcludePatterns = "*.iso\n";
    auto frame = MakeFrame();
    frame->OnCommand(kCmdStartScan);
    WaitForScanEnd(*frame);
    // Set back after the scan has ended: these are globals, and the second scan further down must
    // run without the exclusion and list all six files.
    g_nLargestFiles = 1000;
    g_strExcludePatterns.clear();
    EXPECT_EQ(frame->StatusPane(0)->text(), QString::fromUtf8("除外あり"));
    ASSERT_EQ(doc.largestFiles.size(), 3u);
    EXPECT_EQ(doc.largestFiles[0].name, "movie.mkv") << "the image was left out";

    ASSERT_TRUE(frame->Action(kCmdLargestFiles)->isEnabled());
    frame->OnCommand(kCmdLargestFiles);
    CLargestFilesDialog* list = frame->LargestFiles();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    QTableView* table = list->Table();
    QAbstractItemModel* model = table->model();
    ASSERT_EQ(model->rowCount(), 3);
    auto cell = [&](int row, int column) { return model->index(row, column).data().toString(); };
    EXPECT_EQ(cell(0, 0), "900,000");
    EXPECT_EQ(cell(0, 1), "movie.mkv");
    EXPECT_EQ(cell(0, 2), Q(t.Path("drive/media/deep/er")));
    EXPECT_EQ(cell(1, 1), "c.bin");  // 20,000 bytes
    // A click on a header orders by that column.
    QTest::mouseClick(table->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(table->horizontalHeader()->sectionViewportPosition(1) + 5, 5));
    // The click may leave the column in descending order; the rows below are checked in ascending
    // order of name: a.txt, c.bin, movie.mkv.
    if (table->horizontalHeader()->sortIndicatorOrder() != Qt::AscendingOrder) {
        table->sortByColumn(1, Qt::AscendingOrder);
    }
    EXPECT_EQ(table->horizontalHeader()->sortIndicatorSection(), 1);
    EXPECT_EQ(cell(0, 1), "a.txt");
    EXPECT_EQ(cell(2, 1), "movie.mkv");
    // A double click on a file shows its folder in the tree, its ancestors opened.
    const QModelIndex movie = model->index(2, 1);
    table->setCurrentIndex(movie);
    // Which click activates an item depends on the platform's style in Qt, so the signal is
    // emitted directly.
    emit table->activated(movie);
    const TreeCtrl& tree = doc.GetTreeCtrl();
    TreeItem current = frame->TreeView()->Model().ItemOf(frame->TreeView()->currentIndex());
    ASSERT_NE(current, TreeItem::kNone);
    EXPECT_EQ(tree.GetItemText(current), "er");
    // The document's tree and the view each hold the expanded state, and the two have to agree.
    EXPECT_TRUE(tree.IsExpanded(tree.GetParentItem(current)));
    EXPECT_TRUE(frame->TreeView()->isExpanded(
        frame->TreeView()->Model().IndexOf(tree.GetParentItem(current))));

    // A new scan empties the list until it has its own.
    frame->OnCommand(kCmdStartScan);
    // Checked before any event is processed: the command itself empties the list. The dialog and
    // its model stay the same objects, so the pointers taken above remain in use.
    EXPECT_EQ(model->rowCount(), 0);
    WaitForScanEnd(*frame);
    EXPECT_EQ(model->rowCount(), 6) << "every file of the tree, the image too";
    EXPECT_EQ(frame->StatusPane(0)->text(), QString::fromUtf8("ﾚﾃﾞｨ"));
}

TEST_F(ScanLaunchTest, CancelYieldsThePartialResultAndTheSameEnd) {
    FakeFileSystem fs(t.Path("drive"));
    auto a = fs.AddFolder(fs.Root(), "a");
    fs.AddFile(a, "x", 10);
    auto b = fs.AddFolder(fs.Root(), "b");
    fs.AddFile(b, "y", 10);
    fs.AddFile(fs.Root(), "own", 7);
    WalkGate gate;
    // Holds the walking thread at the moment it opens "a", so the cancel always falls at the same
    // point of the scan.
    fs.SetOnOpen([&](FakeFileSystem::NodeId node) {
        if (node == a) {
            gate.Arrive();
        }
    });
    // With a single thread the root is read to its end before "a" is opened: "own" is counted and
    // both folders are found, and nothing reads "b" meanwhile.
    threads = 1;
    auto frame = MakeFrame(&fs);
    frame->OnCommand(kCmdStartScan);
    gate.WaitForArrival();
    ASSERT_NE(frame->ProgressDialog(), nullptr);
    auto* stop = frame->ProgressDialog()->findChild<QPushButton*>();
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->text(), QString::fromUtf8("中断"));
    QTest::mouseClick(stop, Qt::LeftButton);
    QTest::keyClick(frame->ProgressDialog(), Qt::Key_Escape);  // again: changes nothing
    EXPECT_TRUE(frame->ProgressDialog()->isVisible()) << "it stays until the walk has stopped";
    // The walk stands in the gate until this call; waiting for the end before it would only run
    // into the time limit.
    gate.Open();
    WaitForScanEnd(*frame);
    ASSERT_EQ(doc.m_folders.size(), 2u) << "the root and the folder it was reading";
    // Just "own" with its 7 bytes. Had "a" been listed after the cancel, its file would have made
    // it 17.
    EXPECT_EQ(doc.m_folders[0].dSize, 7) << "a was not listed past the cancel";
    EXPECT_EQ(doc.m_nFolders, 2) << "b was found, counted, never read";
    EXPECT_EQ(frame->ProgressDialog(), nullptr);
    EXPECT_TRUE(frame->Action(kCmdFileSaveAs)->isEnabled());
}

TEST_F(ScanLaunchTest, NoShowFolderKeepsTheFolderTextEmpty) {
    g_bNoShowFolder = 1;
    FakeFileSystem fs(t.Path("drive"));
    auto a = fs.AddFolder(fs.Root(), "a");
    WalkGate gate;
    fs.SetOnOpen([&](FakeFileSystem::NodeId node) {
        if (node == a) {
            gate.Arrive();
        }
    });
    auto frame = MakeFrame(&fs);
    frame->OnCommand(kCmdStartScan);
    // The walk now stands in "a", so there is a folder that could be named while the dialog is
    // polled.
    gate.WaitForArrival();
    // Called by hand, so the check does not depend on when the dialog would refresh itself.
    frame->ProgressDialog()->Poll();
    EXPECT_EQ(frame->ProgressDialog()->FolderText()->text(), "");
    gate.Open();
    WaitForScanEnd(*frame);
    // A global again: left set, it would reach the tests that follow.
    g_bNoShowFolder = 0;
}

TEST_F(ScanLaunchTest, SavesCsvAndClipboardCarryTheCoresBytes) {
    auto frame = MakeFrame();
    frame->OnCommand(kCmdStartScan);
    WaitForScanEnd(*frame);
    // The report depends on which folders are open. Starting fully expanded makes the fold further
    // down change what the second save has to write.
    frame->OnCommand(kCmdExpandAll);

    chosenPath = QString::fromStdString(t.Path("report"));
    frame->OnCommand(kCmdFileSaveAs);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, QString::fromUtf8("名前を付けて保存"));
    // The name for an untitled document, which MakeFrame made with kCmdFileNew. After the first
    // save the proposal is the full path of the saved file.
    EXPECT_EQ(dialogs[0].proposed, QString::fromUtf8("無題"));
    EXPECT_EQ(testing::ReadWholeFile(t.Path("report")), BuildReport(doc));
    EXPECT_EQ(frame->windowTitle(), "Tamrisk - report");

    frame->OnCommand(kCmdFoldFolders);  // the next save follows the tree
    frame->OnCommand(kCmdFileSave);     // Ctrl+S: the same file, no dialog
    EXPECT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(testing::ReadWholeFile(t.Path("report")), BuildReport(doc));
    frame->OnCommand(kCmdFileSaveAs);
    EXPECT_EQ(dialogs.back().proposed, QString::fromStdString(t.Path("report")));

    chosenPath = QString::fromStdString(t.Path("result"));  // no extension is added
    frame->OnCommand(kCmdSaveCsv);
    EXPECT_EQ(dialogs.back().title, QString::fromUtf8("CSVファイル名の指定"));
    EXPECT_EQ(testing::ReadWholeFile(t.Path("result")), BuildCsv(doc));

    // The folder "missing" does not exist, so the file cannot be created. The one notice must name
    // the path.
    chosenPath = QString::fromStdString(t.Path("missing/result.csv"));
    frame->OnCommand(kCmdSaveCsv);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].contains(chosenPath)) << notices[0].toStdString();

    frame->OnCommand(kCmdCopyToClipboard);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), BuildClipboardText(doc));
    // The saved report is in CP932 and the clipboard carries the same text as Unicode; converted
    // to UTF-8 the two must be equal.
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), Cp932ToUtf8(BuildReport(doc)));
}

// The report, the CSV and the clipboard's text are read by other programs: they are the same
// bytes whichever language the window speaks.
TEST_F(ScanLaunchTest, ReportCsvAndClipboardDoNotChangeWithTheLanguage) {
    struct Output {
        std::string report, csv, clipboard;
        QString saveTitle;
    };
    std::vector<Output> outputs;
    for (int language : {kLanguageJapanese, kLanguageEnglish}) {
        // Set before the frame is made, so that the whole window is built in this language.
        ASSERT_TRUE(SetUiLanguage(language));
        const std::string tag = language == kLanguageEnglish ? "en" : "ja";
        auto frame = MakeFrame();
        frame->OnCommand(kCmdStartScan);
        WaitForScanEnd(*frame);
        frame->OnCommand(kCmdExpandAll);
        chosenPath = QString::fromStdString(t.Path("report." + tag));
        frame->OnCommand(kCmdFileSaveAs);
        chosenPath = QString::fromStdString(t.Path("result." + tag));
        frame->OnCommand(kCmdSaveCsv);
        frame->OnCommand(kCmdCopyToClipboard);
        // The CSV dialog was the last one opened, so back() gives its title.
        outputs.push_back({testing::ReadWholeFile(t.Path("report." + tag)),
                           testing::ReadWholeFile(t.Path("result." + tag)),
                           QApplication::clipboard()->text().toStdString(), dialogs.back().title});
    }
    SetUiLanguage(kLanguageJapanese);
    ASSERT_EQ(outputs.size(), 2u);
    // Without this the comparisons below would also hold if the language had never changed.
    EXPECT_EQ(outputs[1].saveTitle, QStringLiteral("Save as CSV")) << "the window was English";
    EXPECT_FALSE(outputs[0].report.empty());
    EXPECT_EQ(outputs[1].report, outputs[0].report);
    EXPECT_EQ(outputs[1].csv, outputs[0].csv);
    EXPECT_TRUE(outputs[0].csv.starts_with("Root,"));
    EXPECT_EQ(outputs[1].clipboard, outputs[0].clipboard);
}

// Both events are sent directly, so the window's handlers have run when this returns. The mime
// data lives on this stack frame: whatever the window puts off until later must not refer to it.
void Drop(QWidget* target, const QUrl& url) {
    QMimeData data;
    data.setUrls({url});
    QPoint at(10, 10);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

TEST_F(ScanLaunchTest, ADroppedFolderIsScannedADroppedFileIsNot) {
    auto frame = MakeFrame();
    frame->show();
    // On the tree and on the graph beside it alike.
    for (QWidget* target : {frame->TreeView()->viewport(), frame->GraphView()->viewport()}) {
        // The folders alternate over both targets (media, docs, media, docs), so each drop asks
        // for another root than the document holds and the wait below cannot be satisfied by the
        // previous result.
        for (const char* folder : {"drive/media", "drive/docs"}) {
            Drop(target, QUrl::fromLocalFile(QString::fromStdString(t.Path(folder))));
            QElapsedTimer timer;
            timer.start();
            // The scan is posted, not begun inside the drop, so Scanning() alone may be false too
            // early. The loop also waits for the root's name to become the dropped folder.
            while ((frame->Scanning() || doc.m_folders.empty() ||
                    doc.m_folders[0].strName != t.Path(folder)) &&
                   timer.elapsed() < 5000) {
                QApplication::processEvents(QEventLoop::AllEvents, 10);
            }
            ASSERT_FALSE(doc.m_folders.empty());
            EXPECT_EQ(doc.m_folders[0].strName, t.Path(folder));
            EXPECT_EQ(frame->FolderList()->SelectedText(), t.Path(folder));
        }
    }

    Drop(frame->TreeView()->viewport(),
         QUrl::fromLocalFile(QString::fromStdString(t.Path("drive/media/c.bin"))));
    // The drag's source (a file manager) waits for the drop to return: the notice comes after.
    EXPECT_TRUE(notices.empty()) << "no notice inside the drop";
    QApplication::processEvents();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], QString::fromUtf8("フォルダ（ディレクトリ）をドロップしてください"));
    EXPECT_EQ(doc.m_folders[0].strName, t.Path("drive/docs")) << "the result is untouched";

    Drop(frame->TreeView()->viewport(), QUrl("https://example.com/folder/"));
    QApplication::processEvents();
    EXPECT_FALSE(frame->Scanning()) << "a remote location is refused";
}

TEST_F(ScanLaunchTest, ClosingDuringAScanEndsItCleanly) {
    FakeFileSystem fs(t.Path("drive"));
    auto a = fs.AddFolder(fs.Root(), "a");
    // 52 folders at 20 ms for each open, shared by two threads, take about half a second, so the
    // close falls in the middle of the walk.
    for (int i = 0; i < 50; ++i) {
        fs.AddFolder(a, "sub" + std::to_string(i));
    }
    // Counted on the walking threads and read on the window's thread, hence atomic.
    std::atomic<int> opened{0};
    fs.SetOnOpen([&](FakeFileSystem::NodeId) {
        opened.fetch_add(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    auto frame = MakeFrame(&fs);
    frame->show();
    frame->OnCommand(kCmdStartScan);
    while (opened.load() < 2) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    frame->close();
    // No event is processed between the close and this check, so the close itself has to wait for
    // the walk to stop.
    EXPECT_FALSE(frame->Scanning()) << "the walk was stopped and joined";
    EXPECT_EQ(frame->ProgressDialog(), nullptr);
    frame.reset();
    QApplication::processEvents();  // a late end of scan finds nobody
    EXPECT_EQ(fs.OpenHandles(), 0);
}

TEST_F(ScanLaunchTest, TheClusterToggleDuringAScanOrdersTheResultAtItsEnd) {
    // "many" holds the most clusters, "big" the most bytes: the two orders differ.
    FakeFileSystem fs(t.Path("drive"));
    DiskGeometry g;
    // A cluster is 8 × 512 = 4,096 bytes. "many" has 20 files of one byte, 20 bytes in 20
    // clusters; "big" has 50,000 bytes in 13 clusters. By clusters "many" leads, by bytes "big"
    // does.
    g.sectorsPerCluster = 8;
    g.bytesPerSector = 512;
    g.totalClusters = 1000000;
    g.freeClusters = 10;
    fs.SetGeometry(g);
    auto many = fs.AddFolder(fs.Root(), "many");
    for (int i = 0; i < 20; ++i) {
        std::string name = "f";
        name += std::to_string(i);
        fs.AddFile(many, name, 1);
    }
    auto big = fs.AddFolder(fs.Root(), "big");
    fs.AddFile(big, "b", 50000);
    // Slows each open so that the scan is still running when the toggle comes; cleared afterwards
    // to let the rest run at full speed.
    std::atomic<bool> slow{true};
    fs.SetOnOpen([&](FakeFileSystem::NodeId) {
        if (slow.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    auto frame = MakeFrame(&fs);
    frame->show();
    // The scan starts with the display by clusters, so the order at its end shows whether the
    // toggle made meanwhile was respected.
    doc.m_nDispByCluster = 1;
    frame->OnCommand(kCmdStartScan);
    ASSERT_TRUE(frame->Scanning());
    QAction* toggle = frame->Action(kCmdToggleCluster);
    ASSERT_TRUE(toggle->isEnabled()) << "always available";
    toggle->trigger();
    EXPECT_EQ(doc.m_nDispByCluster, 0) << "taken at once";
    slow = false;
    WaitForScanEnd(*frame);
    const TreeCtrl& tree = doc.GetTreeCtrl();
    const TreeItem first = tree.GetChildItem(tree.GetRootItem());
    ASSERT_NE(first, TreeItem::kNone);
    EXPECT_EQ(tree.GetItemText(first), "big") << "ordered by exact sizes";
    // With no scan running the toggle orders the existing tree again at once; no event needs to be
    // processed before the check.
    toggle->trigger();
    EXPECT_EQ(tree.GetItemText(tree.GetChildItem(tree.GetRootItem())), "many")
        << "and by clusters after the toggle";
}

TEST_F(ScanLaunchTest, AStartFolderIsScannedAtStartUp) {
    // Must be set before MakeFrame, whose commands stand for the start-up.
    g_strStartFolder = t.Path("drive/docs");
    auto frame = MakeFrame();
    // The scan is only posted at this point. WaitForScanEnd alone could find nothing running and
    // return before it had begun.
    WaitForScanStart(*frame, doc);
    WaitForScanEnd(*frame);
    ASSERT_FALSE(doc.m_folders.empty());
    EXPECT_EQ(doc.m_folders[0].strName, t.Path("drive/docs"));
    g_strStartFolder.clear();
}

}  // namespace
}  // namespace tamrisk
