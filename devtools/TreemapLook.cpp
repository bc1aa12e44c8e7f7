// tamrisk-treemap-look [--dark] [--zoom] [--seconds=N] TREE: the treemap of TREE in a window of its
// own, to look at (and take a screenshot of) on a real display. It scans TREE with all cores,
// orders it by size as the window does, shows its map (1000 x 700) with the status line that
// names the tile under the mouse, makes the largest folder's largest folder current (outlined),
// points at a tile there and shows its tip. --dark gives the window a dark palette, --zoom zooms
// into the largest folder first. The window closes after N seconds (default 30).
//
// Exit status: 0 when the window was shown; 1 when TREE gave no result; 2 for a usage error.

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QStyleFactory>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DarkPalette.h"
#include "app/Settings.h"
#include "app/ui/TamriskApp.h"
#include "document/TamriskDoc.h"
#include "document/TreeOrdering.h"
#include "scan/ScanJob.h"
#include "views/ui/TreemapView.h"

namespace tamrisk {
namespace {

// The first (the largest) folder tile in `tile`, or -1.
int LargestFolder(const TreemapLayout& layout, int tile) {
    for (int c : layout.ChildrenOf(tile)) {
        if (layout.Tile(c).GetKind() == TreemapTile::kFolder) {
            return c;
        }
    }
    return -1;
}

struct Options {
    bool dark = false;
    bool zoom = false;
    int seconds = 30;
    std::string folder;
};

// The options of the command line; no folder when they are not understood.
Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dark") == 0) {
            o.dark = true;
        } else if (std::strcmp(argv[i], "--zoom") == 0) {
            o.zoom = true;
        } else if (std::strncmp(argv[i], "--seconds=", 10) == 0) {
            o.seconds = std::atoi(argv[i] + 10);
        } else if (o.folder.empty() && argv[i][0] != '-') {
            o.folder = argv[i];
        } else {
            o.folder.clear();
            break;
        }
    }
    return o;
}

// Points at the middle of the current tile, as the mouse would, and asks for its tip.
void PointAtCurrent(CTreemapView* map) {
    map->EnsurePicture();
    const int tile = map->CurrentTile();
    if (tile < 0) {
        return;
    }
    const TreemapTile& t = map->Layout().Tile(tile);
    const QPoint at(static_cast<int>((t.x0 + t.x1) / 2), static_cast<int>((t.y0 + t.y1) / 2));
    QMouseEvent move(QEvent::MouseMove, at, map->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(map, &move);
    QHelpEvent tip(QEvent::ToolTip, at, map->mapToGlobal(at));
    QApplication::sendEvent(map, &tip);
}

// The folder scanned with all cores into `doc`, ordered by size as the window orders it.
void Scan(const std::string& folder, CTamriskDoc& doc) {
    ScanRequest request;
    request.folder = folder;
    ScanJob job;
    job.Run(request);
    TreeCtrl tree;
    ScanResult result = job.TakeResult(&tree);
    doc.AdoptScan(std::move(result), std::move(tree));
    SortTree(doc, kSortBySize);
}

int Run(int argc, char** argv) {
    const Options options = Parse(argc, argv);
    const std::string& folder = options.folder;
    if (folder.empty()) {
        std::fprintf(stderr, "usage: tamrisk-treemap-look [--dark] [--zoom] [--seconds=N] TREE\n");
        return 2;
    }
    CTamriskApp app(argc, argv);
    app.UseLanguage(kLanguageJapanese);
    LoadSettingsFrom([](const char*, const char*) { return std::optional<std::string>(); });
    if (options.dark) {
        QApplication::setStyle(QStyleFactory::create("Fusion"));
        QApplication::setPalette(DarkPalette());
    }

    CTamriskDoc doc(DisplayRuleFromSettings());
    Scan(folder, doc);
    if (doc.m_folders.empty()) {
        std::fprintf(stderr, "tamrisk-treemap-look: %s gave no result\n", folder.c_str());
        return 1;
    }

    QWidget window;
    window.setWindowTitle(QString::fromStdString("Treemap - " + folder));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* map = new CTreemapView(&doc);
    auto* status = new QLabel;
    layout->addWidget(map, 1);
    layout->addWidget(status);
    QObject::connect(map, &CTreemapView::TileHovered, status, &QLabel::setText);
    QObject::connect(map, &CTreemapView::FolderSelected, map, &CTreemapView::SetCurrentItem);
    window.resize(1000, 700);
    window.show();

    map->ShowResult();
    map->EnsurePicture();
    const int big = LargestFolder(map->Layout(), 0);
    if (options.zoom && big >= 0) {
        map->ZoomInto(map->Layout().Tile(big).item);
        map->EnsurePicture();
    }
    const int from = options.zoom ? 0 : big;
    const int current = from < 0 ? -1 : LargestFolder(map->Layout(), from);
    if (current >= 0) {
        map->SetCurrentItem(map->Layout().Tile(current).item);
    }
    map->setFocus();
    QTimer::singleShot(500, map, [map] { PointAtCurrent(map); });
    QTimer::singleShot(options.seconds * 1000, &app, &QApplication::quit);
    app.exec();
    return 0;
}

}  // namespace
}  // namespace tamrisk

int main(int argc, char** argv) {
    return tamrisk::Run(argc, argv);
}
