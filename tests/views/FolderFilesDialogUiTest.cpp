// The window of a folder's files under Qt's offscreen platform: rows as they come, orders, the
// change note and refresh, and the actions it asks the frame for.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "document/FolderFilesOf.h"
#include "document/TamriskDoc.h"
#include "platform/FakeFileSystem.h"
#include "resources/FolderFilesTexts.h"
#include "resources/Resources.h"
#include "support/DocScan.h"
#include "support/TempTree.h"
#include "views/ui/FolderFilesDialog.h"

// Lets a ListedFile travel in a QVariant, which is how QSignalSpy keeps arguments and how the test
// reads them back. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(tamrisk::ListedFile)

namespace tamrisk {
namespace {

using testing::ScanIntoDoc;
using testing::TempTree;

// A string_view need not end in a null character, so the length is passed along.
QString Text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// A scanned folder, its window, and the time its figures count from.
struct Fixture {
    // The order of these members matters: the dialog keeps a function that reads doc and
    // scannedAt, so it comes last and is destroyed first, and the directory goes after everything
    // else.
    TempTree t;
    CTamriskDoc doc;
    Timestamp scannedAt;
    CFolderFilesDialog dialog;

    // Makes four entries directly in the root and one file in a sub-folder, which must not be
    // listed. The link counts with the length of its target, 9 bytes.
    Fixture() {
        t.File("big.BIN", 30000);
        t.File("small.txt", 10000);
        t.File("empty", 0);
        t.Symlink("link", "small.txt");
        t.File("sub/inner", 5);
        // Taken after the last file is made and before the scan, so the folder's modification time
        // is not later than it and a fresh window has no change to note.
        scannedAt = TimestampNow();
        ScanIntoDoc(doc, t.Root());
    }

    void Show() {
        // The dialog gets a function and not a finished request, and asks it again on a refresh.
        // It captures the fixture, so later changes to doc or scannedAt are seen, and an emptied
        // result gives nullopt.
        dialog.ShowFolder([this]() -> std::optional<ResultFolderFiles> {
            if (doc.m_folders.empty()) {
                return std::nullopt;
            }
            return FolderFilesOf(doc, 0, scannedAt);
        });
        dialog.show();
        WaitIdle();
    }

    // Reading and ordering go on while the event loop runs, so this turns the loop until the model
    // is idle. Call it after each refresh or sort and before reading cells; a timeout fails the
    // test but does not stop it.
    void WaitIdle() {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.Model()->Busy(); }, 10000));
    }

    QString Cell(int row, int column) const {
        return dialog.Model()->index(row, column).data().toString();
    }

    // Looks the name up in the rows as now ordered, since a fixed row number would point to
    // another file after a sort. A missing name is recorded as a failure and leaves the current
    // row alone.
    void Select(const QString& name) {
        for (int row = 0; row < dialog.Model()->rowCount(); ++row) {
            if (Cell(row, FolderFilesModel::kName) == name) {
                dialog.Table()->setCurrentIndex(dialog.Model()->index(row, 0));
                return;
            }
        }
        ADD_FAILURE() << "no row " << name.toStdString();
    }
};

