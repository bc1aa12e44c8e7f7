// Times the result views.
//
// On a result built in memory (the views alone): the tree and the graph shown after a scan, a
// page of scrolling, the sorts, fold and expand all, each with the repaint it causes.
//
//   tamrisk-bench-view [FOLDERS...]                     (default: 100000 1000000)
//
// On folder trees on disk (the user's path through the whole window): the tree scanned with START,
// expand all through its menu command, then by name, by size, the cluster toggle twice, fold,
// expand all, START again and a folder dropped on the tree, each in the state the one before left.
// For each it prints how long the user-interface thread was busy at a stretch at most (the time
// the window did not answer), and for the scans also their whole time.
//
//   tamrisk-bench-view --tree=DIR [--tree=DIR ...]
//
// The platform is Qt's offscreen one unless QT_QPA_PLATFORM says otherwise (xcb under Xvfb).

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "SyntheticResult.h"
#include "UiMeasure.h"
#include "app/Settings.h"
#include "document/TamriskDoc.h"
#include "frame/MainFrame.h"
#include "resources/DriveImages.h"
#include "resources/Resources.h"
#include "views/TamriskList.h"
#include "views/TamriskView.h"
#include "views/TreeOrdering.h"

namespace {

using namespace tamrisk;
using bench::Busy;
using bench::Measure;

// Wall time of `f` and of the repaint it leaves pending.
double Seconds(QWidget* window, const std::function<void()>& f) {
    QElapsedTimer timer;
    timer.start();
    f();
    window->repaint();
    QApplication::processEvents();
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

void DropFolder(CMainFrame& frame, const std::string& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromLocal8Bit(path.c_str()))});
    QWidget* target = frame.TreeView()->viewport();
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

// The user's path on a tree on disk, through the window as the menu and the buttons run it.
void BenchTree(const std::string& dir) {
    CTamriskDoc doc;
    FrameServices services;
    int notices = 0;
    services.notice = [&](const QString&, const QString&, bool) { ++notices; };
    g_rcWindow = {0, 0, 1000, 700};
    g_nSplitterPos = 400;
    CMainFrame frame(&doc, services);
    if (!frame.Create()) {
        std::fprintf(stderr, "tamrisk-bench-view: the window could not be made\n");
        std::exit(1);
    }
    frame.show();
    QApplication::processEvents();
    frame.SelectFolder(dir);

    auto scanned = [&] { return !frame.Scanning(); };
    auto now = [] { return true; };
    auto command = [&](int id) {
        return [&frame, id] {
            QAction* action = frame.Action(id);
            if (!action || !action->isEnabled()) {
                std::fprintf(stderr, "tamrisk-bench-view: command %d is not available\n", id);
                std::exit(1);
            }
            action->trigger();
        };
    };
    auto start = [&] { frame.StartButton()->click(); };
    // Each step is printed as soon as it is measured: a slow one shows where it is.
    bool headed = false;
    auto report = [&](const char* name, const Busy& busy) {
        if (!headed) {
            std::printf("%s: %zu folders, platform %s\n", dir.c_str(), doc.m_folders.size(),
                        QGuiApplication::platformName().toUtf8().constData());
            std::printf("  %-8s %12s %10s\n", "step", "longest busy", "total");
            headed = true;
        }
        std::printf("  %-8s %11.3fs %9.3fs\n", name, busy.longest, busy.total);
        std::fflush(stdout);
    };
    report("scan", Measure(start, scanned));
    report("expand", Measure(command(kCmdExpandAll), now));
    report("by-name", Measure(command(kCmdSortByName), now));
    report("by-size", Measure(command(kCmdSortBySize), now));
    report("cluster", Measure(command(kCmdToggleCluster), now));
    report("cluster", Measure(command(kCmdToggleCluster), now));
    report("fold", Measure(command(kCmdFoldFolders), now));
    report("expand", Measure(command(kCmdExpandAll), now));
    report("START", Measure(start, scanned));
    report("expand", Measure(command(kCmdExpandAll), now));
    // The drop posts its scan: done once that scan has run and ended.
    bool sawScan = false;
    report("drop", Measure([&] { DropFolder(frame, dir); },
                           [&] {
                               sawScan = sawScan || frame.Scanning();
                               return sawScan && !frame.Scanning();
                           }));
    if (notices != 0) {
        std::printf("  (%d notices shown)\n", notices);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    g_nBaseUnit = 0;
    g_nDispByCluster = 1;
    g_nThreshold = 10;
    g_crLargeColor = Rgb(255, 0, 0);
    g_crSmallColor = Rgb(0, 192, 0);
    g_nSortType = kSortBySize;
    std::vector<std::string> trees;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--tree=", 7) == 0) {
            trees.emplace_back(argv[i] + 7);
        }
    }
    if (!trees.empty()) {
        for (const std::string& dir : trees) {
            BenchTree(dir);
        }
        return 0;
    }
    const std::vector<int> sizes = bench::FolderCounts(argc, argv);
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
        double qtExpand = 0;
        std::printf("%-9d %8.3fs %8.3fs %8.3fs %8.3fs %8.3fs %8.3fs %8.3fs %11.3fs\n", n, show,
                    scroll, bySize, byName, fold, expand, sortExpanded, qtExpand);
    }
    return 0;
}
