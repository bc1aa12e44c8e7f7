// Times the result views on a generated result of many folders under Qt's offscreen platform:
// the tree and the graph shown after a scan, a page of scrolling, the sorts, fold and expand all,
// each with the repaint it causes.
//
//   QT_QPA_PLATFORM=offscreen tamrisk-bench-view [FOLDERS...]      (default: 100000 1000000)

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QSplitter>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "SyntheticResult.h"
#include "app/Settings.h"
#include "document/TamriskDoc.h"
#include "resources/DriveImages.h"
#include "views/TamriskList.h"
#include "views/TamriskView.h"
#include "views/TreeOrdering.h"

namespace {

using namespace tamrisk;

// Wall time of `f` and of the repaint it leaves pending.
double Seconds(QWidget* window, const std::function<void()>& f) {
    QElapsedTimer timer;
    timer.start();
    f();
    window->repaint();
    QApplication::processEvents();
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    const std::vector<int> sizes = bench::FolderCounts(argc, argv);
    g_nBaseUnit = 0;
    g_nDispByCluster = 1;
    g_nThreshold = 10;
    g_crLargeColor = Rgb(255, 0, 0);
    g_crSmallColor = Rgb(0, 192, 0);
    std::printf("%-9s %9s %9s %9s %9s %9s %9s %9s %12s\n", "folders", "show", "scroll", "by-size",
                "by-name", "fold", "expand", "sort(exp)", "qt-expandAll");
    for (int n : sizes) {
        CTamriskDoc doc;
        bench::BuildSyntheticResult(doc, n);
        SortTree(doc, kSortBySize);
        // As a scan leaves it: the root open, the rest closed.
        doc.GetTreeCtrl().ExpandItem(doc.GetTreeCtrl().GetRootItem(), TreeCtrl::Expand::kExpand);

        QPixmap images = DriveImageStrip();
        QSplitter window;
        window.resize(1000, 700);
        auto* tree = new CTamriskView(&doc, &images, &window);
        auto* graph = new CTamriskList(&doc, tree, &window);
        window.addWidget(tree);
        window.addWidget(graph);
        window.show();
        QApplication::processEvents();

        double show = Seconds(&window, [&] { tree->ShowResult(); });
        // A page of scrolling: 30 steps of 3 rows down the wide folder's children.
        tree->expand(
            tree->Model().IndexOf(doc.GetTreeCtrl().GetChildItem(doc.GetTreeCtrl().GetRootItem())));
        double scroll = Seconds(&window, [&] {
            for (int i = 0; i < 30; ++i) {
                tree->verticalScrollBar()->setValue(tree->verticalScrollBar()->value() + 3);
                window.repaint();
            }
        });
        auto sort = [&](int type) {
            tree->BeginReorder();
            SortTree(doc, type);
            tree->EndReorder();
            graph->RepaintAll();
        };
        double byName = Seconds(&window, [&] { sort(kSortByName); });
        double bySize = Seconds(&window, [&] { sort(kSortBySize); });
        double fold = Seconds(&window, [&] { tree->FoldFolders(); });
        double expand = Seconds(&window, [&] { tree->ExpandAllFolders(); });
        double sortExpanded = Seconds(&window, [&] { sort(kSortByName); });
        // The view's own expandAll on the same rows, for comparison.
        tree->collapseAll();
        QApplication::processEvents();
        double qtExpand = Seconds(&window, [&] { tree->expandAll(); });
        std::printf("%-9d %8.3fs %8.3fs %8.3fs %8.3fs %8.3fs %8.3fs %8.3fs %11.3fs\n", n, show,
                    scroll, bySize, byName, fold, expand, sortExpanded, qtExpand);
    }
    return 0;
}
