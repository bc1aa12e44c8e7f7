// Result files through the window: a result saved and opened again, a file that cannot be read,
// the open dialog's cluster field, the comparison with an earlier result in the graph and the
// order by growth, and the commands on the disk for a saved result whose folders are gone.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/Settings.h"
#include "app/ui/TamriskApp.h"
#include "document/CsvExport.h"
#include "document/EarlierResult.h"
#include "document/TamriskDoc.h"
#include "document/TextReport.h"
#include "document/TreeOrdering.h"
#include "frame/ui/MainFrame.h"
#include "frame/ui/ResultOpenDialog.h"
#include "resources/Resources.h"
#include "support/TempTree.h"
#include "views/ui/TamriskList.h"
#include "views/ui/TamriskView.h"

namespace tamrisk {
namespace {

using testing::TempTree;

// The length is passed along, so the view needs no terminating zero. Bytes that are not UTF-8, as
// in "odd\xff", come out as replacement characters.
QString U(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}

// Runs the event loop on the test's own thread, so that queued signals and timers of the window
// get their turn. It returns without a word when the time is up, so callers check the condition
// again afterwards. A condition that holds at the start returns before an event is handled.
void WaitUntil(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// Looks at direct children only and compares the stored bytes, so a name that is not UTF-8 can be
// found too. Gives kNone when no child has the name.
TreeItem ChildNamed(const TreeCtrl& tree, TreeItem parent, std::string_view name) {
    for (TreeItem c = tree.GetChildItem(parent); c != TreeItem::kNone;
         c = tree.GetNextSiblingItem(c)) {
        if (tree.GetItemText(c) == name) {
            return c;
        }
    }
    return TreeItem::kNone;
}

// The names come in sibling order, which is the tree's present sort order; the test of the order
// by growth relies on that.
std::vector<std::string> ChildNames(const TreeCtrl& tree, TreeItem parent) {
    std::vector<std::string> names;
    for (TreeItem c = tree.GetChildItem(parent); c != TreeItem::kNone;
         c = tree.GetNextSiblingItem(c)) {
        names.emplace_back(tree.GetItemText(c));
    }
    return names;
}

// The fixture stands in for the user and the desktop: the window's dialogs, questions and trash
// are functions that answer from the members below and record what they were given. A test sets
// the answers, sends a command and then looks at the records.
class ResultFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The reader finds no value for any key, so each test starts from the default settings and
        // not from those of the user who runs it. The two globals are cleared for the same reason:
        // an earlier test in the process may have set them.
        LoadSettingsFrom([](const char*, const char*) { return std::optional<std::string>(); });
        g_strStartFolder.clear();
        g_strOpenFile.clear();
        // With clusters of 4,096 bytes, docs takes 8,192 for a.txt and 4,096 for old/b.txt, and
        // media takes 20,480 for c.bin and 4,096 for sub/d.bin. The comparison test counts on
        // these sizes.
        t.File("drive/docs/a.txt", 5000);
        t.File("drive/docs/old/b.txt", 100);
        t.File("drive/media/c.bin", 20000);
        t.File("drive/media/sub/d.bin", 300);
        // A name that is not UTF-8, kept as its bytes.
        t.File("drive/odd\xff/e.bin", 10);
        drives = {{t.Path("drive"), kDriveFixed}};
    }

    // The functions hold `this` and read the members when they are called, so a test may change
    // chosenPath, answer or chooseResult after the window is made. The fixture and the document
    // given must outlive the window.
    std::unique_ptr<CMainFrame> MakeFrame(CTamriskDoc& document) {
        CMainFrame::Services services;
        services.listDrives = [this] { return drives; };
        services.notice = [this](const QString& text, const QString&, bool) {
            notices.push_back(text);
        };
        services.chooseSaveFile = [this](const QString&, const QString& filter,
                                         const QString& proposed) {
            saveFilters.push_back(filter);
            proposedNames.push_back(proposed);
            return chosenPath;
        };
        // With no chooser set, the dialog counts as closed without a file.
        services.runResultDialog = [this](CResultOpenDialog& dialog) {
            return chooseResult ? chooseResult(dialog) : false;
        };
        services.pathActions.confirm = [this](const QString& text, const QString&) {
            questions.push_back(text);
            return answer;
        };
        // Records the path and moves nothing, so a test can tell from `trashed` whether the
        // command got this far.
        services.pathActions.moveToTrash = [this](const std::string& path) {
            trashed.push_back(path);
            return TrashResult{};
        };
        services.scanThreads = 2;
        // Copied here, unlike the members read through `this`: a test that wants other drive
        // figures sets geometry before it makes the window.
        services.geometry = geometry;
        auto frame = std::make_unique<CMainFrame>(&document, services);
        // EXPECT and not ASSERT, since a gtest ASSERT returns without a value and this function
        // has to return the window.
        EXPECT_TRUE(frame->Create());
        frame->OnCommand(kCmdFileNew);
        return frame;
    }

