// Times the commands that change a result in place, through the window as the user runs them.
//
//   tamrisk-bench-actions --tree=DIR [--tree=DIR ...]
//
// For each tree: START (the scan), then twice, once as the user left the tree after opening the
// way to a folder and once after 全フォルダを展開する (expand all): a folder whose subtree holds
// ten folders is made current, one more folder with a file is made in it on disk, このフォルダを
// 再調査 (F5) rescans it, and ごみ箱に移動 (Delete, the question answered yes) moves it to a trash
// beside the tree (DIR-bench-trash, on the same mount; XDG_DATA_HOME points there). Then, all
// open still, the root's largest folder is rescanned the same way. Each step runs from the event
// loop as the key runs it; the program prints the user-interface thread's processor time for the
// step in all, the longest stretch it was busy without returning to its event loop, and the
// step's whole time. At the end the folders are put back where they were and the added folders
// go, so the tree can be used again.
//
// The platform is Qt's offscreen one unless QT_QPA_PLATFORM says otherwise (xcb under Xvfb).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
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
#include "views/ui/TamriskView.h"

namespace {

using namespace tamrisk;
using bench::Busy;
using bench::FindSubtree;
using bench::Measure;

// What puts the tree being measured back as it was; a failure runs it too.
std::function<void()> g_putBack;

void Fail(const char* what) {
    std::fprintf(stderr, "tamrisk-bench-actions: %s\n", what);
    if (g_putBack) {
        g_putBack();
    }
    std::exit(1);
}

// Folders are reached one name at a time from /, so that a folder of a chain deeper than PATH_MAX
// is reached too. Returns a descriptor of `path`'s folder (the caller closes it), or -1.
int OpenFolder(const std::string& path) {
    int fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::size_t at = 1;
    while (fd >= 0 && at < path.size()) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        const std::string name = path.substr(at, end - at);
        const int next =
            ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        fd = next;
        at = end + 1;
    }
    return fd;
}

// `path` split into the folder that holds it and its name.
std::pair<std::string, std::string> SplitLast(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
}

