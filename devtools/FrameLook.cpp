// tamrisk-frame-look [--dark] [--files=FOLDER] [--seconds=N] TREE: the main window with its
// treemap pane, to look at (and take a screenshot of) on a real display. It makes the window as
// the program does (Japanese texts and font, the default settings, never the user's, the treemap
// shown), 1200 x 800, scans TREE, makes the largest folder's largest folder current (selected in
// the tree, outlined in the map) and points the mouse at it, so that the status bar names it.
// --files=FOLDER opens the window of FOLDER's own files (a folder of the result) beside it;
// --newest shows the newest file's date in the graph; --kinds opens the kinds of files beside it
// with the largest files narrowed to the first kind; --dark gives the program a dark palette.
// The window closes after N seconds (default 30).
//
// Exit status: 0 when the window was shown; 1 when TREE gave no result or FOLDER is not in it;
// 2 for a usage error.

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QStyleFactory>
#include <QTableView>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DarkPalette.h"
#include "app/Settings.h"
#include "app/ui/TamriskApp.h"
#include "document/TamriskDoc.h"
#include "frame/ui/MainFrame.h"
#include "resources/Resources.h"
#include "views/ui/FileKindsDialog.h"
#include "views/ui/FolderFilesDialog.h"
#include "views/ui/LargestFilesDialog.h"
#include "views/ui/TamriskView.h"
#include "views/ui/TreemapView.h"

namespace tamrisk {
namespace {

struct Options {
    bool dark = false;
    bool newest = false;
    bool kinds = false;
    int seconds = 30;
    std::string files;
    std::string folder;
};

// The options of the command line; no folder when they are not understood.
Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dark") == 0) {
            o.dark = true;
        } else if (std::strcmp(argv[i], "--newest") == 0) {
            o.newest = true;
        } else if (std::strcmp(argv[i], "--kinds") == 0) {
            o.kinds = true;
        } else if (std::strncmp(argv[i], "--seconds=", 10) == 0) {
            o.seconds = std::atoi(argv[i] + 10);
        } else if (std::strncmp(argv[i], "--files=", 8) == 0) {
            o.files = argv[i] + 8;
        } else if (o.folder.empty() && argv[i][0] != '-') {
            o.folder = argv[i];
        } else {
            o.folder.clear();
            break;
        }
    }
    return o;
}

// The first (the largest) folder tile in `tile`, or -1.
int LargestFolder(const TreemapLayout& layout, int tile) {
    for (int c : layout.ChildrenOf(tile)) {
        if (layout.Tile(c).GetKind() == TreemapTile::kFolder) {
            return c;
        }
    }
    return -1;
}

// The item of the folder at `path` in the result; kNone when it is not there.
TreeItem FolderAt(const CTamriskDoc& doc, const std::string& path) {
    for (std::size_t i = 0; i < doc.m_folders.size(); ++i) {
        if (!FolderArray::IsFree(doc.m_folders[i]) && doc.m_folders.PathOf(i) == path) {
            return doc.m_folders[i].hItem;
        }
    }
    return TreeItem::kNone;
}

int Run(int argc, char** argv) {
    const Options options = Parse(argc, argv);
    if (options.folder.empty()) {
        std::fprintf(stderr,
                     "usage: tamrisk-frame-look [--dark] [--newest] [--kinds] [--files=FOLDER] "
                     "[--seconds=N] TREE\n");
        return 2;
    }
    CTamriskApp app(argc, argv);
    app.UseLanguage(kLanguageJapanese);
    LoadSettingsFrom([](const char*, const char*) { return std::optional<std::string>(); });
    g_rcWindow = {0, 0, 1200, 800};
    g_nSplitterPos = 420;
    g_bTreemap = 1;
    g_bShowNewest = options.newest ? 1 : 0;
    g_strStartFolder.clear();
    if (options.dark) {
        QApplication::setStyle(QStyleFactory::create("Fusion"));
        QApplication::setPalette(DarkPalette());
    }

    CTamriskDoc doc(DisplayRuleFromSettings());
    CMainFrame frame(&doc);
    if (!frame.Create()) {
        std::fprintf(stderr, "tamrisk-frame-look: the window could not be made\n");
        return 1;
    }
    frame.show();
    frame.SelectFolder(options.folder);
    frame.OnCommand(kCmdStartScan);
    QElapsedTimer timer;
    timer.start();
    while (frame.Scanning() && timer.elapsed() < 120000) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    if (frame.Scanning() || doc.m_folders.empty()) {
        frame.FinishScan();
        std::fprintf(stderr, "tamrisk-frame-look: %s gave no result\n", options.folder.c_str());
        return 1;
    }
    frame.activateWindow();

    CTreemapView* map = frame.Treemap();
    map->EnsurePicture();
    const int big = LargestFolder(map->Layout(), 0);
    const int current = big < 0 ? -1 : LargestFolder(map->Layout(), big);
    if (current >= 0) {
        frame.TreeView()->RevealFolder(map->Layout().Tile(current).item);
    }
    map->setFocus();
    QTimer::singleShot(500, map, [map] {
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
    });
    if (!options.files.empty()) {
        const TreeItem folder = FolderAt(doc, options.files);
        if (folder == TreeItem::kNone) {
            std::fprintf(stderr, "tamrisk-frame-look: %s is not in the result\n",
                         options.files.c_str());
            return 1;
        }
        frame.OnFolderFiles(folder);
        frame.FolderFiles()->move(frame.x() + 240, frame.y() + 160);
    }
    if (options.kinds) {
        frame.OnCommand(kCmdFileKinds);
        CFileKindsDialog* kinds = frame.FileKinds();
        kinds->move(frame.x() + 800, frame.y() + 40);
        const QModelIndex first = kinds->Table()->model()->index(0, 0);
        kinds->Table()->setCurrentIndex(first);
        emit kinds->Table()->activated(first);
        frame.LargestFiles()->move(frame.x() + 40, frame.y() + 420);
        kinds->raise();
    }
    QTimer::singleShot(options.seconds * 1000, &app, &QApplication::quit);
    app.exec();
    return 0;
}

}  // namespace
}  // namespace tamrisk

int main(int argc, char** argv) {
    return tamrisk::Run(argc, argv);
}