    // Sends the command and waits for the end of the scan. The ASSERT leaves this helper only; the
    // calling test goes on after a failure.
    void Scan(CMainFrame& frame) {
        frame.OnCommand(kCmdStartScan);
        WaitUntil([&] { return !frame.Scanning(); });
        ASSERT_FALSE(frame.Scanning());
    }

    // The dialog chooses `path` (with `cluster` in its field, when given) and is accepted.
    void Choose(const std::string& path, std::optional<int> cluster = std::nullopt) {
        // Path and cluster are captured by value, because the function stays in chooseResult after
        // Choose has returned and its arguments are gone.
        chooseResult = [path, cluster](CResultOpenDialog& dialog) {
            // Without a cluster the field keeps the value the dialog put there.
            if (cluster) {
                dialog.ClusterField()->setValue(*cluster);
            }
            dialog.selectFile(QString::fromStdString(path));
            return true;
        };
    }

    // Serves the plain open and, through `command`, the comparison, since both ask the same dialog
    // and read in the background. A failed read also ends the wait, so the caller looks at the
    // notices or the result to learn how it went.
    void Open(CMainFrame& frame, const std::string& path, int command = kCmdOpenResult) {
        Choose(path);
        frame.OnCommand(command);
        WaitUntil([&] { return !frame.ReadingResult(); });
        ASSERT_FALSE(frame.ReadingResult());
    }

    // What the graph draws on each row the tree lists, as text.
    std::vector<QString> GraphTexts(CMainFrame& frame, CTamriskDoc& document) {
        std::vector<QString> rows;
        int row = 0;
        document.ForEachListed([&](TreeItem, const FolderInfo* rec) {
            // The listing hands out pointers into m_folders, so the distance from the first
            // element is the folder's index. It is taken inside the callback, so an empty document
            // never touches element 0.
            const int index = static_cast<int>(rec - &document.m_folders[0]);
            const CTamriskList::RowDrawing d = frame.GraphView()->ComputeRow(index, row++, 20);
            rows.push_back(d.sizeText + "|" + d.percentText + "|" + d.changeText + "|" + d.newMark);
        });
        return rows;
    }

