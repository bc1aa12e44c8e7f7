// The tree view's rows as each command changes them, against a walk of the TreeCtrl: the rows a
// command inserts or removes are exactly those that come or go in the walk's listing, the rows
// around them stay, and a command that changes many at once leaves the walk's listing with the
// current row on its folder. Also the keys, the End key on a deep tree, a fold under the current
// row, and the tree as assistive technology reads it.

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <string>
#include <vector>

#include "document/DocBuilder.h"
#include "document/TamriskDoc.h"
#include "document/TreeOrdering.h"
#include "resources/ui/DriveImages.h"
#include "support/TreeWalk.h"
#include "views/ShownTree.h"
#include "views/ui/TamriskView.h"

namespace tamrisk {
namespace {

using testing::BuildDoc;
using testing::FolderSpec;

using Listed = testing::WalkedRow;
using testing::WalkListing;

// The listing as the view's model gives it.
std::vector<Listed> Shown(const FolderTreeModel& model) {
    std::vector<Listed> rows;
    for (int r = 0; r < model.rowCount(); ++r) {
        const QModelIndex index = model.index(r);
        rows.push_back({model.ItemOf(index), model.LevelOf(index)});
    }
    return rows;
}

std::string Name(const TreeCtrl& tree, TreeItem item) {
    return std::string(tree.GetItemText(item));
}

// Checks every insertion and removal of rows against the listings before and after it.
class RowRecorder {
  public:
    explicit RowRecorder(FolderTreeModel& model) : m_model(model) {
        QObject::connect(&model, &QAbstractItemModel::rowsAboutToBeInserted,
                         [this](const QModelIndex&, int, int) { m_before = Shown(m_model); });
        QObject::connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved,
                         [this](const QModelIndex&, int, int) { m_before = Shown(m_model); });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                         [this](const QModelIndex&, int first, int last) {
                             Check(first, last, Shown(m_model), m_before, "inserted");
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                         [this](const QModelIndex&, int first, int last) {
                             Check(first, last, m_before, Shown(m_model), "removed");
                         });
    }
    int Signals() const { return m_signals; }

  private:
    // `longer` holds the rows first..last that `shorter` has not; both agree around them, and
    // the model's rows after the change are the walk's.
    void Check(int first, int last, const std::vector<Listed>& longer,
               const std::vector<Listed>& shorter, const char* what) {
        ++m_signals;
        ASSERT_EQ(longer.size(), shorter.size() + static_cast<std::size_t>(last - first + 1))
            << what;
        for (int r = 0; r < first; ++r) {
            ASSERT_EQ(longer[r], shorter[r]) << what << " before the range, row " << r;
        }
        for (std::size_t r = static_cast<std::size_t>(last) + 1; r < longer.size(); ++r) {
            ASSERT_EQ(longer[r], shorter[r - static_cast<std::size_t>(last - first + 1)])
                << what << " after the range, row " << r;
        }
        ASSERT_EQ(Shown(m_model), WalkListing(*m_model.Tree())) << what;
    }

