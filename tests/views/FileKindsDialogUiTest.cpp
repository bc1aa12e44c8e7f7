// The kinds of files' window under Qt's offscreen platform: its rows, their orders, and the
// largest files narrowed to a kind chosen there.

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QLabel>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "document/DocBuilder.h"
#include "document/TamriskDoc.h"
#include "views/ui/FileKindsDialog.h"
#include "views/ui/LargestFilesDialog.h"

namespace tamrisk {
namespace {

using testing::BuildDoc;

// jpg has the most bytes, txt the most files; the files without a kind and the rest after them.
void MakeDoc(CTamriskDoc& doc) {
    BuildDoc(doc, {{"/r", 0, 9000, 20480}, {"a", 1, 4000, 8192}});
    // Each row holds exact bytes, rounded bytes and the number of files. The exact bytes add up to
    // the root's 9,000, but the rounded ones add up to 24,576 and not to the root's 20,480, which
    // shows which total the shares are taken from.
    doc.kinds.rows = {{KindKey::OfExtension("jpg"), {5000, 8192, 2}},
                      {KindKey::OfExtension("txt"), {3000, 8192, 5}},
                      {KindKey::None(), {900, 4096, 1}},
                      {KindKey::Rest(), {100, 4096, 3}}};
    doc.options.largestFiles = 5;
    // These are listed largest first. The extension "zzz" has no row among the kinds above, so
    // "odd.zzz" can be reached only through the rest.
    doc.largestFiles = {{4000, 4096, 1, "a.JPG"},
                        {2000, 4096, 0, "notes.txt"},
                        {1000, 4096, 0, "b.jpg"},
                        {900, 4096, 1, "Makefile"},
                        {50, 4096, 0, "odd.zzz"}};
}

// Reads the cells through the table's own model, so they come in the order on screen and as the
// formatted text.
std::vector<QString> Column(const QTableView* table, int column) {
    std::vector<QString> cells;
    for (int row = 0; row < table->model()->rowCount(); ++row) {
        cells.push_back(table->model()->index(row, column).data().toString());
    }
    return cells;
}

TEST(FileKindsDialog, RowsInTheOrderOfAnyColumnWithTheDisplayedBytes) {
    CTamriskDoc doc;
    MakeDoc(doc);
    // Set before the dialog is made, so that its first rows already show exact bytes.
    doc.m_nDispByCluster = 0;
    CFileKindsDialog dialog(&doc);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTableView* table = dialog.Table();
    using M = FileKindsModel;
    EXPECT_EQ(Column(table, M::kKind),
              (std::vector<QString>{"jpg", "txt", "（拡張子なし）", "その他"}))
        << "the most bytes first";
    EXPECT_EQ(Column(table, M::kBytes), (std::vector<QString>{"5,000", "3,000", "900", "100"}));
    // The shares are padded on the left to one width: 5,000 of 9,000 is " 55.6%" and 100 of 9,000
    // is "  1.1%".
    EXPECT_EQ(Column(table, M::kShare),
              (std::vector<QString>{" 55.6%", " 33.3%", " 10.0%", "  1.1%"}));
    // The file counts are 5, 3, 2 and 1, so the rest passes jpg here although it has the fewest
    // bytes.
    table->sortByColumn(M::kFiles, Qt::DescendingOrder);
    EXPECT_EQ(Column(table, M::kKind),
              (std::vector<QString>{"txt", "その他", "jpg", "（拡張子なし）"}));
    table->sortByColumn(M::kKind, Qt::AscendingOrder);
    EXPECT_EQ(Column(table, M::kKind),
              (std::vector<QString>{"jpg", "txt", "その他", "（拡張子なし）"}))
        << "the extensions first, the words after them";

    // Cluster-rounded sizes: txt and jpg tie, and the shares follow.
    doc.m_nDispByCluster = 1;
    // The dialog is not told of a change to the document's flag; Reload makes it take the figures
    // again.
    dialog.Reload();
    table->sortByColumn(M::kBytes, Qt::DescendingOrder);
    EXPECT_EQ(Column(table, M::kBytes), (std::vector<QString>{"8,192", "8,192", "4,096", "4,096"}));
    // 8,192 of the rows' 24,576 rounded bytes is 33.3%; measured against the root's 20,480 it
    // would be 40.0%. Only the bytes are checked after this sort, so the order within a tie is
    // left open.
    EXPECT_EQ(table->model()->index(0, M::kShare).data().toString(), " 33.3%");

    // A table that was totalled before a change in place says so.
    const QString plain = dialog.findChild<QLabel*>()->text();
    doc.kinds.asOfScan = true;
    dialog.Reload();
    // Compared with the text from before the flag as well as searched for the words, so a note
    // that was always there would not pass.
    EXPECT_NE(dialog.findChild<QLabel*>()->text(), plain);
    EXPECT_TRUE(dialog.findChild<QLabel*>()->text().contains(QString::fromUtf8("調査のとき")));
}

TEST(FileKindsDialog, AKindChosenNarrowsTheLargestFilesToIt) {
    CTamriskDoc doc;
    MakeDoc(doc);
    CFileKindsDialog kinds(&doc);
    CLargestFilesDialog largest(&doc);
    // Both windows live in one thread, so the slot runs inside the signal and the narrowed list
    // can be read as soon as the key press returns.
    QObject::connect(&kinds, &CFileKindsDialog::KindChosen, &largest,
                     [&](KindKey kind) { largest.ShowKind(kind); });
    kinds.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&kinds));
    QSignalSpy chosen(&kinds, &CFileKindsDialog::KindChosen);
    struct Case {
        int row;  // of the kinds' window, largest first
        std::vector<QString> files;
    } cases[] = {
        {0, {"a.JPG", "b.jpg"}},  // letters folded
        {1, {"notes.txt"}},
        {2, {"Makefile"}},  // no extension
        {3, {"odd.zzz"}},   // a kind without a row of its own
    };
    // The row numbers count on the kinds' window still having its opening order, which here is the
    // order of MakeDoc.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        kinds.Table()->setCurrentIndex(kinds.Table()->model()->index(c.row, 0));
        QTest::keyClick(kinds.Table(), Qt::Key_Return);
        // Exactly one signal for a key press; the spy is cleared afterwards so that each case
        // counts its own.
        ASSERT_EQ(chosen.size(), 1);
        chosen.clear();
        ASSERT_EQ(Column(largest.Table(), LargestFilesModel::kName), c.files);
        for (int row = 0; row < largest.Table()->model()->rowCount(); ++row) {
            // A row of the narrowed list is not an index into the document: with jpg chosen, row 1
            // is "b.jpg", which is file 2. Anything that acts on a row has to go through FileAt.
            const int file = largest.FileAt(row);
            ASSERT_GE(file, 0);
            EXPECT_EQ(QString::fromStdString(doc.largestFiles[static_cast<std::size_t>(file)].name),
                      c.files[static_cast<std::size_t>(row)])
                << "a shown row still names its file in the document";
        }
    }
    // No kind at all takes the narrowing off, unlike KindKey::None(), which is the kind of files
    // without an extension.
    largest.ShowKind(std::nullopt);
    EXPECT_EQ(largest.Table()->model()->rowCount(), 5);
}

}  // namespace
}  // namespace tamrisk