TEST(FolderFilesDialog, ShowsTheFolderOwnFilesOrderedByTheClickedColumn) {
    Fixture f;
    f.Show();
    FolderFilesModel* model = f.dialog.Model();
    ASSERT_EQ(model->rowCount(), 4) << "the sub-folder is not a file";
    // As the window opens: the largest first.
    EXPECT_EQ(f.Cell(0, FolderFilesModel::kName), "big.BIN");
    EXPECT_EQ(f.Cell(0, FolderFilesModel::kSize), "30,000");
    // 30,000 bytes take 8 clusters of 4,096, which is 32,768.
    EXPECT_EQ(f.Cell(0, FolderFilesModel::kAllocSize), "32,768");
    EXPECT_EQ(f.Cell(0, FolderFilesModel::kKind), "bin");
    // 32,768 of 32,768 + 12,288 + 4,096 + 4,096 rounded bytes.
    EXPECT_EQ(f.Cell(0, FolderFilesModel::kShare), "61.5%");
    f.dialog.SetClusterSizes(false);
    EXPECT_EQ(f.Cell(0, FolderFilesModel::kShare), "75.0%") << "30,000 of 40,009 exact bytes";
    EXPECT_TRUE(f.dialog.Summary()->text().contains("4 "));
    EXPECT_TRUE(f.dialog.Note()->isHidden()) << f.dialog.Note()->text().toStdString();

    // By size the order is 0, 9, 10,000 and 30,000 bytes, so the link comes before "small.txt". By
    // kind, the file without an extension comes first and the link last.
    const struct {
        int column;
        Qt::SortOrder order;
        std::vector<QString> names;
    } cases[] = {
        {FolderFilesModel::kName, Qt::AscendingOrder, {"big.BIN", "empty", "link", "small.txt"}},
        {FolderFilesModel::kSize, Qt::AscendingOrder, {"empty", "link", "small.txt", "big.BIN"}},
        {FolderFilesModel::kKind, Qt::AscendingOrder, {"empty", "big.BIN", "small.txt", "link"}},
    };
    QHeaderView* header = f.dialog.Table()->horizontalHeader();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        f.dialog.Table()->sortByColumn(c.column, c.order);
        // Without this wait the loop below could read rows still in the order of the case before.
        f.WaitIdle();
        EXPECT_EQ(header->sortIndicatorSection(), c.column);
        std::vector<QString> names;
        for (int row = 0; row < model->rowCount(); ++row) {
            names.push_back(f.Cell(row, FolderFilesModel::kName));
        }
        EXPECT_EQ(names, c.names);
    }
    // The rows still have the order of the last case, by kind, so rows 0, 2 and 3 are "empty",
    // "small.txt" and "link".
    EXPECT_EQ(f.Cell(2, FolderFilesModel::kKind), "txt");
    EXPECT_EQ(f.Cell(3, FolderFilesModel::kKind), Text(kStrKindSymlink));
    EXPECT_EQ(f.Cell(0, FolderFilesModel::kKind), Text(kStrKindFile));
}

TEST(FolderFilesDialog, TheCurrentFileStaysCurrentWhenTheRowsAreOrderedAgain) {
    Fixture f;
    f.Show();
    f.Select("small.txt");
    // Largest first, "small.txt" was on row 1; by falling name it is on row 0. The current index
    // has to move with the file, as staying on row 1 would make "link" current.
    f.dialog.Table()->sortByColumn(FolderFilesModel::kName, Qt::DescendingOrder);
    f.WaitIdle();
    const QModelIndex current = f.dialog.Table()->currentIndex();
    EXPECT_EQ(current.row(), 0);
    EXPECT_EQ(f.Cell(current.row(), FolderFilesModel::kName), "small.txt");
}

TEST(FolderFilesDialog, AChangeOnDiskIsNotedAndF5ReadsItAgain) {
    Fixture f;
    f.Show();
    EXPECT_TRUE(f.dialog.Note()->isHidden());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // past the clock's coarse tick
    f.t.File("new.log", 7);
    // The key goes to the dialog itself and not to the table, so the refresh does not depend on
    // which child has the focus.
    QTest::keyClick(&f.dialog, Qt::Key_F5);
    f.WaitIdle();
    EXPECT_EQ(f.dialog.Model()->rowCount(), 5);
    EXPECT_FALSE(f.dialog.Note()->isHidden());
    // Only the opening of the text is compared, which leaves out whatever follows it.
    EXPECT_TRUE(f.dialog.Note()->text().startsWith(Text(kStrFilesDiffer).left(10)))
        << f.dialog.Note()->text().toStdString();

    // Renamed back to the scan's figures: only the folder's time tells now.
    ASSERT_EQ(unlink(f.t.Path("new.log").c_str()), 0);
    ASSERT_EQ(rename(f.t.Path("empty").c_str(), f.t.Path("void").c_str()), 0);
    f.dialog.RefreshButton()->click();
    f.WaitIdle();
    EXPECT_TRUE(f.dialog.Note()->text().startsWith(Text(kStrFolderModified).left(10)))
        << f.dialog.Note()->text().toStdString();

    // Gone from the disk, then from the result.
    const std::string root = f.t.Root();
    const std::string moved = root + ".moved";
    ASSERT_EQ(rename(root.c_str(), moved.c_str()), 0);
    f.dialog.Refresh();
    f.WaitIdle();
    // Put back before the checks and not after them, because the temporary tree removes itself by
    // its original path. The wait above has to come first, or the reading could still find the
    // folder.
    ASSERT_EQ(rename(moved.c_str(), root.c_str()), 0);
    EXPECT_TRUE(f.dialog.Summary()->text().startsWith(Text(kStrFolderGone)));
    EXPECT_EQ(f.dialog.Model()->rowCount(), 0);
    f.doc.DeleteAllFolders();
    f.dialog.Refresh();
    // With no folders left, the function given in Show returns nullopt. The text is checked with
    // no wait, so the refresh has to give this answer at once.
    EXPECT_EQ(f.dialog.Summary()->text(), Text(kStrFolderNotInResult));
}

