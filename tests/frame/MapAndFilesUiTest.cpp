// The treemap pane and the window of a folder's files in the main window, as the user meets them:
// the pane off at first and remembered, the map and the tree sharing the current folder, the
// folder's keys and menu in the map, the map and the list following scans and changes in place,
// and a file of the list going to the trash.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <optional>

#include "app/Settings.h"
#include "document/TamriskDoc.h"
#include "frame/ui/MainFrame.h"
#include "options/ui/OptionSheet1.h"
#include "platform/FakeFileSystem.h"
#include "resources/FolderFilesTexts.h"
#include "resources/Resources.h"
#include "support/TempTree.h"
#include "support/WalkGate.h"
#include "views/ui/FolderFilesDialog.h"
#include "views/ui/TamriskView.h"
#include "views/ui/TreemapView.h"

namespace tamrisk {
namespace {

using testing::TempTree;
using testing::WalkGate;

QString Text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

void WaitUntil(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

class MapAndFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        LoadSettingsFrom([](const char*, const char*) { return std::optional<std::string>(); });
        g_strStartFolder.clear();
        // The trash is the test's own.
        setenv("XDG_DATA_HOME", t.Path("xdg/data").c_str(), 1);
        t.File("drive/docs/a.txt", 5000);
        t.File("drive/docs/old/b.txt", 100);
        t.File("drive/media/c.bin", 20000);
        t.File("drive/media/sub/d.bin", 300);
        t.File("drive/media/sub/x/y.bin", 1);
        t.File("drive/misc/e.bin", 10);
        drives = {{t.Path("drive"), kDriveFixed}};
    }
    void TearDown() override { unsetenv("XDG_DATA_HOME"); }

    std::unique_ptr<CMainFrame> MakeFrame(FileSystem* fs = nullptr) {
        CMainFrame::Services services;
        services.listDrives = [this] { return drives; };
        services.notice = [this](const QString& text, const QString&, bool) {
            notices.push_back(text);
        };
        services.fileSystem = fs;
        services.scanThreads = 2;
        services.runOptions = runOptions;
        services.pathActions.confirm = [this](const QString& text, const QString& caption) {
            questions.push_back(caption + "|" + text);
            return answer;
        };
        services.pathActions.notice = [this](const QString& text, const QString&, bool) {
            notices.push_back(text);
        };
        services.pathActions.openUrl = [this](const QUrl& url) {
            opened.push_back(url);
            return true;
        };
        services.pathActions.busAddress = QStringLiteral("unix:path=/nonexistent/bus");
        auto frame = std::make_unique<CMainFrame>(&doc, services);
        EXPECT_TRUE(frame->Create());
        frame->resize(900, 700);
        frame->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        return frame;
    }

    void Scan(CMainFrame& frame) {
        frame.SelectFolder(t.Path("drive"));
        frame.OnCommand(kCmdStartScan);
        WaitUntil([&] { return !frame.Scanning(); });
        ASSERT_FALSE(frame.Scanning());
    }