    // Declared first and therefore destroyed last, after the document and the functions that work
    // with paths in it.
    TempTree t;
    std::vector<Drive> drives;
    // What the window said, asked and proposed, oldest first. Windows made in one test share these
    // lists, so a test clears them before it counts anew.
    std::vector<QString> notices, questions, saveFilters, proposedNames;
    std::vector<std::string> trashed;
    // Where the next save goes, whatever kind of file it is; to be set before each save command.
    QString chosenPath;
    std::function<bool(CResultOpenDialog&)> chooseResult;
    std::function<bool(const std::string&, DiskGeometry*)> geometry;  // empty: the drive's own
    bool answer = false;
    CTamriskDoc doc;
};

// Takes the report, the CSV, the graph's rows and the panes from a live scan, saves it, and
// expects the same from a second window and document that read the file. Saving that copy and
// reading it into a third document shows that nothing is lost on a second pass either.
TEST_F(ResultFilesTest, ASavedResultOpensWithTheSameRowsTextsAndFigures) {
    auto frame = MakeFrame(doc);
    Scan(*frame);
    // GraphTexts walks just the rows the tree lists, so both windows are expanded before they are
    // compared.
    frame->OnCommand(kCmdExpandAll);
    const std::string report = BuildReport(doc);
    const std::string csv = BuildCsv(doc);
    const std::vector<QString> graph = GraphTexts(*frame, doc);
    std::vector<QString> panes;
    // Pane 0 is left out, because for a saved result it begins with a mark that the live one
    // lacks. Pane i is kept at panes[i - 1].
    for (int i = 1; i <= 5; ++i) {
        panes.push_back(frame->StatusPane(i)->text());
    }
    chosenPath = U(t.Path("saved.tamrisk"));
    frame->OnCommand(kCmdSaveResult);
    ASSERT_TRUE(std::filesystem::exists(t.Path("saved.tamrisk"))) << notices.back().toStdString();
    EXPECT_TRUE(proposedNames.back().endsWith(".tamrisk")) << proposedNames.back().toStdString();

    // Another window, on a drive whose figures are others now: the file's are shown.
    geometry = [](const std::string&, DiskGeometry* g) {
        *g = {2, 512, 300, 1000};
        return true;
    };
    CTamriskDoc other;
    auto second = MakeFrame(other);
    // The two panes must differ before the file is opened. Otherwise their equality further down
    // would not show that the figures came from the file.
    EXPECT_NE(second->StatusPane(1)->text(), panes[0]);
    EXPECT_NE(second->StatusPane(5)->text(), panes[4]);
    t.File("drive/media/later.bin", 7777);  // the disk changed since: the file does not
    Open(*second, t.Path("saved.tamrisk"));
    // Covers the save by the first window too, as both write to the same list. gtest evaluates the
    // message after << only on failure, so front() is not called on an empty list.
    ASSERT_TRUE(notices.empty()) << notices.front().toStdString();
    EXPECT_TRUE(second->ShowsSavedResult());
    second->OnCommand(kCmdExpandAll);
    EXPECT_EQ(BuildReport(other), report);
    EXPECT_EQ(BuildCsv(other), csv);
    EXPECT_EQ(GraphTexts(*second, other), graph);
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(second->StatusPane(i)->text(), panes[static_cast<std::size_t>(i - 1)]) << i;
    }
    // The title and the first pane say it is a saved result, with the scan's time.
    const QString mark = U(kStrSavedResult).arg(QString::fromStdString(ScanTimeText(doc.scanTime)));
    // The mark is built from the first document's scan time, so finding it in the second window
    // shows that the time travelled through the file. The time has to be set for that to mean
    // anything.
    ASSERT_NE(doc.scanTime, 0);
    EXPECT_TRUE(second->windowTitle().contains(mark)) << second->windowTitle().toStdString();
    EXPECT_TRUE(second->windowTitle().contains(U(t.Path("drive"))));
    second->SelectFolder(t.Path("drive/docs"));  // the chooser moves; the title still tells
    EXPECT_TRUE(second->windowTitle().contains(mark)) << second->windowTitle().toStdString();
    EXPECT_TRUE(second->StatusPane(0)->text().startsWith(mark));
    EXPECT_EQ(second->ReadProgress(), nullptr) << "the dialog goes with the read";

    // A result from a file saves again as it is, and a scan makes it the disk's again.
    chosenPath = U(t.Path("again.tamrisk"));
    second->OnCommand(kCmdSaveResult);
    CTamriskDoc third;
    auto reader = MakeFrame(third);
    Open(*reader, t.Path("again.tamrisk"));
    reader->OnCommand(kCmdExpandAll);
    EXPECT_EQ(BuildReport(third), report);
    Scan(*second);
    EXPECT_FALSE(second->ShowsSavedResult());
    EXPECT_FALSE(second->windowTitle().contains(mark));
    EXPECT_FALSE(second->StatusPane(0)->text().contains(mark));
}