    FolderTreeModel& m_model;
    std::vector<Listed> m_before;
    int m_signals = 0;
};

// Folders with sub-folders at several depths, one of them with a hundred (a group of many
// children), sizes that order differently from names and from the scan's order.
std::vector<FolderSpec> Shape() {
    std::vector<FolderSpec> f{{"/r", 0, 0, 0, true}};
    auto add = [&](const std::string& name, int level, double size, bool open) {
        f.push_back({name, level, size, size, open});
    };
    for (int a = 0; a < 6; ++a) {
        add("a" + std::to_string((a * 7) % 6), 1, 100.0 * ((a * 5) % 6 + 1), a % 2 == 0);
        for (int b = 0; b < 4; ++b) {
            add("b" + std::to_string(b), 2, 10.0 * ((b * 3) % 4 + 1), b != 1);
            for (int c = 0; c < 3; ++c) {
                add("c" + std::to_string(c), 3, 1.0 + c, false);
            }
        }
    }
    add("wide", 1, 50, true);
    for (int w = 0; w < 100; ++w) {
        add("w" + std::to_string((w * 37) % 100), 2, 1.0 + (w * 13) % 17, false);
        if (w % 10 == 0) {
            add("deep", 3, 1, true);
            add("deeper", 4, 1, true);
        }
    }
    double total = 0;
    for (std::size_t i = 1; i < f.size(); ++i) {
        total += f[i].level == 1 ? f[i].size : 0;
    }
    f[0].size = f[0].allocSize = total;
    return f;
}

using Tree = testing::ShownTree;

TEST(ListedRowsUi, EveryCommandChangesTheRowsAsAWalkOfTheTreeListsThem) {
    CTamriskDoc doc;
    BuildDoc(doc, Shape());
    Tree t(doc);
    CTamriskView& view = *t.view;
    FolderTreeModel& model = view.Model();
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    RowRecorder recorder(model);
    TreeCtrl& tree = doc.GetTreeCtrl();
    ASSERT_EQ(Shown(model), WalkListing(tree)) << "as shown";
    auto find = [&](const std::string& name, int nth = 0) {
        for (const Listed& r : WalkListing(tree)) {
            if (Name(tree, r.item) == name && nth-- == 0) {
                return r.item;
            }
        }
        return TreeItem::kNone;
    };
    auto expectWalk = [&](const std::string& step) {
        QApplication::processEvents();
        ASSERT_EQ(Shown(model), WalkListing(tree)) << step;
        ASSERT_EQ(view.verticalScrollBar()->maximum() + view.verticalScrollBar()->pageStep(),
                  std::max(model.rowCount(), view.verticalScrollBar()->pageStep()))
            << step << ": the scroll bar counts the rows";
    };
    auto sort = [&](int type) {
        view.BeginReorder();
        SortTree(doc, type);
        view.EndReorder();
    };

    // One folder at a time: each opening or closing is one insertion or removal.
    const int before = recorder.Signals();
    view.expand(model.IndexOf(find("a1")));
    view.collapse(model.IndexOf(find("a0")));
    view.expand(model.IndexOf(find("a0")));
    view.collapse(model.IndexOf(find("wide")));
    view.expand(model.IndexOf(find("wide")));
    EXPECT_EQ(recorder.Signals(), before + 5);
    expectWalk("opened and closed by hand");

    // Many at once.
    view.ExpandAllFolders();
    expectWalk("expand all");
    sort(kSortByName);
    expectWalk("by name, all open");
    sort(kSortBySize);
    expectWalk("by size, all open");
    view.FoldFolders();
    expectWalk("fold");
    view.ExpandAllFolders();
    expectWalk("expand all after the fold");
    view.setCurrentIndex(model.IndexOf(find("b2", 3)));
    QTest::keyClick(&view, Qt::Key_Minus);
    expectWalk("-");
    QTest::keyClick(&view, Qt::Key_Asterisk);
    expectWalk("*");

    // A rescan of an open folder: its rows go, the new ones come, each level in order.
    const TreeItem rescanned = find("a3");
    CTamriskDoc scan;
    BuildDoc(scan, {{"/r/a3", 0, 70, 70, true},
                    {"x", 1, 30, 30, true},
                    {"x1", 2, 10, 10, false},
                    {"y", 1, 40, 40, false},
                    {"y1", 2, 40, 40, false}});
    TreeCtrl scanTree = std::move(scan.GetTreeCtrl());
    const int signalsBefore = recorder.Signals();
    ASSERT_TRUE(doc.ReplaceSubtree(doc.FindFolder(0, rescanned), std::move(scan),
                                   std::move(scanTree), kSortBySize, &model));
    EXPECT_GE(recorder.Signals(), signalsBefore + 2) << "the old rows went, the new ones came";
    expectWalk("a rescan");
    view.ShowEdit(rescanned, view.TopItem(), view.CurrentItem());
    expectWalk("a rescan, shown");

    // A move to the trash: the folder's rows go at once.
    ASSERT_TRUE(doc.RemoveSubtree(doc.FindFolder(0, find("a2")), kSortBySize, &model));
    expectWalk("a folder to the trash");
    // A file to the trash: a folder may move among its siblings.
    const TreeItem shrinking = find("w12");
    ASSERT_TRUE(doc.RemoveFile(doc.FindFolder(0, shrinking), 1, 1, "f", kSortBySize, &model));
    expectWalk("a file to the trash");
}

TEST(ListedRowsUi, EndMakesTheLastRowCurrentInADeepTreeNarrowerThanItsIndentation) {
    for (const bool besideIt : {false, true}) {
        CTamriskDoc doc;
        std::vector<FolderSpec> f{{"/r", 0, 0, 0, true}};
        if (besideIt) {
            f.push_back({"shallow", 1, 10, 10, true});
        }
        for (int i = 1; i <= 30; ++i) {
            f.push_back({"deep-folder-" + std::to_string(i), i, 1, 1, true});
        }
        BuildDoc(doc, f);
        for (const bool fromNothing : {false, true}) {
            const std::string what = std::string(besideIt ? "beside a shallow folder" : "a chain") +
                                     (fromNothing ? ", no current row" : ", from the top");
            Tree t(doc, QSize(150, 200));
            CTamriskView& view = *t.view;
            view.ExpandAllFolders();
            QApplication::processEvents();
            view.setFocus();
            if (fromNothing) {
                view.selectionModel()->clear();
            } else {
                view.setCurrentIndex(view.model()->index(0, 0));
            }
            ASSERT_GT(view.model()->rowCount(), view.verticalScrollBar()->pageStep())
                << "the last row is below the screen";
            QTest::keyClick(&view, Qt::Key_End);
            QApplication::processEvents();
            const int last = view.model()->rowCount() - 1;
            ASSERT_EQ(view.currentIndex().row(), last) << what;
            EXPECT_EQ(view.currentIndex().data().toString(), "deep-folder-30") << what;
            EXPECT_TRUE(view.selectionModel()->isSelected(view.currentIndex())) << what;
            EXPECT_EQ(view.CurrentItem(), doc.m_folders[doc.m_folders.size() - 1].hItem)
                << what << ": what a copy takes";
            EXPECT_TRUE(view.viewport()->rect().intersects(view.visualRect(view.currentIndex())))
                << what << ": on screen";
            QTest::keyClick(&view, Qt::Key_Up);
            EXPECT_EQ(view.currentIndex().row(), last - 1) << what << ": Up from there";
        }
    }
}

TEST(ListedRowsUi, AFolderThatClosesAboveTheCurrentRowTakesIt) {
    CTamriskDoc doc;
    BuildDoc(doc, {{"/r", 0, 0, 0, true},
                   {"a", 1, 5, 5, true},
                   {"a1", 2, 3, 3, true},
                   {"a11", 3, 1, 1, true},
                   {"b", 1, 2, 2, true}});
    Tree t(doc);
    CTamriskView& view = *t.view;
    const TreeCtrl& tree = doc.GetTreeCtrl();
    const TreeItem a = doc.m_folders[1].hItem;
    const TreeItem a1 = doc.m_folders[2].hItem;
    const TreeItem a11 = doc.m_folders[3].hItem;
    // Closed by its button, the folder's rows go and the current one below it passes to it: the
    // commands on the current folder (copy, rescan, trash) never act on one off the screen.
    view.setCurrentIndex(view.Model().IndexOf(a11));
    const QRect row = view.visualRect(view.Model().IndexOf(a1));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                      QPoint(row.left() - view.indentation() / 2, row.center().y()));
    EXPECT_FALSE(tree.IsExpanded(a1));
    EXPECT_EQ(view.CurrentItem(), a1);
    // Folded: to the root's folder above it.
    view.expand(view.Model().IndexOf(a1));
    view.setCurrentIndex(view.Model().IndexOf(a11));
    view.FoldFolders();
    EXPECT_EQ(view.CurrentItem(), a);
    EXPECT_TRUE(view.selectionModel()->isSelected(view.currentIndex()));
}