    // The keys of the window work in its active window (a scan's dialog took it for a while).
    void Activate(CMainFrame& frame, QWidget* focus) {
        frame.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&frame));
        focus->setFocus();
    }

    TreeItem Item(const std::string& relative) const {
        const std::string path = relative.empty() ? t.Path("drive") : t.Path("drive/" + relative);
        for (std::size_t i = 0; i < doc.m_folders.size(); ++i) {
            if (!FolderArray::IsFree(doc.m_folders[i]) && doc.m_folders.PathOf(i) == path) {
                return doc.m_folders[i].hItem;
            }
        }
        return TreeItem::kNone;
    }
    std::string PathOf(TreeItem item) const {
        const int record = doc.FindFolder(0, item);
        return record < 0 ? std::string("(none)")
                          : doc.m_folders.PathOf(static_cast<std::size_t>(record));
    }

    // As the user does: the way to the folder opened, the folder's row made current.
    void MakeCurrent(CMainFrame& frame, TreeItem item) {
        CTamriskView* view = frame.TreeView();
        if (!view->Model().IndexOf(item).isValid()) {
            view->RevealFolder(item);
        }
        view->setCurrentIndex(view->Model().IndexOf(item));
    }

    // Two chains of folders, p/q and u/v, for a rescan that gives a folder another item: after
    // the scan, which chain to rescan (its sub-folder comes back first, and the tree hands the
    // lowest freed handle out first) once the other has gone to the trash.
    void AddChains() {
        t.File("drive/p/q/r.bin", 40);
        t.File("drive/u/v/w.bin", 50);
    }
    struct Chains {
        std::string rescanned, trashed;
    };
    Chains WhichChains() const {
        auto handle = [&](const char* folder) { return static_cast<std::uint32_t>(Item(folder)); };
        if (std::min(handle("u"), handle("u/v")) < handle("p/q")) {
            return {"p", "u"};
        }
        return {"u", "p"};  // q is below u and v then
    }

    // The map shown and drawn; the middle of the tile of `item` (of its files with `files`).
    static CTreemapView* ShownMap(CMainFrame& frame) {
        if (frame.Treemap()->isHidden()) {
            frame.OnCommand(kCmdTreemap);
        }
        frame.Treemap()->EnsurePicture();
        return frame.Treemap();
    }
    QPoint TileCentre(CTreemapView* map, TreeItem item, bool files = false) const {
        map->EnsurePicture();
        const TreemapLayout& layout = map->Layout();
        int tile = layout.TileOf(doc.GetTreeCtrl(), item);
        EXPECT_GE(tile, 0);
        if (tile < 0) {
            return {};
        }
        if (files) {
            for (int c : layout.ChildrenOf(tile)) {
                if (layout.Tile(c).GetKind() == TreemapTile::kFiles) {
                    tile = c;
                }
            }
            EXPECT_EQ(layout.Tile(tile).GetKind(), TreemapTile::kFiles);
        }
        const TreemapTile& r = layout.Tile(tile);
        EXPECT_EQ(r.item, item) << "a tile of its own";
        return QPoint(static_cast<int>((r.x0 + r.x1) / 2), static_cast<int>((r.y0 + r.y1) / 2));
    }

    // The window of a folder's files, once it has read and ordered its folder.
    static CFolderFilesDialog* ListedFiles(CMainFrame& frame) {
        CFolderFilesDialog* files = frame.FolderFiles();
        EXPECT_NE(files, nullptr);
        if (files) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !files->Model()->Busy(); }, 10000));
        }
        return files;
    }
    static std::string ListedPath(CFolderFilesDialog* files) {
        const FolderListing* listing = files->Model()->Result();
        return listing ? listing->path : std::string();
    }

    TempTree t;
    std::vector<Drive> drives;
    std::vector<QString> notices;
    std::vector<QString> questions;
    std::vector<QUrl> opened;
    std::function<int(COptionSheet1&)> runOptions;
    bool answer = true;
    CTamriskDoc doc;
};

TEST_F(MapAndFilesTest, TheMapIsOffAtFirstAndItsPaneIsRemembered) {
    auto frame = MakeFrame();
    CTreemapView* map = frame->Treemap();
    QSplitter* client = frame->ResultSplitter();
    QAction* toggle = frame->Action(kCmdTreemap);
    EXPECT_TRUE(map->isHidden());
    EXPECT_EQ(frame->Splitter()->geometry(), client->rect()) << "the two panes fill the client";
    emit frame->Menu(2)->aboutToShow();
    EXPECT_FALSE(toggle->isChecked());

    toggle->trigger();
    emit frame->Menu(2)->aboutToShow();
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(map->isVisible());
    EXPECT_NEAR(map->height(), client->height() / 2, client->handleWidth());
    client->setSizes({client->height() - 170, 170});
    ASSERT_EQ(map->height(), 170);
    frame->close();
    EXPECT_EQ(g_bTreemap, 1);
    EXPECT_EQ(g_nTreemapHeight, 170);

    // The next start shows it as it was, however the window's decoration was counted.
    frame = MakeFrame();
    map = frame->Treemap();
    EXPECT_TRUE(map->isVisible());
    EXPECT_EQ(map->height(), 170);
    // A lower window (a window manager's frame takes its share) takes from the panes above.
    frame->resize(900, 600);
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame->height() == 600; }));
    EXPECT_EQ(map->height(), 170);
    frame->OnCommand(kCmdTreemap);
    EXPECT_TRUE(map->isHidden());
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return frame->Splitter()->geometry() == frame->ResultSplitter()->rect();
    })) << "the two panes take the client area back";
    frame->close();
    EXPECT_EQ(g_bTreemap, 0);
    EXPECT_EQ(g_nTreemapHeight, 170) << "the height for when it is shown again";
    frame = MakeFrame();
    EXPECT_TRUE(frame->Treemap()->isHidden());
    frame->OnCommand(kCmdTreemap);
    EXPECT_EQ(frame->Treemap()->height(), 170);

    // Shown from the start, of no stored height: half the client area, as when asked for.
    frame.reset();
    g_bTreemap = 1;
    g_nTreemapHeight = 0;
    frame = MakeFrame();
    client = frame->ResultSplitter();
    EXPECT_NEAR(frame->Treemap()->height(), client->height() / 2, client->handleWidth());
    // A window closed before it was ever shown keeps the stored height.
    frame.reset();
    g_nTreemapHeight = 210;
    CMainFrame::Services services;
    services.listDrives = [this] { return drives; };
    auto unshown = std::make_unique<CMainFrame>(&doc, services);
    ASSERT_TRUE(unshown->Create());
    unshown.reset();
    EXPECT_EQ(g_bTreemap, 1);
    EXPECT_EQ(g_nTreemapHeight, 210);
}