// Opens one bad file after another over a live scan. Each must give exactly one message with the
// path and the place, and leave report, title and commands as they were, so a failed read may not
// leave half a result behind.
TEST_F(ResultFilesTest, AFileThatCannotBeReadIsNamedWithItsByteAndTheResultStays) {
    auto frame = MakeFrame(doc);
    Scan(*frame);
    chosenPath = U(t.Path("whole.tamrisk"));
    frame->OnCommand(kCmdSaveResult);
    const std::string whole = testing::ReadWholeFile(t.Path("whole.tamrisk"));
    // The cases below cut and patch this content. The patch needs at least 10 bytes, since substr
    // throws when its start lies past the end.
    ASSERT_GT(whole.size(), 40u);
    const std::string report = BuildReport(doc);
    const QString title = frame->windowTitle();
    struct Case {
        const char* name;
        // The whole content of the file. In version.tamrisk the bytes 8 and 9 are replaced by 09
        // 00; that piece is built with an explicit length of 2, because a zero byte would
        // otherwise end the literal after one character. The message must then name byte 8.
        std::string bytes;
        const char* says;  // a part of the message
    } cases[] = {
        {"cut.tamrisk", whole.substr(0, whole.size() / 2), "byte"},
        {"version.tamrisk", whole.substr(0, 8) + std::string("\x09\x00", 2) + whole.substr(10),
         "byte 8"},
        {"negative.json", R"([1,2,{},[{"name":"/r"},{"name":"a","asize":-5}]])", "byte"},
        {"twice.json", R"([1,2,{},[{"name":"/r"},{"name":"a"},{"name":"a"}]])", "byte"},
        {"empty.json", "", "byte 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before it is opened for reading.
        std::ofstream(t.Path(c.name), std::ios::binary) << c.bytes;
        // Cleared for each case, so that the count of one below is about this file alone.
        notices.clear();
        Open(*frame, t.Path(c.name));
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_TRUE(notices[0].contains(U(t.Path(c.name)))) << notices[0].toStdString();
        EXPECT_TRUE(notices[0].contains(c.says)) << notices[0].toStdString();
        EXPECT_EQ(BuildReport(doc), report);
        EXPECT_FALSE(frame->ShowsSavedResult());
        EXPECT_EQ(frame->windowTitle(), title);
        EXPECT_TRUE(frame->Action(kCmdSaveResult)->isEnabled()) << "the commands come back";
        EXPECT_TRUE(frame->StartButton()->isEnabled());
    }
    // A file that is not there: the same.
    notices.clear();
    Open(*frame, t.Path("none.tamrisk"));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].contains(U(t.Path("none.tamrisk"))));
    EXPECT_EQ(BuildReport(doc), report);
}

// The same file is opened three times with a different cluster field: untouched, 100 bytes round
// up to 4,096; with 8192 they take 8,192; with 0 they stay 100. The last two show that the file's
// own "dsize" of 4096 does not decide the figure.
TEST_F(ResultFilesTest, TheOpenDialogsClusterFieldRoundsAnExportThatNamesNone) {
    // ncdu's export of a folder with one 100-byte file, without Tamrisk's metadata.
    std::ofstream(t.Path("ncdu.json"))
        << R"([1,2,{"progname":"ncdu","progver":"1.18"},[{"name":"/srv"},)"
        << R"({"name":"f","asize":100,"dsize":4096}]])";
    auto frame = MakeFrame(doc);
    struct Case {
        // No value means that the field is left alone, which is not the same as entering 0. The
        // trace shows that case as -1.
        std::optional<int> field;
        double rounded;
    } cases[] = {{std::nullopt, 4096.0}, {8192, 8192.0}, {0, 100.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field.value_or(-1));
        bool sawDefault = false;
        // Captures by reference the case and the flag of this turn, so it is set anew in each turn
        // and replaced after the loop. The check comes before the field is changed, and it also
        // shows that the value entered in the turn before is not kept as the default.
        chooseResult = [&](CResultOpenDialog& dialog) {
            // The default is in the field and named beside it.
            sawDefault = dialog.ClusterField()->value() == 4096 &&
                         dialog.ClusterNote()->text().contains("4096");
            if (c.field) {
                dialog.ClusterField()->setValue(*c.field);
            }
            dialog.selectFile(U(t.Path("ncdu.json")));
            return true;
        };
        frame->OnCommand(kCmdOpenResult);
        WaitUntil([&] { return !frame->ReadingResult(); });
        EXPECT_TRUE(sawDefault);
        ASSERT_TRUE(notices.empty()) << notices.front().toStdString();
        // Only /srv is a folder; the file f counts towards its size without an entry of its own.
        ASSERT_EQ(doc.m_folders.size(), 1u);
        // Whole numbers of this size are exact in a double, so plain equality is enough here and
        // on the next line.
        EXPECT_EQ(doc.m_folders[0].dSize, 100.0);
        EXPECT_EQ(doc.m_folders[0].dAllocSize, c.rounded);
        // The first pane says which cluster size rounded it, when one did.
        EXPECT_EQ(frame->StatusPane(0)->text().contains(
                      U(kStrClusterAssumed).arg(static_cast<int>(c.rounded))),
                  c.rounded != 100.0)
            << frame->StatusPane(0)->text().toStdString();
    }
    // A dialog closed without a file changes nothing.
    chooseResult = [](CResultOpenDialog&) { return false; };
    frame->OnCommand(kCmdOpenResult);
    EXPECT_FALSE(frame->ReadingResult());
    EXPECT_EQ(doc.m_folders.size(), 1u);
}

