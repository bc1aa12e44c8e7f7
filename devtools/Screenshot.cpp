// tamrisk-screenshot OUT.png TREE: the picture of the window for the README. It makes the main
// window as the program does (Japanese texts and font, the default settings, never the user's),
// selects the folder TREE, scans it, opens the root and the biggest folders as far as the tree
// has room for them, and writes the window's pixels to OUT.png. It needs no display (Qt's
// offscreen platform unless QT_QPA_PLATFORM says otherwise).
//
// The drive panel shows "/", TREE as a fixed drive of its own (so that the scan is a drive's and
// the chooser shows TREE's folders), and /dev/shm as the RAM disk it is, when it is one.
//
// Exit status: 0 when OUT.png was written; 1 when the picture could not be made (no Japanese
// font, a warning from the window, a scan that does not end, a write that fails); 2 for a usage
// error.

#include <sys/stat.h>
#include <sys/vfs.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPixmap>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Settings.h"
#include "app/ui/TamriskApp.h"
#include "document/TamriskDoc.h"
#include "frame/ui/FolderListBox.h"
#include "frame/ui/MainFrame.h"
#include "platform/DriveList.h"
#include "resources/Resources.h"
#include "views/ui/TamriskView.h"

namespace tamrisk {
namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 640;
constexpr int kSplitterPos = 330;
// How many of the root's folders are opened at most, biggest first.
constexpr int kFoldersToOpen = 4;
constexpr int kScanTimeoutMs = 60000;

int Fail(const char* what, const QString& detail = QString()) {
    std::fprintf(stderr, "tamrisk-screenshot: %s%s%s\n", what, detail.isEmpty() ? "" : ": ",
                 qPrintable(detail));
    return 1;
}

bool IsRamDisk(const char* path) {
    struct statfs fs {};
    constexpr long kTmpfsMagic = 0x01021994;
    return ::statfs(path, &fs) == 0 && static_cast<long>(fs.f_type) == kTmpfsMagic;
}

std::vector<Drive> Drives(const std::string& tree) {
    std::vector<Drive> drives{{"/", kDriveFixed}, {tree, kDriveFixed}};
    if (IsRamDisk("/dev/shm")) {
        drives.push_back({"/dev/shm", kDriveRamDisk});
    }
    std::sort(drives.begin(), drives.end(),
              [](const Drive& a, const Drive& b) { return a.name < b.name; });
    return drives;
}

// Opens the root's biggest folders, first to last in the tree's order (by size), as long as every
// row then still fits on the screen.
void OpenBiggestFolders(CTamriskView& view) {
    const TreeCtrl* tree = view.Model().Tree();
    const TreeItem root = tree ? tree->GetRootItem() : TreeItem::kNone;
    if (root == TreeItem::kNone) {
        return;
    }
    view.expand(view.Model().IndexOf(root));
    const int rowHeight = std::max(1, view.RowHeight());
    const int roomRows = view.viewport()->height() / rowHeight;
    int rows = 1 + tree->GetChildCount(root);
    int opened = 0;
    for (int i = 0; i < tree->GetChildCount(root) && opened < kFoldersToOpen; ++i) {
        const TreeItem folder = tree->GetChildAt(root, i);
        const int more = tree->GetChildCount(folder);
        if (more == 0 || rows + more > roomRows) {
            continue;
        }
        view.expand(view.Model().IndexOf(folder));
        rows += more;
        ++opened;
    }
}

int Run(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tamrisk-screenshot OUT.png TREE\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QFileInfo treeInfo(QString::fromLocal8Bit(argv[2]));
    if (!treeInfo.isDir()) {
        std::fprintf(stderr, "tamrisk-screenshot: not a folder: %s\n", argv[2]);
        return 2;
    }
    // The path as the scan will name it: absolute, without symbolic links.
    const std::string tree = treeInfo.canonicalFilePath().toLocal8Bit().toStdString();
    if (tree == "/") {
        std::fprintf(stderr, "tamrisk-screenshot: TREE must be a folder below /\n");
        return 2;
    }

    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    CTamriskApp app(argc, argv);
    // A picture with empty boxes for every Japanese character is no picture of the program.
    if (!app.UseLanguage(kLanguageJapanese)) {
        return Fail("no Japanese font (IPAPGothic); install fonts-ipafont-gothic");
    }

    // The defaults, never the settings of whoever runs this; then the picture's size.
    LoadSettingsFrom([](const char*, const char*) { return std::optional<std::string>(); });
    g_rcWindow = {0, 0, kWidth, kHeight};
    g_nSplitterPos = kSplitterPos;
    g_strStartFolder.clear();

    CTamriskDoc doc;
    QString warning;
    FrameServices services;
    services.listDrives = [&tree] { return Drives(tree); };
    services.notice = [&warning](const QString& text, const QString&, bool) {
        if (warning.isEmpty()) {
            warning = text;
        }
    };
    CMainFrame frame(&doc, services);
    if (!frame.Create()) {
        return Fail("the window could not be made");
    }
    frame.OnCommand(kCmdFileNew);
    frame.show();
    QApplication::processEvents();
    // The frame takes its window manager's margins off the stored size; offscreen there is no
    // window manager to draw them, so the picture gets the whole size.
    frame.resize(kWidth, kHeight);
    QApplication::processEvents();

    frame.SelectFolder(tree);
    if (frame.FolderList()->SelectedText() != tree) {
        return Fail("the folder could not be selected",
                    QString::fromStdString(frame.FolderList()->SelectedText()));
    }
    frame.OnCommand(kCmdStartScan);
    if (!frame.Scanning()) {
        return Fail("the scan did not start");
    }
    QElapsedTimer timer;
    timer.start();
    while (frame.Scanning() && timer.elapsed() < kScanTimeoutMs) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    if (frame.Scanning()) {
        frame.FinishScan();
        return Fail("the scan did not end within a minute");
    }
    if (!warning.isEmpty()) {
        return Fail("the window warned", warning);
    }
    if (doc.m_folders.empty()) {
        return Fail("the scan found nothing");
    }

    OpenBiggestFolders(*frame.TreeView());
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    if (!warning.isEmpty()) {
        return Fail("the window warned", warning);
    }
    const QPixmap picture = frame.grab();
    if (picture.isNull() || !picture.save(out, "PNG")) {
        return Fail("cannot write", out);
    }
    std::printf("%s: %d x %d\n", qPrintable(QDir::toNativeSeparators(out)), picture.width(),
                picture.height());
    return 0;
}

}  // namespace
}  // namespace tamrisk

int main(int argc, char** argv) {
    return tamrisk::Run(argc, argv);
}