// The keys as a tree view answers them, from a folder, and where the current row lands.
TEST(ListedRowsUi, TheKeysMoveOpenAndCloseAsATreeView) {
    CTamriskDoc doc;
    BuildDoc(doc, {{"/r", 0, 0, 0, true},
                   {"apple", 1, 9, 9, false},
                   {"apricot", 2, 1, 1, true},
                   {"avocado", 2, 1, 1, true},
                   {"banana", 1, 8, 8, true},
                   {"blueberry", 2, 1, 1, true},
                   {"cherry", 2, 1, 1, true},
                   {"berry", 1, 7, 7, true},
                   {"bilberry", 1, 6, 6, true}});
    Tree t(doc, QSize(300, 120));
    CTamriskView& view = *t.view;
    view.setFocus();
    auto row = [&](const QString& name) {
        for (int r = 0; r < view.model()->rowCount(); ++r) {
            if (view.model()->index(r, 0).data().toString() == name) {
                return view.model()->index(r, 0);
            }
        }
        return QModelIndex();
    };
    const struct {
        const char* from;
        QKeySequence keys;
        const char* to;
        int rows;  // rows listed afterwards
    } cases[] = {
        {"/r", QKeySequence(Qt::Key_Down), "apple", 7},
        {"apple", QKeySequence(Qt::Key_Right), "apple", 9},    // opens
        {"apple", QKeySequence(Qt::Key_Right), "apricot", 9},  // then into its first folder
        {"apricot", QKeySequence(Qt::Key_Left), "apple", 9},   // to the parent
        {"apple", QKeySequence(Qt::Key_Left), "apple", 7},     // closes
        {"apple", QKeySequence(Qt::Key_Plus), "apple", 9},
        {"apple", QKeySequence(Qt::Key_Minus), "apple", 7},
        {"/r", QKeySequence(Qt::Key_Asterisk), "/r", 9},
        {"/r", QKeySequence(Qt::Key_End), "bilberry", 9},
        {"bilberry", QKeySequence(Qt::Key_Home), "/r", 9},
        {"/r", QKeySequence(Qt::Key_PageDown), nullptr, 9},
        {"bilberry", QKeySequence(Qt::Key_PageUp), nullptr, 9},
        {"/r", QKeySequence(Qt::Key_Up), "/r", 9},
        // Typed names: in each group of listed siblings the first folder that starts with the
        // text (from the row below the current one in its own group, round to the group's
        // first), and of those the first at or after that row, else the first above it.
        {"/r", QKeySequence("b"), "banana", 9},
        {"banana", QKeySequence("b"), "blueberry", 9},
        {"blueberry", QKeySequence("b"), "banana", 9},  // berry is not its group's first b
        {"berry", QKeySequence("c"), "cherry", 9},
        {"cherry", QKeySequence("a"), "apple", 9},
    };
    for (const auto& c : cases) {
        const std::string step = std::string(c.from) + " " + c.keys.toString().toStdString();
        ASSERT_TRUE(row(c.from).isValid()) << step;
        view.setCurrentIndex(row(c.from));
        if (!c.keys.toString().startsWith("Page") && c.keys.toString().size() == 1) {
            QTest::qWait(QApplication::keyboardInputInterval() + 50);  // a search of its own
        }
        QTest::keySequence(&view, c.keys);
        if (c.to) {
            EXPECT_EQ(view.currentIndex().data().toString(), c.to) << step;
        } else {
            EXPECT_NE(view.currentIndex().data().toString(), c.from) << step;
        }
        EXPECT_EQ(view.model()->rowCount(), c.rows) << step;
    }
}