TEST_F(MapAndFilesTest, TheMapAndTheTreeShareTheCurrentFolderAndItsMenuAndKeys) {
    auto frame = MakeFrame();
    Scan(*frame);
    CTamriskView* view = frame->TreeView();
    CTreemapView* map = ShownMap(*frame);
    ASSERT_FALSE(map->Layout().Empty());

    // A click in the map makes its folder the tree's current one, opening the tree down to it.
    QTest::mouseClick(map, Qt::LeftButton, Qt::NoModifier, TileCentre(map, Item("media/sub")));
    EXPECT_EQ(view->CurrentItem(), Item("media/sub"));
    EXPECT_TRUE(view->isExpanded(view->Model().IndexOf(Item("media"))));
    // The tree's current folder is the one outlined in the map.
    MakeCurrent(*frame, Item("docs"));
    EXPECT_EQ(map->CurrentItem(), Item("docs"));
    EXPECT_EQ(map->CurrentTile(), map->Layout().TileOf(doc.GetTreeCtrl(), Item("docs")));

    // The folder's keys in the map act on the map's folder.
    Activate(*frame, map);
    QTest::mouseClick(map, Qt::LeftButton, Qt::NoModifier, TileCentre(map, Item("misc")));
    answer = false;
    QTest::keyClick(map, Qt::Key_Delete);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].contains(QString::fromUtf8("フォルダ「misc」")))
        << questions[0].toStdString();
    // F6 goes round the tree, the graph and the map.
    QTest::keyClick(map, Qt::Key_F6);
    EXPECT_TRUE(view->hasFocus());
    QTest::keyClick(view, Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_TRUE(map->hasFocus());

    // A right click on a tile opens the folder's menu, as on its row.
    const QPoint at = TileCentre(map, Item("docs"));
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, map->mapToGlobal(at));
    QTest::mousePress(map, Qt::RightButton, Qt::NoModifier, at);
    QApplication::sendEvent(map, &click);
    QTest::mouseRelease(map, Qt::RightButton, Qt::NoModifier, at);
    QMenu* menu = frame->FolderMenu();
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(view->CurrentItem(), Item("docs"));
    EXPECT_TRUE(frame->Action(kCmdTrashFolder)->isEnabled());
    menu->hide();

    // The tile under the mouse is named where the first pane is, and the pane comes back after.
    const QString pane = frame->StatusPane(0)->text();
    const QPoint over = TileCentre(map, Item("media"));
    QMouseEvent move(QEvent::MouseMove, over, map->mapToGlobal(over), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(map, &move);
    EXPECT_TRUE(frame->statusBar()->currentMessage().contains(Text(t.Path("drive/media"))))
        << frame->statusBar()->currentMessage().toStdString();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(map, &leave);
    EXPECT_TRUE(frame->statusBar()->currentMessage().isEmpty());
    EXPECT_EQ(frame->StatusPane(0)->text(), pane);
}