TEST(FolderFilesDialog, TheFileActionsAreAskedOfTheFrame) {
    // Has to come before the spy is made, since the spy looks up the types of the signal's
    // arguments when it is constructed.
    qRegisterMetaType<ListedFile>();
    Fixture f;
    f.Show();
    QSignalSpy asked(&f.dialog, &CFolderFilesDialog::FileCommand);
    f.Select("small.txt");
    f.dialog.Table()->setFocus();
    const struct {
        QKeySequence key;
        int command;
    } keys[] = {
        {QKeySequence(Qt::Key_Delete), kCmdTrashFile},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), kCmdCopyFilePath},
        {QKeySequence(Qt::Key_Return), kCmdOpenFile},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.command);
        asked.clear();
        QTest::keySequence(f.dialog.Table(), k.key);
        // The dialog carries out none of these commands itself: it emits one signal with the
        // command and the file, and the size is asserted before the first entry is read.
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0][0].toInt(), k.command);
        const auto file = asked[0][1].value<ListedFile>();
        EXPECT_EQ(file.path, f.t.Path("small.txt"));
        EXPECT_EQ(file.size, 10000u);
        // 10,000 bytes take 3 clusters of 4,096, which is 12,288.
        EXPECT_EQ(file.allocSize, 12288u);
        EXPECT_TRUE(file.inResult);
    }
    asked.clear();
    // Trashing would change the result, so Delete must stay silent while changes are barred; the
    // same key works again once they are allowed.
    f.dialog.SetChangeable(false);
    QTest::keyClick(f.dialog.Table(), Qt::Key_Delete);
    EXPECT_EQ(asked.size(), 0) << "no trash while the result changes";
    f.dialog.SetChangeable(true);

    // The frame moves it to the trash and takes it from the result: the list agrees again.
    QTest::keyClick(f.dialog.Table(), Qt::Key_Delete);
    ASSERT_EQ(asked.size(), 1);
    const auto file = asked[0][1].value<ListedFile>();
    // This plays the frame's part, and the order counts: the file leaves the disk, then the
    // document, and only then is the dialog told.
    ASSERT_EQ(unlink(file.path.c_str()), 0);
    ASSERT_TRUE(f.doc.RemoveFile(0, file.size, file.allocSize, file.name, 2, nullptr));
    // The unlink moved the folder's modification time past the old scannedAt, so a new time is
    // taken after it; with the old one the folder would still count as changed.
    f.scannedAt = TimestampNow();
    // The index is the file's place in the listing, carried by the signal, and not its row on
    // screen.
    f.dialog.FileRemoved(file.index);
    EXPECT_EQ(f.dialog.Model()->rowCount(), 3);
    EXPECT_TRUE(f.dialog.Note()->isHidden()) << f.dialog.Note()->text().toStdString();
    EXPECT_EQ(f.dialog.Model()->Totals().count, 3u);
}

