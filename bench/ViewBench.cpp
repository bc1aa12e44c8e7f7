// Times the result views: what each command costs the user-interface thread in all (its processor
// time, the repaints it causes included) and the longest stretch the window did not answer.
//
// On results built in memory (the views alone, as the frame drives them):
//
//   tamrisk-bench-view [FOLDERS...] [--chain=DEPTH...]     (default: 100000 1000000)
//
// FOLDERS gives the document benchmark's results of that many folders; --chain=DEPTH a chain of
// DEPTH folders with a leaf beside every link. For each, in the state the step before left: the
// result shown as a scan's end shows it (taken over, ordered by size, the root open), expand all,
// by name, by size, the cluster toggle twice, fold, expand all, expand all again (nothing to
// open), 30 scroll steps of 3 rows, the scroll bar to its end, and a folder of ten folders moved
// to the trash (the document's part and the view's, without the disk).
//
// On folder trees on disk (the user's path through the whole window): START, expand all through
// its menu command, then by name, by size, the cluster toggle twice, fold, expand all, START
// again, expand all, and a folder dropped on the tree, each in the state the one before left.
//
//   tamrisk-bench-view --tree=DIR [--tree=DIR ...]
//
// The platform is Qt's offscreen one unless QT_QPA_PLATFORM says otherwise (xcb under Xvfb). The
// program uses only what the views offered before the tree became a list of its rows, so that
// the same source measures a build from before.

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
#include "document/TreeOrdering.h"
#include "frame/ui/MainFrame.h"
#include "resources/Resources.h"
#include "resources/ui/DriveImages.h"
#include "views/ui/TamriskList.h"
#include "views/ui/TamriskView.h"

namespace {

using namespace tamrisk;
using bench::Busy;
using bench::FindSubtree;
using bench::Measure;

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

void PrintHeading() {
    std::printf("  %-10s %9s %12s %10s\n", "step", "UI cpu", "longest busy", "total");
}

void Print(const char* name, const Busy& busy) {
    std::printf("  %-10s %8.3fs %11.3fs %9.3fs\n", name, busy.cpu, busy.longest, busy.total);
    std::fflush(stdout);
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
            PrintHeading();
            headed = true;
        }
        Print(name, busy);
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

// The views alone on a result in memory, as the frame drives them.
void BenchResult(const std::string& name, ScanResult result, TreeCtrl tree) {
    CTamriskDoc doc;
    QPixmap images = DriveImageStrip();
    QSplitter window;
    window.resize(1000, 700);
    auto* view = new CTamriskView(&doc, &images, &window);
    auto* graph = new CTamriskList(&doc, view, &window);
    window.addWidget(view);
    window.addWidget(graph);
    window.setSizes({400, 600});
    window.show();
    view->ShowResult();
    QApplication::processEvents();
    std::printf("%s, platform %s\n", name.c_str(),
                QGuiApplication::platformName().toUtf8().constData());
    PrintHeading();

    auto now = [] { return true; };
    auto step = [&](const char* label, const std::function<void()>& f) {
        Print(label, Measure(f, now));
    };
    auto sort = [&](int type) {
        view->BeginReorder();
        SortTree(doc, type);
        view->EndReorder();
        graph->RepaintAll();
    };
    step("show", [&] {
        doc.AdoptScan(std::move(result), std::move(tree));
        SortTree(doc, kSortBySize);
        view->ShowResult();
        graph->RepaintAll();
    });
    step("expand", [&] { view->ExpandAllFolders(); });
    step("by-name", [&] { sort(kSortByName); });
    step("by-size", [&] { sort(kSortBySize); });
    for (int i = 0; i < 2; ++i) {
        step("cluster", [&] {
            doc.m_nDispByCluster = doc.m_nDispByCluster == 1 ? 0 : 1;
            sort(kSortBySize);
        });
    }
    step("fold", [&] { view->FoldFolders(); });
    step("expand", [&] { view->ExpandAllFolders(); });
    step("expand", [&] { view->ExpandAllFolders(); });
    step("scroll", [&] {
        for (int i = 0; i < 30; ++i) {
            view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() + 3);
            window.repaint();
        }
    });
    step("to-end", [&] {
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        window.repaint();
    });
    const int record = FindSubtree(doc, 10);
    if (record > 0) {
        step("trash", [&] {
            const TreeItem top = view->TopItem();
            const TreeItem current = view->CurrentItem();
            doc.RemoveSubtree(record, kSortBySize, &view->Model());
            view->ShowEdit(TreeItem::kNone, top, current);
            graph->RepaintAll();
        });
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    g_nThreshold = 10;
    g_crLargeColor = Rgb(255, 0, 0);
    g_crSmallColor = Rgb(0, 192, 0);
    g_nSortType = kSortBySize;
    std::vector<std::string> trees;
    std::vector<int> sizes;
    std::vector<int> chains;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--tree=", 7) == 0) {
            trees.emplace_back(argv[i] + 7);
        } else if (std::strncmp(argv[i], "--chain=", 8) == 0) {
            chains.push_back(std::atoi(argv[i] + 8));
        } else {
            sizes.push_back(std::atoi(argv[i]));
        }
    }
    if (!trees.empty()) {
        for (const std::string& dir : trees) {
            BenchTree(dir);
        }
        return 0;
    }
    if (sizes.empty() && chains.empty()) {
        sizes = {100000, 1000000};
    }
    for (int n : sizes) {
        ScanResult result;
        TreeCtrl tree;
        bench::BuildSyntheticScan(n, &result, &tree);
        BenchResult(std::to_string(n) + " folders in memory", std::move(result), std::move(tree));
    }
    for (int depth : chains) {
        ScanResult result;
        TreeCtrl tree;
        bench::BuildSyntheticChain(depth, &result, &tree);
        BenchResult("a chain of " + std::to_string(depth) + " levels in memory", std::move(result),
                    std::move(tree));
    }
    return 0;
}