// Saves a result, changes the disk, scans again and compares. In clusters of 4,096 bytes docs goes
// from 12,288 to 16,384, fresh is new with 4,096, media loses the 4,096 of sub, and odd stays as
// it is. From there the test follows the marks, the sort order and the exports to the end of the
// comparison.
TEST_F(ResultFilesTest, TheComparisonMarksNewFoldersTheGrowthAndOrdersByIt) {
    auto frame = MakeFrame(doc);
    Scan(*frame);
    chosenPath = U(t.Path("before.tamrisk"));
    frame->OnCommand(kCmdSaveResult);
    // Since then: docs grew a little, a folder came, one went.
    t.File("drive/docs/more.txt", 1000);
    t.File("drive/fresh/f.bin", 50);
    testing::RemoveTree(t.Path("drive/media/sub"));
    Scan(*frame);
    // Taken before the comparison starts, as the plain text that later exports have to match.
    const std::string report = BuildReport(doc);
    const std::string csv = BuildCsv(doc);
    EXPECT_FALSE(frame->Action(kCmdSortByGrowth)->isEnabled()) << "nothing to grow from yet";

    Open(*frame, t.Path("before.tamrisk"), kCmdCompareResult);
    ASSERT_NE(frame->Comparison(), nullptr);
    // What went is told, with its path and size then.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].contains(U(t.Path("drive/media/sub")))) << notices[0].toStdString();
    // The 300 bytes of d.bin filled one cluster, and the allocated size is the one told.
    EXPECT_TRUE(notices[0].contains("4,096 Bytes")) << notices[0].toStdString();
    EXPECT_TRUE(frame->StatusPane(0)->text().contains(
        U(kStrComparing).arg(QString::fromStdString(ScanTimeText(doc.scanTime))).arg(1).arg(1)))
        << frame->StatusPane(0)->text().toStdString();

    const TreeCtrl& tree = doc.GetTreeCtrl();
    const TreeItem root = tree.GetRootItem();
    // Computes the row at the moment of the call, so the same helper shows the state during the
    // comparison and after its end. The row number is 0 throughout, since the checks look at texts
    // and at rectangles within one row.
    auto row = [&](std::string_view name) {
        const int index = doc.FindFolder(0, ChildNamed(tree, root, name));
        return frame->GraphView()->ComputeRow(index, 0, 20);
    };
    const CTamriskList::RowDrawing docs = row("docs"), fresh = row("fresh"), media = row("media"),
                                   odd = row("odd\xff");
    EXPECT_EQ(docs.changeText, "+4,096");  // 1,000 bytes, one more cluster
    EXPECT_FALSE(docs.growth.isEmpty());
    EXPECT_EQ(docs.growth.right(), docs.bar.right()) << "the growth ends the bar";
    // docs had 12,288 of its 16,384 bytes before, so the growth must be a part of the bar and not
    // the whole.
    EXPECT_GT(docs.growth.left(), docs.bar.left());
    EXPECT_TRUE(docs.newMark.isEmpty());
    EXPECT_EQ(fresh.newMark, U(kStrNewMark));
    EXPECT_EQ(fresh.changeText, "+4,096");
    EXPECT_EQ(media.changeText, "-4,096");
    EXPECT_TRUE(media.growth.isEmpty()) << "shrinking is no growth";
    EXPECT_EQ(odd.changeText, "0");
    EXPECT_TRUE(odd.growth.isEmpty());

    // By growth, largest first; equal growth in listing order; shrinking last.
    frame->OnCommand(kCmdSortByGrowth);
    // The menu is not popped up here, so its signal is sent by hand before the check marks are
    // looked at.
    emit frame->Menu(2)->aboutToShow();
    EXPECT_TRUE(frame->Action(kCmdSortByGrowth)->isChecked());
    EXPECT_FALSE(frame->Action(kCmdSortBySize)->isChecked());
    const std::vector<std::string> byGrowth = ChildNames(tree, root);
    // Four folders: docs and fresh with +4,096 each, odd with 0, media with -4,096. The places of
    // odd and media are checked; the first two are equal in growth.
    ASSERT_EQ(byGrowth.size(), 4u);
    EXPECT_EQ(byGrowth.back(), "media");
    EXPECT_EQ(byGrowth[2], "odd\xff");

    // The report and the CSV carry the change only when asked.
    EXPECT_EQ(BuildReport(doc).size(), report.size());
    chosenPath = U(t.Path("plain.csv"));
    // Back to the order in which `csv` was taken, because the file is compared with it byte for
    // byte.
    frame->OnCommand(kCmdSortBySize);
    frame->OnCommand(kCmdSaveCsv);
    EXPECT_EQ(testing::ReadWholeFile(t.Path("plain.csv")), csv);
    frame->OnCommand(kCmdChangeColumn);
    chosenPath = U(t.Path("change.csv"));
    frame->OnCommand(kCmdSaveCsv);
    // The expected files are built from the comparison's own column, so this checks that the save
    // commands pass it on.
    const ChangeColumn column = frame->Comparison()->Column();
    EXPECT_EQ(testing::ReadWholeFile(t.Path("change.csv")),
              BuildCsv(doc, ReportEncoding::kCp932, &column));
    EXPECT_NE(testing::ReadWholeFile(t.Path("change.csv")), csv);
    chosenPath = U(t.Path("change.txt"));
    frame->OnCommand(kCmdFileSaveAs);
    EXPECT_EQ(testing::ReadWholeFile(t.Path("change.txt")),
              BuildReport(doc, ReportEncoding::kCp932, 1, &column));

    // The end of the comparison: no marks, the order it had, the report plain again.
    frame->OnCommand(kCmdSortByGrowth);
    frame->OnCommand(kCmdEndCompare);
    EXPECT_EQ(frame->Comparison(), nullptr);
    EXPECT_TRUE(row("fresh").newMark.isEmpty());
    EXPECT_TRUE(row("docs").changeText.isEmpty());
    EXPECT_EQ(frame->m_nSortType, kSortBySize);
    EXPECT_TRUE(ChildrenInOrder(tree, root, CompareFor(kSortBySize), &doc));
    EXPECT_FALSE(frame->Action(kCmdEndCompare)->isEnabled());
    chosenPath = U(t.Path("after.txt"));
    frame->OnCommand(kCmdFileSaveAs);
    // Equal to the report from before the comparison, though the change column was switched on in
    // between: the column goes when the comparison ends.
    EXPECT_EQ(testing::ReadWholeFile(t.Path("after.txt")), report);

    // Another result opened goes on being compared: the earlier one itself, nothing changed.
    Open(*frame, t.Path("before.tamrisk"), kCmdCompareResult);
    // A plain open while comparing replaces the result and keeps the earlier one. Both are now the
    // same file, so no folder is new or gone and docs shows a change of 0.
    Open(*frame, t.Path("before.tamrisk"));
    ASSERT_NE(frame->Comparison(), nullptr);
    EXPECT_EQ(frame->Comparison()->Comparison().NewCount(), 0u);
    EXPECT_EQ(frame->Comparison()->Comparison().VanishedCount(), 0u);
    EXPECT_EQ(row("docs").changeText, "0");
}