TEST(FolderFilesDialog, TheShareOrdersAsTheSizesShow) {
    // Listed in this order: rounded to clusters the two are equal, exactly they are not.
    FakeFileSystem fs("/fake");
    fs.AddFile(fs.Root(), "one byte", 1);
    fs.AddFile(fs.Root(), "one cluster", 4096);
    CFolderFilesDialog dialog;
    // Stands in for a scanned document with a bare request; the cluster size is what rounds both 1
    // and 4,096 bytes to 4,096.
    dialog.ShowFolder([&]() -> std::optional<ResultFolderFiles> {
        ResultFolderFiles files;
        files.request.root = "/fake";
        files.request.clusterBytes = 4096;
        files.request.fileSystem = &fs;
        return files;
    });
    // Waits before it reads, because a sort and a change of the sizes shown can both set the model
    // to work.
    auto first = [&] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.Model()->Busy(); }, 10000));
        return dialog.Model()->index(0, FolderFilesModel::kName).data().toString();
    };
    dialog.Table()->sortByColumn(FolderFilesModel::kShare, Qt::DescendingOrder);
    EXPECT_EQ(first(), "one byte") << "equal shares keep the listing's order";
    EXPECT_EQ(dialog.Model()->index(0, FolderFilesModel::kShare).data().toString(), "50.0%");
    // The sort column stays the same but its values change: 4,096 of 4,097 bytes shows as 100.0%,
    // so the rows have to be ordered again without a new click.
    dialog.SetClusterSizes(false);
    EXPECT_EQ(first(), "one cluster");
    EXPECT_EQ(dialog.Model()->index(0, FolderFilesModel::kShare).data().toString(), "100.0%");
}

TEST(FolderFilesDialog, RowsComeInBatchesWhileTheFolderIsRead) {
    FakeFileSystem fs("/fake");
    // The sizes rise with the number, so the file listed last is the largest and has to end up on
    // the first row.
    for (int i = 0; i < 20000; ++i) {
        fs.AddFile(fs.Root(), "f" + std::to_string(i), static_cast<std::uint64_t>(i));
    }
    std::mutex mutex;
    std::condition_variable wake;
    bool released = false;
    std::atomic<int> stats{0};
    fs.SetOnStat([&] {
        // fetch_add gives the count before the addition, so the 10,001st call is the one held. By
        // then 10,000 files have been looked at, enough for 8,192 rows but well short of the
        // whole. The time limit keeps a failing test from hanging.
        if (stats.fetch_add(1) == 10000) {
            std::unique_lock lock(mutex);
            wake.wait_for(lock, std::chrono::seconds(10), [&] { return released; });
        }
    });
    // Declared after the file system, the mutex and the counters, so it is destroyed before what
    // its reading uses.
    CFolderFilesDialog dialog;
    dialog.ShowFolder([&]() -> std::optional<ResultFolderFiles> {
        ResultFolderFiles files;
        files.request.root = "/fake";
        files.request.fileSystem = &fs;
        // With more threads, the others would go on reading while one is held, and the folder
        // could be finished before the checks.
        files.request.threads = 1;
        return files;
    });
    dialog.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.Model()->rowCount() >= 8192; }, 10000));
    EXPECT_LT(dialog.Model()->rowCount(), 20000);
    // These checks hold only while the reader is stopped, so they come before the release.
    EXPECT_TRUE(dialog.Model()->Busy());
    EXPECT_TRUE(dialog.Summary()->text().startsWith("/fake"));
    {
        // Set under the mutex, so the reader cannot check the flag, miss the change and then sleep
        // through the notification.
        std::lock_guard lock(mutex);
        released = true;
    }
    wake.notify_all();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.Model()->Busy(); }, 10000));
    ASSERT_EQ(dialog.Model()->rowCount(), 20000);
    // The rows came in the listing's order, but once idle the whole list is ordered largest first,
    // not just each batch.
    EXPECT_EQ(dialog.Model()->index(0, FolderFilesModel::kName).data().toString(), "f19999");
    // Closed, it lets go of the listing.
    dialog.hide();
    EXPECT_EQ(dialog.Model()->Result(), nullptr);
}

}  // namespace
}  // namespace tamrisk