TEST(ListedRowsUi, AssistiveTechnologyReadsATreeOfTheListedRows) {
    CTamriskDoc doc;
    BuildDoc(doc, {{"/r", 0, 0, 0, true},
                   {"a", 1, 5, 5, true},
                   {"a1", 2, 3, 3, false},
                   {"a11", 3, 1, 1, false},
                   {"b", 1, 2, 2, false}});
    Tree t(doc);
    CTamriskView& view = *t.view;
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->role(), QAccessible::Tree);
    ASSERT_NE(tree->tableInterface(), nullptr);
    auto expectRows = [&](const std::vector<std::pair<const char*, std::pair<bool, bool>>>& rows,
                          const std::string& step) {
        ASSERT_EQ(tree->tableInterface()->rowCount(), static_cast<int>(rows.size())) << step;
        ASSERT_EQ(tree->childCount(), static_cast<int>(rows.size()) + 1) << step;
        QAccessibleInterface* header = tree->child(0);
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->role(), QAccessible::ColumnHeader) << step;
        EXPECT_TRUE(header->state().invisible) << step;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            QAccessibleInterface* cell = tree->child(static_cast<int>(r) + 1);
            ASSERT_NE(cell, nullptr) << step;
            EXPECT_EQ(cell->role(), QAccessible::TreeItem) << step;
            EXPECT_EQ(cell->text(QAccessible::Name).toStdString(), rows[r].first) << step;
            EXPECT_EQ(cell->state().expandable, rows[r].second.first) << step << " " << r;
            EXPECT_EQ(cell->state().expanded, rows[r].second.second) << step << " " << r;
            EXPECT_EQ(cell->tableCellInterface()->rowIndex(), static_cast<int>(r)) << step;
            EXPECT_EQ(tree->indexOfChild(cell), static_cast<int>(r) + 1) << step;
            EXPECT_EQ(tree->tableInterface()->cellAt(static_cast<int>(r), 0), cell) << step;
        }
    };
    expectRows(
        {{"/r", {true, true}}, {"a", {true, true}}, {"a1", {true, false}}, {"b", {false, false}}},
        "as shown");
    view.expand(view.Model().IndexOf(doc.m_folders[2].hItem));
    expectRows({{"/r", {true, true}},
                {"a", {true, true}},
                {"a1", {true, true}},
                {"a11", {false, false}},
                {"b", {false, false}}},
               "a1 opened");
    // The current row is the focused child, selected; the same interface for the same folder.
    QAccessibleInterface* b = tree->child(5);
    view.setCurrentIndex(view.model()->index(4, 0));
    EXPECT_EQ(tree->focusChild(), b);
    EXPECT_TRUE(b->state().focused);
    EXPECT_TRUE(b->state().selected);
    EXPECT_EQ(tree->tableInterface()->selectedRows(), QList<int>{4});
    view.collapse(view.Model().IndexOf(doc.m_folders[1].hItem));
    expectRows({{"/r", {true, true}}, {"a", {true, false}}, {"b", {false, false}}}, "a closed");
    EXPECT_EQ(tree->child(3), b) << "b's interface stays b's";
    // The toggle action selects a row.
    tree->child(2)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(tree->tableInterface()->selectedRows(), QList<int>{1});
}

}  // namespace
}  // namespace tamrisk