TEST_F(ResultFilesTest, DiskCommandsOnASavedResultRefuseWhereItsFolderIsGone) {
    auto frame = MakeFrame(doc);
    Scan(*frame);
    chosenPath = U(t.Path("saved.tamrisk"));
    frame->OnCommand(kCmdSaveResult);
    // Removed after the save, so the file still lists media while the disk no longer has it.
    testing::RemoveTree(t.Path("drive/media"));
    CTamriskDoc other;
    auto second = MakeFrame(other);
    Open(*second, t.Path("saved.tamrisk"));
    const TreeCtrl& tree = other.GetTreeCtrl();
    CTamriskView* view = second->TreeView();
    const std::string report = BuildReport(other);

    // Gone: refused, and nothing asked or moved.
    view->setCurrentIndex(view->Model().IndexOf(ChildNamed(tree, tree.GetRootItem(), "media")));
    for (int command : {kCmdRescanFolder, kCmdTrashFolder}) {
        SCOPED_TRACE(command);
        notices.clear();
        second->OnCommand(command);
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_TRUE(notices[0].contains(U(t.Path("drive/media")))) << notices[0].toStdString();
        EXPECT_FALSE(second->Rescanning());
        // No question may have been put: the missing folder has to be noticed before the user is
        // asked to confirm.
        EXPECT_TRUE(questions.empty());
        EXPECT_TRUE(trashed.empty());
        EXPECT_EQ(BuildReport(other), report);
    }
    // There: the user is asked first, and a no leaves it all as it was.
    view->setCurrentIndex(view->Model().IndexOf(ChildNamed(tree, tree.GetRootItem(), "docs")));
    notices.clear();
    answer = false;
    second->OnCommand(kCmdRescanFolder);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].contains(U(t.Path("drive/docs"))));
    EXPECT_FALSE(second->Rescanning());
    second->OnCommand(kCmdTrashFolder);
    // The list was not cleared after the rescan's question, so the second command brings the count
    // to two.
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_TRUE(trashed.empty());
    EXPECT_EQ(BuildReport(other), report);
    // A yes: the rescan runs.
    answer = true;
    second->OnCommand(kCmdRescanFolder);
    WaitUntil([&] { return !second->Rescanning(); });
    EXPECT_TRUE(notices.empty()) << notices.front().toStdString();

    // A live result asks nothing.
    questions.clear();
    // The answer stays no, so a question put by mistake would be recorded and would also stop the
    // rescan.
    answer = false;
    view = frame->TreeView();
    view->setCurrentIndex(view->Model().IndexOf(
        ChildNamed(doc.GetTreeCtrl(), doc.GetTreeCtrl().GetRootItem(), "docs")));
    frame->OnCommand(kCmdRescanFolder);
    WaitUntil([&] { return !frame->Rescanning(); });
    EXPECT_TRUE(questions.empty());
}