TEST_F(MapAndFilesTest, AChangeInPlaceKeepsTheMapOnItsFolderOrTheOneAboveIt) {
    AddChains();
    auto frame = MakeFrame();
    Scan(*frame);
    CTreemapView* map = ShownMap(*frame);
    auto rescan = [&](const std::string& folder) {
        MakeCurrent(*frame, Item(folder));
        frame->OnCommand(kCmdRescanFolder);
        WaitUntil([&] { return !frame->Rescanning(); });
        map->EnsurePicture();
    };
    // A rescan above the map's folder: the same folder, with the item the rescan gave it.
    const Chains chains = WhichChains();
    const std::string zoomed = chains.rescanned + (chains.rescanned == "p" ? "/q" : "/v");
    MakeCurrent(*frame, Item(chains.trashed));
    frame->OnCommand(kCmdTrashFolder);
    map->ZoomInto(Item(zoomed));
    const TreeItem before = map->ZoomRoot();
    rescan(chains.rescanned);
    ASSERT_NE(Item(zoomed), before) << "another item now";
    EXPECT_EQ(map->ZoomRoot(), Item(zoomed));
    // The map's folder went meanwhile: the nearest one above it that stayed.
    map->ZoomInto(Item("media/sub/x"));
    std::filesystem::remove_all(t.Path("drive/media/sub/x"));
    rescan("media");
    EXPECT_EQ(PathOf(map->ZoomRoot()), t.Path("drive/media/sub"));
    EXPECT_EQ(map->Layout().Root(), map->ZoomRoot());

    // The map's folder to the trash: its parent fills the map.
    MakeCurrent(*frame, Item("media/sub"));
    frame->OnCommand(kCmdTrashFolder);
    ASSERT_FALSE(std::filesystem::exists(t.Path("drive/media/sub")));
    EXPECT_EQ(map->ZoomRoot(), Item("media"));
    EXPECT_EQ(map->CurrentItem(), frame->TreeView()->CurrentItem());
    // Another folder to the trash: the map stays, and lays out what is left.
    MakeCurrent(*frame, Item("misc"));
    frame->OnCommand(kCmdTrashFolder);
    map->EnsurePicture();
    EXPECT_EQ(map->ZoomRoot(), Item("media"));
    EXPECT_EQ(map->Layout().Root(), Item("media"));
}

TEST_F(MapAndFilesTest, AScanStartClearsTheMapAndTheFilesWindowItsEndShowsTheNewResult) {
    FakeFileSystem fs(t.Path("drive"));
    const auto a = fs.AddFolder(fs.Root(), "a");
    fs.AddFile(a, "f", 4000);
    fs.AddFile(fs.AddFolder(fs.Root(), "b"), "g", 1000);
    auto frame = MakeFrame(&fs);
    frame->OnCommand(kCmdStartScan);
    WaitUntil([&] { return !frame->Scanning(); });
    CTreemapView* map = ShownMap(*frame);
    map->ZoomInto(Item("a"));
    ASSERT_FALSE(map->Layout().Empty());
    frame->OnFolderFiles(Item("b"));
    ASSERT_TRUE(frame->FolderFiles()->isVisible());
    CFolderFilesDialog* files = ListedFiles(*frame);
    ASSERT_EQ(files->Model()->rowCount(), 1) << "read where the scan read";
    EXPECT_EQ(files->Model()->index(0, FolderFilesModel::kName).data().toString(), "g");

    WalkGate gate;
    fs.SetOnOpen([&](FakeFileSystem::NodeId node) {
        if (node == a) {
            gate.Arrive();
        }
    });
    frame->OnCommand(kCmdStartScan);
    gate.WaitForArrival();
    ASSERT_TRUE(frame->Scanning());
    // The old result has gone: nothing of it is shown or named.
    map->EnsurePicture();
    EXPECT_EQ(map->ZoomRoot(), TreeItem::kNone);
    EXPECT_TRUE(map->Layout().Empty());
    EXPECT_TRUE(frame->FolderFiles()->isHidden());
    gate.Open();
    WaitUntil([&] { return !frame->Scanning(); });
    map->EnsurePicture();
    EXPECT_EQ(map->ZoomRoot(), doc.GetTreeCtrl().GetRootItem());
    EXPECT_FALSE(map->Layout().Empty());
    EXPECT_EQ(map->CurrentItem(), frame->TreeView()->CurrentItem());
}

