// What assistive technology reads of the folder tree's rows and of the share graph's lines: each
// row's size, share and state beside its name, and the graph as a list of the same rows.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <string>
#include <vector>

#include "document/DocBuilder.h"
#include "document/TamriskDoc.h"
#include "scan/ScanWorker.h"
#include "views/ShownTree.h"
#include "views/ui/TamriskList.h"
#include "views/ui/TamriskView.h"

namespace tamrisk {
namespace {

using testing::BuildDoc;

// One document of four folders is shown in the tree view and in the graph, both are asked through
// QAccessible for what they would read out, and every step compares the two against one list of
// expected rows.
TEST(AccessibleRows, TreeRowsAndGraphLinesReadSizeShareAndStateUnderTheDisplayRule) {
    CTamriskDoc doc;
    // The root is open and "a" is closed, so "a1" is not listed until the test expands its parent.
    BuildDoc(doc, {{"/r", 0, 2000000, 2048000, true},
                   {"a", 1, 1500000, 1503232, false},
                   {"a1", 2, 1000, 4096, false},
                   {"b", 1, 500000, 503808, false}});
    const TreeItem b = doc.m_folders[3].hItem;
    // The incomplete image is the only mark of state set here; it is what adds the third part to
    // the description of "b".
    doc.GetTreeCtrl().SetItemImage(b, kImageIncompleteFolder, kImageIncompleteFolder);
    testing::ShownTree shown(doc);
    CTamriskView& view = *shown.view;
    CTamriskList graph(&doc, &view);
    graph.resize(300, 400);
    graph.show();
    QApplication::processEvents();
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(&view);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&graph);
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    // The tree's first child is the header cell, not a row. Qt's default header text is the
    // section number, so "1" would mean that the column has no name of its own.
    const QString header = tree->child(0)->text(QAccessible::Name);
    EXPECT_FALSE(header.isEmpty() || header == "1") << header.toStdString();

    // The tree's rows (name, then what is read beside it), and the graph's lines, one for one.
    auto expectRows = [&](const std::vector<std::pair<std::string, std::string>>& rows,
                          const std::string& step) {
        // The tree counts its header cell as a child and the graph has none, hence the one more
        // here and in the row index below. The counts are asserted first, so the loop does not ask
        // for a child past the end.
        ASSERT_EQ(tree->childCount(), static_cast<int>(rows.size()) + 1) << step;
        ASSERT_EQ(list->childCount(), static_cast<int>(rows.size())) << step;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            QAccessibleInterface* cell = tree->child(static_cast<int>(r) + 1);
            EXPECT_EQ(cell->text(QAccessible::Name).toStdString(), rows[r].first) << step;
            EXPECT_EQ(cell->text(QAccessible::Description).toStdString(), rows[r].second) << step;
            QAccessibleInterface* line = list->child(static_cast<int>(r));
            ASSERT_NE(line, nullptr) << step;
            EXPECT_EQ(line->role(), QAccessible::ListItem) << step;
            // A list item has no second column to read, so its name carries the row's name and
            // description joined in one string.
            EXPECT_EQ(line->text(QAccessible::Name).toStdString(),
                      rows[r].first + "、" + rows[r].second)
                << step;
            EXPECT_EQ(list->indexOfChild(line), static_cast<int>(r)) << step;
            // The accessible rectangle is in screen coordinates and visualRect is in viewport
            // coordinates, so the row's top is mapped before the comparison. Only the height
            // matters, as the graph lies beside the tree.
            EXPECT_EQ(
                line->rect().top(),
                graph.viewport()
                    ->mapToGlobal(
                        view.visualRect(view.model()->index(static_cast<int>(r), 0)).topLeft())
                    .y())
                << step << ": beside its row";
        }
    };
    // The shares follow the sizes shown: rounded, "a" is 1,503,232 of 2,048,000, or 73.4%; exact,
    // it is 1,500,000 of 2,000,000, or 75.0%.
    const struct {
        int cluster;
        std::vector<std::pair<std::string, std::string>> rows;
    } rules[] = {
        {1,
         {{"/r", "2,048,000 Bytes、100.0%"},
          {"a", "1,503,232 Bytes、73.4%"},
          {"b", "503,808 Bytes、24.6%、完全には読めなかったフォルダ"}}},
        {0,
         {{"/r", "2,000,000 Bytes、100.0%"},
          {"a", "1,500,000 Bytes、75.0%"},
          {"b", "500,000 Bytes、25.0%、完全には読めなかったフォルダ"}}},
    };
    for (const auto& rule : rules) {
        // The flag is set with no word to either view, so the texts have to be made from it at the
        // time they are asked for.
        doc.m_nDispByCluster = rule.cluster;
        expectRows(rule.rows, "cluster flag " + std::to_string(rule.cluster));
    }

    // A folder opens: the lines below it move down with their rows, each the same interface.
    QAccessibleInterface* lineOfB = list->child(2);
    // Index 1 is "a". Its child takes row 2 and pushes "b" to row 3; 1,000 of 2,000,000 bytes is
    // 0.05%, read as 0.1%.
    view.expand(view.Model().IndexOf(doc.m_folders[1].hItem));
    expectRows({{"/r", "2,000,000 Bytes、100.0%"},
                {"a", "1,500,000 Bytes、75.0%"},
                {"a1", "1,000 Bytes、0.1%"},
                {"b", "500,000 Bytes、25.0%、完全には読めなかったフォルダ"}},
               "a opened");
    // The interface belongs to the item and not to the position: a reader that holds the line of
    // "b" still holds it after the move.
    EXPECT_EQ(list->child(3), lineOfB);
}

}  // namespace
}  // namespace tamrisk