// A read from a pipe (`tamrisk --open=<(ssh HOST tamrisk-report --save=- /)`) whose writer is
// slow: meanwhile nothing changes the result, 中断 ends the wait, and so does closing the window.
TEST_F(ResultFilesTest, WhileAFileIsReadNothingChangesTheResultAndACancelEndsTheWait) {
    auto frame = MakeFrame(doc);
    Scan(*frame);
    chosenPath = U(t.Path("saved.tamrisk"));
    frame->OnCommand(kCmdSaveResult);
    // Kept in memory, to be written into the pipe further down.
    const std::string saved = testing::ReadWholeFile(t.Path("saved.tamrisk"));
    const std::string report = BuildReport(doc);
    CTamriskView* view = frame->TreeView();
    const TreeCtrl& tree = doc.GetTreeCtrl();
    // With docs as the current row, the rescan and trash commands have a folder to work on.
    // Without one, their doing nothing would prove little.
    view->setCurrentIndex(view->Model().IndexOf(ChildNamed(tree, tree.GetRootItem(), "docs")));
    const std::string pipe = t.Path("pipe");
    // Opening a named pipe for reading normally blocks until a writer opens it. With no writer
    // yet, the read stays pending for as long as the test needs.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);

    // Choose and the command are used directly, since Open would wait for an end that does not
    // come yet.
    Choose(pipe);
    frame->OnCommand(kCmdOpenResult);
    ASSERT_TRUE(frame->ReadingResult());
    ASSERT_NE(frame->ReadProgress(), nullptr);
    EXPECT_TRUE(frame->ReadProgress()->isVisible());
    for (int command : {kCmdRescanFolder, kCmdTrashFolder, kCmdStartScan, kCmdOpenResult}) {
        frame->OnCommand(command);
    }
    EXPECT_FALSE(frame->Rescanning());
    EXPECT_FALSE(frame->Scanning());
    EXPECT_TRUE(trashed.empty());
    EXPECT_FALSE(frame->Action(kCmdRescanFolder)->isEnabled());
    EXPECT_FALSE(frame->Action(kCmdOpenResult)->isEnabled());
    // Keeps the event loop running for a while, to show that the read does not end by itself as if
    // the pipe were an empty file.
    QTest::qWait(300);
    EXPECT_TRUE(frame->ReadingResult());
    const std::pair<const char*, std::function<void(QProgressDialog&)>> cancels[] = {
        {"中断",
         [](QProgressDialog& dialog) {
             // An ASSERT in here leaves just this function; the loop below still waits for the
             // read to end and checks that.
             QPushButton* button = dialog.findChild<QPushButton*>();
             ASSERT_NE(button, nullptr);
             EXPECT_EQ(button->text(), U(kStrCancel));
             button->click();
         }},
        {"Escape", [](QProgressDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }},
    };
    for (const auto& [name, cancel] : cancels) {
        SCOPED_TRACE(name);
        // The first turn cancels the read started above. The second finds that one ended and
        // starts its own.
        if (!frame->ReadingResult()) {
            Choose(pipe);
            frame->OnCommand(kCmdOpenResult);
        }
        ASSERT_NE(frame->ReadProgress(), nullptr);
        cancel(*frame->ReadProgress());
        WaitUntil([&] { return !frame->ReadingResult(); }, 5000);
        ASSERT_FALSE(frame->ReadingResult());
        EXPECT_TRUE(notices.empty()) << "a cancel is no failure";
        EXPECT_EQ(BuildReport(doc), report);
        EXPECT_TRUE(frame->Action(kCmdRescanFolder)->isEnabled());
    }

    // The writer comes: the result is the file's.
    std::thread writer([&] { std::ofstream(pipe, std::ios::binary) << saved; });
    Open(*frame, pipe);
    writer.join();
    EXPECT_TRUE(notices.empty()) << notices.front().toStdString();
    EXPECT_TRUE(frame->ShowsSavedResult());
    EXPECT_EQ(BuildReport(doc), report);

    // A window closed while it waits does not wait on.
    Choose(pipe);
    frame->OnCommand(kCmdOpenResult);
    ASSERT_TRUE(frame->ReadingResult());
    QElapsedTimer timer;
    timer.start();
    // No writer will come, so a destructor that waited for the read to finish by itself would
    // hang. The limit of two seconds leaves room for an orderly end.
    frame.reset();
    EXPECT_LT(timer.elapsed(), 2000);
}