TEST_F(MapAndFilesTest, TheClusterRuleAndTheOptionsDrawTheMapAnew) {
    auto frame = MakeFrame();
    Scan(*frame);
    CTreemapView* map = ShownMap(*frame);
    const TreemapLayout& layout = map->Layout();
    // docs' share of the map is its share of the root as the tree shows sizes.
    auto share = [&] {
        map->EnsurePicture();
        const TreemapTile& root = layout.Tile(0);
        const TreemapTile& docs = layout.Tile(layout.TileOf(doc.GetTreeCtrl(), Item("docs")));
        return docs.Area() / root.Area();
    };
    auto shown = [&](const std::string& folder) {
        const FolderInfo& f =
            doc.m_folders[static_cast<std::size_t>(doc.FindFolder(0, Item(folder)))];
        return doc.DisplayedSize(f);
    };
    for (int cluster : {1, 0, 1}) {
        SCOPED_TRACE(cluster);
        if (doc.m_nDispByCluster != cluster) {
            frame->OnCommand(kCmdToggleCluster);
        }
        EXPECT_NEAR(share(), shown("docs") / shown(""), 0.01);
    }

    // docs (5,100 of 25,411 exact bytes or so) is above the threshold of 10 %, not above 50 %.
    auto large = [&] {
        map->EnsurePicture();
        return layout.Tile(layout.TileOf(doc.GetTreeCtrl(), Item("docs"))).Large();
    };
    EXPECT_TRUE(large());
    runOptions = [](COptionSheet1& sheet) {
        sheet.m_page1.m_nThreshold = 50;
        return static_cast<int>(QDialog::Accepted);
    };
    frame = MakeFrame();  // the services are the frame's from its start
    Scan(*frame);
    map = ShownMap(*frame);
    EXPECT_TRUE(map->Layout().Tile(map->Layout().TileOf(doc.GetTreeCtrl(), Item("docs"))).Large());
    frame->OnCommand(kCmdOptions);
    ASSERT_EQ(g_nThreshold, 50);
    map->EnsurePicture();
    EXPECT_FALSE(map->Layout().Tile(map->Layout().TileOf(doc.GetTreeCtrl(), Item("docs"))).Large());
}

TEST_F(MapAndFilesTest, TheFilesOfTheCurrentFolderFromBothMenusAndFromTheMap) {
    auto frame = MakeFrame();
    const std::vector<QAction*> actions = frame->Actions(kCmdFolderFiles);
    ASSERT_EQ(actions.size(), 2u) << "in the view menu and in the folder's";
    for (QAction* a : actions) {
        EXPECT_FALSE(a->isEnabled()) << "no folder yet";
    }
    Scan(*frame);
    MakeCurrent(*frame, Item("docs"));
    for (QAction* a : actions) {
        EXPECT_TRUE(a->isEnabled());
    }
    actions[0]->trigger();
    CFolderFilesDialog* files = ListedFiles(*frame);
    ASSERT_NE(files, nullptr);
    EXPECT_TRUE(files->isVisible());
    EXPECT_EQ(ListedPath(files), t.Path("drive/docs"));
    ASSERT_EQ(files->Model()->rowCount(), 1);
    EXPECT_EQ(files->Model()->index(0, FolderFilesModel::kName).data().toString(), "a.txt");
    EXPECT_TRUE(files->Note()->isHidden()) << files->Note()->text().toStdString();

    // A double click on a folder's files tile lists them.
    CTreemapView* map = ShownMap(*frame);
    const QPoint at = TileCentre(map, Item("media"), true);
    QTest::mouseClick(map, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(map, Qt::LeftButton, Qt::NoModifier, at);
    files = ListedFiles(*frame);
    EXPECT_EQ(ListedPath(files), t.Path("drive/media"));
    ASSERT_EQ(files->Model()->rowCount(), 1);
    EXPECT_EQ(files->Model()->index(0, FolderFilesModel::kName).data().toString(), "c.bin");
    EXPECT_TRUE(files->Note()->isHidden()) << files->Note()->text().toStdString();
}

TEST_F(MapAndFilesTest, AFileTrashedFromTheListLeavesTheTotalsAndNoNoteOfAChange) {
    auto frame = MakeFrame();
    Scan(*frame);
    const double root = doc.m_folders[0].dSize;
    frame->OnFolderFiles(Item("media"));
    CFolderFilesDialog* files = ListedFiles(*frame);
    ASSERT_EQ(files->Model()->rowCount(), 1);
    files->Table()->setCurrentIndex(files->Model()->index(0, 0));
    QAction* trash = nullptr;
    for (QAction* a : files->findChild<QMenu*>("fileMenu")->actions()) {
        trash = a->data().toInt() == kCmdTrashFile ? a : trash;
    }
    ASSERT_NE(trash, nullptr);
    trash->trigger();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].contains(QString::fromUtf8("ファイル「c.bin」")));
    EXPECT_FALSE(std::filesystem::exists(t.Path("drive/media/c.bin")));
    EXPECT_EQ(doc.m_folders[0].dSize, root - 20000);
    EXPECT_EQ(files->Model()->rowCount(), 0);
    EXPECT_TRUE(files->Note()->isHidden()) << files->Note()->text().toStdString();
    // Read again: the folder was changed since the scan, by the program itself.
    files->RefreshButton()->click();
    files = ListedFiles(*frame);
    EXPECT_EQ(files->Model()->rowCount(), 0);
    EXPECT_TRUE(files->Note()->isHidden()) << files->Note()->text().toStdString();

    // So for a sub-folder moved to the trash from the tree while its parent is listed.
    MakeCurrent(*frame, Item("media/sub"));
    frame->OnCommand(kCmdTrashFolder);
    ASSERT_FALSE(std::filesystem::exists(t.Path("drive/media/sub")));
    files->Refresh();
    files = ListedFiles(*frame);
    EXPECT_TRUE(files->Note()->isHidden()) << files->Note()->text().toStdString();

    // A change from outside is still told: a file renamed (the same figures).
    frame->OnFolderFiles(Item("docs"));
    ASSERT_EQ(::rename(t.Path("drive/docs/a.txt").c_str(), t.Path("drive/docs/z.txt").c_str()), 0);
    files->Refresh();
    files = ListedFiles(*frame);
    EXPECT_TRUE(files->Note()->text().startsWith(Text(kStrFolderModified).left(10)))
        << files->Note()->text().toStdString();
}

