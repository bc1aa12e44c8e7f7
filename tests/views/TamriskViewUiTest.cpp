// The folder tree at scale and at depth: the model's indexes in Qt's hash tables, a chain of
// folders deeper than the thread's stack, names of deep folders reached by scrolling sideways,
// the live list of a scan taken in batches, the rows that each command inserts, removes or
// moves against a walk of the tree, the keys, and the tree as assistive technology reads it.
//
// ctest runs the DeepTree tests once more with a 1 MiB stack, so that their chain is far deeper
// than the thread's own stack holds: the view needs no stack of its own at any depth.

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <vector>

#include "document/DocBuilder.h"
#include "document/TamriskDoc.h"
#include "document/TreeOrdering.h"
#include "resources/ui/DriveImages.h"
#include "views/ShownTree.h"
#include "views/ui/TamriskView.h"

namespace tamrisk {
namespace {

using testing::BuildDoc;
using testing::FolderSpec;

// A name with a number (built in steps: GCC 12 warns falsely about "x" + std::to_string(n)).
std::string Named(const char* prefix, std::size_t n) {
    std::string name(prefix);
    name += std::to_string(n);
    return name;
}

using Tree = testing::ShownTree;

// A result of `folders` folders in which every folder holds three (a complete ternary tree), in
// the pre-order of a scan: handles dense and sequential, rows small.
std::vector<FolderSpec> Ternary(int folders) {
    std::vector<FolderSpec> f;
    std::vector<int> stack{0};  // levels still to visit, in pre-order
    while (!stack.empty() && static_cast<int>(f.size()) < folders) {
        const int level = stack.back();
        stack.pop_back();
        f.push_back({level == 0 ? "/r" : Named("f", f.size()), level, 1, 1});
        if (level < 12) {
            stack.insert(stack.end(), 3, level + 1);
        }
    }
    return f;
}

// Inserts every key as Qt's QHash does (bucket = hash & (buckets - 1), linear probing, buckets a
// power of two at least twice the keys) and returns the longest run of occupied buckets: what a
// look-up of a key that is not there walks through.
int LongestRun(const std::vector<size_t>& hashes) {
    size_t buckets = 1;
    while (buckets < 2 * hashes.size()) {
        buckets *= 2;
    }
    std::vector<bool> used(buckets, false);
    for (size_t h : hashes) {
        size_t b = h & (buckets - 1);
        while (used[b]) {
            b = (b + 1) & (buckets - 1);
        }
        used[b] = true;
    }
    int longest = 0;
    int run = 0;
    for (size_t i = 0; i < 2 * buckets; ++i) {  // twice round: a run may wrap
        run = used[i & (buckets - 1)] ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

TEST(FolderTreeModel, IndexesSpreadOverQtsHashTables) {
    CTamriskDoc doc;
    BuildDoc(doc, Ternary(20000));
    ExpandAllFolders(doc.GetTreeCtrl());
    FolderTreeModel model;
    model.SetTree(&doc.GetTreeCtrl(), nullptr);
    ASSERT_EQ(model.rowCount(), 20000) << "every folder open, every folder a row";
    std::vector<size_t> hashes;
    for (std::size_t i = 0; i < doc.m_folders.size(); ++i) {
        const TreeItem item = doc.m_folders[i].hItem;
        const QModelIndex index = model.IndexOf(item);
        ASSERT_EQ(model.ItemOf(index), item) << "the id is undone exactly";
        ASSERT_EQ(model.index(index.row()), index);
        hashes.push_back(qHash(index));
    }
    // With the raw handles as ids the indexes of such a result fill one run of nearly all of
    // them, so that every look-up that misses walks the whole table.
    EXPECT_LT(LongestRun(hashes), 64);
}

// One chain `depth` levels deep below the root, with a larger leaf beside every link, in the
// pre-order of a scan: r, d1 .. dN, then the leaves from the deepest up. Only the root open.
std::vector<FolderSpec> Chain(int depth) {
    std::vector<FolderSpec> f{{"/r", 0, 0, 0, true}};
    for (int i = 1; i <= depth; ++i) {
        f.push_back({Named("d", i), i, 1, 1, false});
    }
    for (int i = depth; i >= 1; --i) {
        f.push_back({Named("leaf", i), i, 100, 100, false});
    }
    return f;
}

QModelIndex LastRow(CTamriskView& view) {
    QModelIndex last;
    for (QModelIndex i = view.model()->index(0, 0); i.isValid(); i = view.indexBelow(i)) {
        last = i;
    }
    return last;
}

QString LastRowText(CTamriskView& view) {
    return LastRow(view).data().toString();
}

int ListedRows(CTamriskView& view) {
    int rows = 0;
    for (QModelIndex i = view.model()->index(0, 0); i.isValid(); i = view.indexBelow(i)) {
        ++rows;
    }
    return rows;
}

TEST(DeepTree, ARescanThatBringsADeepChainOpensIt) {
    CTamriskDoc doc;
    BuildDoc(doc, {{"/r", 0, 1, 1}, {"a", 1, 1, 1}});
    Tree tree(doc);
    CTamriskDoc scan;
    std::vector<FolderSpec> chain = Chain(6000);
    for (FolderSpec& f : chain) {
        f.expanded = true;
    }
    BuildDoc(scan, chain);
    TreeCtrl scanTree = std::move(scan.GetTreeCtrl());
    const TreeItem a = doc.m_folders[1].hItem;
    ASSERT_TRUE(doc.ReplaceSubtree(1, std::move(scan), std::move(scanTree), kSortByName,
                                   &tree.view->Model()));
    doc.GetTreeCtrl().ExpandItem(a, TreeCtrl::Expand::kExpand);
    tree.view->ShowEdit(a, TreeItem::kNone, TreeItem::kNone);
    QApplication::processEvents();
    // Laid out whole and drawn at its deepest, on a 1 MiB stack too (ctest's second run).
    static_cast<QAbstractItemView*>(tree.view.get())->doItemsLayout();
    tree.view->scrollToBottom();
    tree.view->viewport()->repaint();
    EXPECT_EQ(ListedRows(*tree.view), 2 + 2 * 6000) << "the whole chain open";
}

TEST(DeepTree, ExpandSortFoldAndOpenByHand) {
    const int depth = 6000;
    CTamriskDoc doc;
    BuildDoc(doc, Chain(depth));
    Tree tree(doc);
    CTamriskView& view = *tree.view;

    view.ExpandAllFolders();
    EXPECT_EQ(ListedRows(view), 1 + 2 * depth) << "every folder open";
    EXPECT_EQ(LastRowText(view), "leaf1");

    // By size the leaf comes before its sibling link at every level: the whole chain moves.
    ASSERT_TRUE(SortWouldMove(doc, kSortBySize));
    view.BeginReorder();
    SortTree(doc, kSortBySize);
    view.EndReorder();
    EXPECT_EQ(ListedRows(view), 1 + 2 * depth);
    EXPECT_EQ(LastRowText(view), "d" + QString::number(depth));
    EXPECT_FALSE(SortWouldMove(doc, kSortBySize)) << "already in that order";

    view.FoldFolders();
    EXPECT_EQ(ListedRows(view), 3);

    // Opened again by hand: from the keyboard and by a double-click, the whole open chain below.
    // By size the root lists leaf1, then d1.
    const QModelIndex d1 = view.model()->index(2, 0);
    ASSERT_EQ(d1.data().toString(), "d1");
    view.setFocus();
    view.setCurrentIndex(d1);
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_TRUE(view.isExpanded(d1));
    EXPECT_EQ(ListedRows(view), 1 + 2 * depth);
    EXPECT_TRUE(doc.GetTreeCtrl().IsExpanded(doc.m_folders[1].hItem)) << "the tree follows";
    QTest::keyClick(&view, Qt::Key_Left);
    EXPECT_EQ(ListedRows(view), 3);
    EXPECT_FALSE(doc.GetTreeCtrl().IsExpanded(doc.m_folders[1].hItem));
    QTest::keyClick(&view, Qt::Key_Plus);
    EXPECT_EQ(ListedRows(view), 1 + 2 * depth);
    EXPECT_EQ(LastRowText(view), "d" + QString::number(depth));
}

TEST(TamriskView, DeepNamesScrollSidewaysIntoView) {
    CTamriskDoc doc;
    std::vector<FolderSpec> f{{"/r", 0, 0, 0, true}};
    for (int i = 1; i <= 40; ++i) {
        f.push_back({Named("deep-folder-", i), i, 1, 1, true});
    }
    BuildDoc(doc, f);
    Tree tree(doc, QSize(200, 300));
    CTamriskView& view = *tree.view;
    view.ExpandAllFolders();
    const QModelIndex deepest = LastRow(view);
    ASSERT_EQ(deepest.data().toString(), "deep-folder-40");
    view.scrollTo(deepest);
    QApplication::processEvents();
    // Its row reaches far past the window; the column is as wide as the row needs (its indent
    // and its image and name), so the scroll bar brings the whole name into view unelided.
    const int rowStart = view.visualRect(deepest).left() + view.horizontalScrollBar()->value();
    const int need = rowStart + view.sizeHintForIndex(deepest).width();
    EXPECT_GT(need, view.viewport()->width());
    EXPECT_GE(view.columnWidth(0), need);
    EXPECT_TRUE(view.horizontalScrollBar()->isVisible());

    // A shallow result is as wide as the window again.
    CTamriskDoc shallow;
    BuildDoc(shallow, {{"/s", 0, 0, 0, true}, {"a", 1, 1, 1}});
    CTamriskView other(&shallow, &tree.images);
    other.resize(200, 300);
    other.show();
    other.ShowResult();
    QApplication::processEvents();
    EXPECT_EQ(other.columnWidth(0), other.viewport()->width());
    EXPECT_FALSE(other.horizontalScrollBar()->isVisible());
}

// The current row's image and name, where the view shows them (viewport coordinates).
QRect CurrentLabel(CTamriskView& view) {
    const QModelIndex current = view.currentIndex();
    const QRect cell = view.visualRect(current);
    return {cell.left(), cell.top(), view.sizeHintForIndex(current).width(), cell.height()};
}

TEST(TamriskView, TheCurrentRowsNameStaysInViewSideways) {
    CTamriskDoc doc;
    std::vector<FolderSpec> f{{"/r", 0, 0, 0, true}};
    for (int i = 1; i <= 60; ++i) {
        f.push_back({Named("deep-folder-", i), i, 1, 1, true});
    }
    BuildDoc(doc, f);
    Tree tree(doc, QSize(200, 300));
    CTamriskView& view = *tree.view;
    view.ExpandAllFolders();
    QApplication::processEvents();
    view.setFocus();
    QScrollBar* sideways = view.horizontalScrollBar();
    auto row = [&](const QString& name) {
        for (QModelIndex i = view.model()->index(0, 0); i.isValid(); i = view.indexBelow(i)) {
            if (i.data().toString() == name) {
                return i;
            }
        }
        return QModelIndex();
    };
    auto expectInView = [&](const std::string& step) {
        QApplication::processEvents();
        const QRect label = CurrentLabel(view);
        EXPECT_TRUE(view.viewport()->rect().contains(label))
            << step << ": " << view.currentIndex().data().toString().toStdString() << " at "
            << label.x() << ".." << label.right() << ", view 0.." << view.viewport()->width() - 1
            << ", scrolled " << sideways->value();
    };
    const struct {
        const char* from;
        Qt::Key key;
        const char* to;  // null: wherever the key leads
    } moves[] = {
        {"deep-folder-60", Qt::Key_Up, "deep-folder-59"},
        {"deep-folder-40", Qt::Key_Down, "deep-folder-41"},
        // From the top, where the column was fitted to the shallow rows on screen.
        {"/r", Qt::Key_End, "deep-folder-60"},
        {"deep-folder-60", Qt::Key_Home, "/r"},
        {"deep-folder-20", Qt::Key_PageDown, nullptr},
        {"deep-folder-50", Qt::Key_PageUp, nullptr},
    };
    for (const auto& move : moves) {
        const std::string step =
            std::string(move.from) + " " + QKeySequence(move.key).toString().toStdString();
        view.scrollToTop();
        sideways->setValue(0);
        QApplication::processEvents();
        view.setCurrentIndex(row(move.from));
        QTest::keyClick(&view, move.key);
        if (move.to) {
            EXPECT_EQ(view.currentIndex().data().toString(), move.to) << step;
        }
        EXPECT_NE(view.currentIndex().data().toString(), move.from) << step;
        expectInView(step);
    }

    // A click on a row's blank strip, where its name is off to the right.
    const QModelIndex deep = row("deep-folder-59");
    view.scrollTo(deep);
    sideways->setValue(0);
    QApplication::processEvents();
    const QRect strip = view.visualRect(deep);
    ASSERT_GT(strip.left(), view.viewport()->width()) << "the row's name starts off screen";
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(5, strip.center().y()));
    EXPECT_EQ(view.currentIndex(), deep);
    expectInView("click");
    // The view scrolls to a clicked row once no double click can follow: the name stays.
    QTest::qWait(QApplication::doubleClickInterval() + 200);
    expectInView("after the click");
    // A click on a row whose button and name are in view leaves the view where it is.
    const QModelIndex above = row("deep-folder-54");
    ASSERT_TRUE(view.viewport()->rect().intersects(view.visualRect(above)));
    sideways->setValue(sideways->value() + view.visualRect(above).left() - view.indentation() - 20);
    const int scrolled = sideways->value();
    const QRect name = view.visualRect(above);
    ASSERT_EQ(name.left(), 20 + view.indentation());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, name.topLeft() + QPoint(30, 2));
    QTest::qWait(QApplication::doubleClickInterval() + 200);
    EXPECT_EQ(view.currentIndex(), above);
    EXPECT_EQ(sideways->value(), scrolled);
    expectInView("a click on a name in view");
}

TEST(TamriskView, TheLiveListTakesItsItemsInBatches) {
    CTamriskDoc doc;
    Tree tree(doc);
    CTamriskView& view = *tree.view;
    view.BeginLiveList();
    ASSERT_TRUE(view.ShowsLiveList());
    QSignalSpy inserted(view.model(), &QAbstractItemModel::rowsInserted);
    std::vector<LiveItem> batch{{0, "/wide", 3}};
    for (int i = 0; i < 3000; ++i) {
        batch.push_back({1, QString("sub%1").arg(i, 4, 10, QChar('0')).toStdString(), 0});
    }
    view.AddLiveItems(batch);
    EXPECT_EQ(inserted.count(), 2) << "the root, then its 3000 folders at once";
    const QModelIndex root = view.model()->index(0, 0);
    EXPECT_EQ(view.model()->rowCount() - 1, 3000);
    EXPECT_TRUE(view.isExpanded(root));
    QApplication::processEvents();
    const QModelIndex last = view.model()->index(3000, 0);
    EXPECT_TRUE(view.viewport()->rect().intersects(view.visualRect(last)))
        << "the last one is scrolled into view";
    // What waits is shown by a later call; nothing is lost.
    for (int round = 0; round < 200; ++round) {
        view.AddLiveItems({{1, "more" + std::to_string(round), 0}});
        QTest::qWait(1);
    }
    // The pause after a batch follows the time the batch took, which a slow machine stretches.
    QElapsedTimer waited;
    waited.start();
    while (view.model()->rowCount() - 1 == 3000 && waited.elapsed() < 30000) {
        view.AddLiveItems({});
        QTest::qWait(5);
    }
    EXPECT_GT(view.model()->rowCount() - 1, 3000);
    EXPECT_EQ(view.model()->rowCount() - 1 + view.PendingLiveItems(), 3200);
}

// Adds `count` sub-folders at `level`, below the folder added last before them.
void AddChildren(std::vector<FolderSpec>& f, const char* prefix, int level, int count) {
    for (int i = 0; i < count; ++i) {
        f.push_back({Named(prefix, static_cast<std::size_t>(i)), level, 1, 1});
    }
}

TEST(TreeEdits, ARescanOrATrashElsewhereKeepsTheTopRowWhatIsOpenAndTheCurrentFolder) {
    std::vector<FolderSpec> f{{"/r", 0, 300, 300}, {"a", 1, 100, 100}};
    AddChildren(f, "a", 2, 60);
    f.push_back({"b", 1, 100, 100});
    AddChildren(f, "b", 2, 5);
    f.push_back({"c", 1, 100, 100});
    AddChildren(f, "c", 2, 40);
    CTamriskDoc doc;
    BuildDoc(doc, f);
    Tree t(doc);
    QAbstractItemModelTester tester(&t.view->Model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    const TreeCtrl& tree = doc.GetTreeCtrl();
    auto child = [&](TreeItem parent, int row) { return tree.GetChildAt(parent, row); };
    const TreeItem root = tree.GetRootItem();
    const TreeItem a = child(root, 0);
    const TreeItem b = child(root, 1);
    const TreeItem c = child(root, 2);
    const TreeItem c10 = child(c, 10);
    t.view->scrollTo(t.view->Model().IndexOf(c10), QAbstractItemView::PositionAtTop);
    t.view->setCurrentIndex(t.view->Model().IndexOf(child(c, 15)));
    ASSERT_EQ(t.view->TopItem(), c10);
    const TreeItem current = t.view->CurrentItem();

    // A above the screen goes: everything below moves up 61 rows, the screen does not.
    ASSERT_TRUE(doc.RemoveSubtree(doc.FindFolder(0, a), kSortByName, &t.view->Model()));
    t.view->ShowEdit(TreeItem::kNone, c10, current);
    EXPECT_EQ(t.view->TopItem(), c10);
    EXPECT_EQ(t.view->CurrentItem(), current);

    // B above the screen gains 45 folders, the first of them open.
    CTamriskDoc scan;
    std::vector<FolderSpec> g{{"/r/b", 0, 50, 50}, {"n0", 1, 1, 1}, {"deep", 2, 1, 1}};
    AddChildren(g, "n", 1, 44);
    BuildDoc(scan, g);
    scan.GetTreeCtrl().ExpandItem(scan.m_folders[1].hItem, TreeCtrl::Expand::kExpand);
    std::vector<TreeItem> follow{t.view->TopItem(), t.view->CurrentItem()};
    TreeCtrl scanTree = std::move(scan.GetTreeCtrl());
    ASSERT_TRUE(doc.ReplaceSubtree(doc.FindFolder(0, b), std::move(scan), std::move(scanTree),
                                   kSortByName, &t.view->Model(), &follow));
    t.view->ShowEdit(b, follow[0], follow[1]);
    QApplication::processEvents();
    EXPECT_EQ(t.view->TopItem(), c10);
    EXPECT_EQ(t.view->CurrentItem(), current);
    EXPECT_TRUE(t.view->isExpanded(t.view->Model().IndexOf(b)));
    EXPECT_TRUE(t.view->isExpanded(t.view->Model().IndexOf(tree.GetChildItem(b))))
        << "a new folder the tree has open opens in the view";
    EXPECT_EQ(tree.GetChildCount(b), 45);
    EXPECT_EQ(doc.m_folders[0].dSize, 300 - 100 - 100 + 50);
}

}  // namespace
}  // namespace tamrisk