// Checks the reading of the arguments by itself first, and then a window that starts with a file
// name already set.
TEST_F(ResultFilesTest, TheCommandLinesOpenReadsTheFileInPlaceOfAScan) {
    // The file may follow "=" or be the next argument. A cluster that is no number leaves 4096,
    // options after "--" are not read as such, and a plain folder gives an empty file name.
    struct Case {
        std::vector<std::string> args;
        std::string file;
        std::uint32_t cluster;
    } cases[] = {
        {{"--open=/a/b.tamrisk"}, "/a/b.tamrisk", 4096},
        {{"--open", "/a/c", "--cluster=512"}, "/a/c", 512},
        {{"--cluster=x", "--open=/a"}, "/a", 4096},
        {{"--", "--open=/a"}, "", 4096},
        {{"/home"}, "", 4096},
    };
    for (const Case& c : cases) {
        // Starts at the default, which the cases without a usable cluster expect to find again.
        std::uint32_t cluster = 4096;
        EXPECT_EQ(CTamriskApp::OpenFileArgument(c.args, &cluster), c.file) << c.args[0];
        EXPECT_EQ(cluster, c.cluster) << c.args[0];
    }

    auto frame = MakeFrame(doc);
    Scan(*frame);
    chosenPath = U(t.Path("saved.tamrisk"));
    frame->OnCommand(kCmdSaveResult);
    CTamriskDoc other;
    // Both globals are set before the window is made, because it acts on them while MakeFrame
    // runs.
    g_strOpenFile = t.Path("saved.tamrisk");
    g_bDoOnStart = 1;  // the file, not a scan of the current folder
    auto second = MakeFrame(other);
    // MakeFrame may return while the file is still being read. WaitUntil does not report a
    // timeout, so the condition is checked once more below.
    WaitUntil([&] { return second->ShowsSavedResult(); }, 5000);
    EXPECT_TRUE(second->ShowsSavedResult());
    EXPECT_FALSE(second->Scanning());
    EXPECT_EQ(BuildReport(other), BuildReport(doc));
    // The name is used up by the first start, so it is not there to be opened a second time.
    EXPECT_TRUE(g_strOpenFile.empty());
}

}  // namespace
}  // namespace tamrisk