TEST_F(MapAndFilesTest, TheListFollowsItsFolderThroughARescanAndANewScanClosesIt) {
    AddChains();
    auto frame = MakeFrame();
    Scan(*frame);
    auto rescanMedia = [&] {
        MakeCurrent(*frame, Item("media"));
        frame->OnCommand(kCmdRescanFolder);
        WaitUntil([&] { return !frame->Rescanning(); });
    };
    // Listed below a folder that is rescanned: the same folder (with another item), compared
    // with the rescan's figures, which hold the change made since the scan.
    const Chains chains = WhichChains();
    const std::string listed = chains.rescanned + (chains.rescanned == "p" ? "/q" : "/v");
    MakeCurrent(*frame, Item(chains.trashed));
    frame->OnCommand(kCmdTrashFolder);
    frame->OnFolderFiles(Item(listed));
    CFolderFilesDialog* files = ListedFiles(*frame);
    const TreeItem before = Item(listed);
    t.File("drive/" + listed + "/new.bin", 9);
    // A change in the tick a rescan starts in counts as made during it: this one comes before.
    QTest::qWait(20);
    MakeCurrent(*frame, Item(chains.rescanned));
    frame->OnCommand(kCmdRescanFolder);
    WaitUntil([&] { return !frame->Rescanning(); });
    ASSERT_NE(Item(listed), before) << "another item now";
    EXPECT_TRUE(files->Summary()->text().contains(Text(t.Path("drive/" + listed))))
        << files->Summary()->text().toStdString();
    files->Refresh();
    files = ListedFiles(*frame);
    EXPECT_EQ(ListedPath(files), t.Path("drive/" + listed));
    EXPECT_EQ(files->Model()->rowCount(), 2);
    EXPECT_TRUE(files->Note()->isHidden()) << files->Note()->text().toStdString();

    // The listed folder went in the rescan: the list says it is no longer in the result (its
    // item may have come back as another folder's).
    frame->OnFolderFiles(Item("media/sub/x"));
    files = ListedFiles(*frame);
    std::filesystem::remove_all(t.Path("drive/media/sub/x"));
    t.File("drive/media/sub/w/v.bin", 70);
    rescanMedia();
    EXPECT_EQ(files->Summary()->text(), Text(kStrFolderNotInResult));
    EXPECT_TRUE(files->Note()->isHidden());

    // A new scan: the list of the last result's folder goes.
    frame->OnFolderFiles(Item("docs"));
    ASSERT_TRUE(files->isVisible());
    frame->OnCommand(kCmdStartScan);
    EXPECT_TRUE(files->isHidden());
    WaitUntil([&] { return !frame->Scanning(); });
}

}  // namespace
}  // namespace tamrisk