// Makes a folder "bench-added" with one file in the folder `path`; false when it cannot.
bool AddFolder(const std::string& path) {
    const int fd = OpenFolder(path);
    if (fd < 0) {
        return false;
    }
    bool ok = ::mkdirat(fd, "bench-added", 0755) == 0;
    const int dir = ok ? ::openat(fd, "bench-added", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    const int file =
        dir >= 0 ? ::openat(dir, "file.bin", O_WRONLY | O_CREAT | O_CLOEXEC, 0644) : -1;
    static const char kText[] = "added by tamrisk-bench-actions\n";
    ok = file >= 0 &&
         ::write(file, kText, sizeof kText - 1) == static_cast<ssize_t>(sizeof kText - 1);
    for (int d : {file, dir, fd}) {
        if (d >= 0) {
            ::close(d);
        }
    }
    return ok;
}

// Removes what AddFolder made in `path`, where it still is.
void RemoveAdded(const std::string& path) {
    const int fd = OpenFolder(path);
    if (fd < 0) {
        return;
    }
    const int dir = ::openat(fd, "bench-added", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::unlinkat(dir, "file.bin", 0);
        ::close(dir);
        ::unlinkat(fd, "bench-added", AT_REMOVEDIR);
    }
    ::close(fd);
}

// Moves `from` back to `to`, each reached one name at a time.
void MoveBack(const std::string& from, const std::string& to) {
    const auto [fromParent, fromName] = SplitLast(from);
    const auto [toParent, toName] = SplitLast(to);
    const int a = OpenFolder(fromParent);
    const int b = OpenFolder(toParent);
    if (a >= 0 && b >= 0) {
        ::renameat(a, fromName.c_str(), b, toName.c_str());
    }
    for (int d : {a, b}) {
        if (d >= 0) {
            ::close(d);
        }
    }
}

// A path to print: a chain's is shortened.
std::string Shown(const std::string& path) {
    return path.size() <= 160 ? path : path.substr(0, 60) + "/.../" + path.substr(path.size() - 60);
}

struct Moved {
    std::string from;  // where the folder was
    std::string to;    // where it is in the trash
};

void BenchTree(const std::string& dir) {
    const std::string trash = dir + "-bench-trash";
    std::filesystem::create_directories(trash);
    setenv("XDG_DATA_HOME", trash.c_str(), 1);

    CTamriskDoc doc;
    FrameServices services;
    int notices = 0;
    services.notice = [&](const QString& text, const QString&, bool) {
        std::fprintf(stderr, "  notice: %s\n", text.toUtf8().constData());
        ++notices;
    };
    std::vector<Moved> moved;
    services.pathActions.notice = services.notice;  // the message after a move, among them
    services.pathActions.confirm = [](const QString&, const QString&) { return true; };
    // The message after a move (where the space went) is noted, not shown: a message box would
    // wait for a click.
    int moveMessages = 0;
    QString lastMessage;
    services.pathActions.notice = [&](const QString& text, const QString&, bool) {
        ++moveMessages;
        lastMessage = text;
    };
    services.pathActions.moveToTrash = [&](const std::string& path) {
        TrashResult r = MoveToTrash(path, TrashHome::FromEnvironment());
        if (r.ok) {
            moved.push_back({path, r.trashedAs});
        }
        return r;
    };
    g_rcWindow = {0, 0, 1000, 700};
    g_nSplitterPos = 400;
    CMainFrame frame(&doc, services);
    if (!frame.Create()) {
        Fail("the window could not be made");
    }
    frame.show();
    QApplication::processEvents();
    frame.SelectFolder(dir);

    auto now = [] { return true; };
    auto report = [](const char* state, const char* step, const Busy& busy) {
        std::printf("  %-12s %-8s %8.3fs %11.3fs %9.3fs\n", state, step, busy.cpu, busy.longest,
                    busy.total);
        std::fflush(stdout);
    };
    std::printf("%s, platform %s\n", dir.c_str(),
                QGuiApplication::platformName().toUtf8().constData());
    std::printf("  %-12s %-8s %9s %12s %10s\n", "state", "step", "UI cpu", "longest busy", "total");
    report("", "scan",
           Measure([&] { frame.StartButton()->click(); }, [&] { return !frame.Scanning(); }));
    std::printf("  %zu folders\n", doc.m_folders.LiveCount());

    std::vector<std::string> added;
    g_putBack = [&] {
        for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
            MoveBack(it->to, it->from);
        }
        for (const std::string& folder : added) {
            RemoveAdded(folder);
        }
        std::filesystem::remove_all(trash);
    };
    for (const char* state : {"navigated", "expanded-all"}) {
        if (std::strcmp(state, "expanded-all") == 0) {
            report(state, "expand", Measure([&] { frame.Action(kCmdExpandAll)->trigger(); }, now));
        }
        // Ten folders, or eleven where the folder of the state before is still there (with what
        // was added to it) because the trash refused it.
        int record = FindSubtree(doc, 10);
        if (record < 0) {
            record = FindSubtree(doc, 11);
        }
        if (record < 0) {
            Fail("no folder with a subtree of ten folders");
        }
        const TreeItem item = doc.m_folders[static_cast<std::size_t>(record)].hItem;
        const std::string path = doc.m_folders.PathOf(static_cast<std::size_t>(record));
        std::printf("  %s: level %d, %s\n", state,
                    doc.m_folders[static_cast<std::size_t>(record)].nLevel, Shown(path).c_str());
        // The way there, as the user opens it, and the folder made current.
        CTamriskView* view = frame.TreeView();
        view->RevealFolder(item);
        QApplication::processEvents();

        // (Added already where the trash refused the folder of the state before.)
        if (std::find(added.begin(), added.end(), path) == added.end()) {
            if (!AddFolder(path)) {
                Fail("no folder could be added");
            }
            added.push_back(path);
        }
        report(state, "rescan",
               Measure([&] { frame.Action(kCmdRescanFolder)->trigger(); },
                       [&] { return !frame.Rescanning(); }));
        if (doc.FindFolder(0, item) < 0 || view->CurrentItem() != item) {
            Fail("the rescanned folder is not current any more");
        }
        report(state, "trash", Measure([&] { frame.Action(kCmdTrashFolder)->trigger(); }, now));
        if (doc.FindFolder(0, item) >= 0) {
            // Said so, and on to the next state: what was added still goes at the end.
            const QString why = lastMessage.simplified();
            std::printf("  %s: the folder did not go to the trash: ...%s\n", state,
                        why.right(120).toUtf8().constData());
        }
    }
    {
        // The root's largest folder, everything open.
        const TreeCtrl& tree = doc.GetTreeCtrl();
        TreeItem largest = TreeItem::kNone;
        double size = -1;
        for (TreeItem c = tree.GetChildItem(tree.GetRootItem()); c != TreeItem::kNone;
             c = tree.GetNextSiblingItem(c)) {
            const FolderInfo& rec = doc.m_folders[static_cast<std::size_t>(doc.FindFolder(0, c))];
            if (doc.DisplayedSize(rec) > size) {
                size = doc.DisplayedSize(rec);
                largest = c;
            }
        }
        const int record = doc.FindFolder(0, largest);
        const std::string path = doc.m_folders.PathOf(static_cast<std::size_t>(record));
        std::printf("  largest: %zu folders below the root's %s\n",
                    doc.SubtreeRecords(record).size(), Shown(path).c_str());
        frame.TreeView()->RevealFolder(largest);
        QApplication::processEvents();
        if (!AddFolder(path)) {
            Fail("no folder could be added");
        }
        added.push_back(path);
        report("expanded-all", "rescan-L",
               Measure([&] { frame.Action(kCmdRescanFolder)->trigger(); },
                       [&] { return !frame.Rescanning(); }));
    }
    if (notices != 0) {
        std::printf("  (%d notices shown)\n", notices);
    }
    std::printf("  (%d messages after a move to the trash)\n", moveMessages);
    // Everything back as it was.
    g_putBack();
    g_putBack = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    g_nSortType = kSortBySize;
    std::vector<std::string> trees;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--tree=", 7) == 0) {
            trees.emplace_back(argv[i] + 7);
        }
    }
    if (trees.empty()) {
        std::fprintf(stderr, "usage: tamrisk-bench-actions --tree=DIR [--tree=DIR ...]\n");
        return 2;
    }
    for (const std::string& dir : trees) {
        BenchTree(dir);
    }
    return 0;
}
