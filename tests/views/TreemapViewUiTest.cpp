// The treemap widget: what a click, a double click, the mouse over a tile, the keys and the
// context menu tell the frame, the current folder's outline, and how it follows a result changed
// in place, the cluster rule and a running scan.

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <vector>

#include "app/Settings.h"
#include "document/DocBuilder.h"
#include "document/SortOrder.h"
#include "document/TamriskDoc.h"
#include "platform/FakeFileSystem.h"
#include "scan/ScanJob.h"
#include "support/WalkGate.h"
#include "views/ui/TreemapView.h"

namespace tamrisk {
namespace {

using testing::BuildDoc;
using testing::ScopedSetting;
using testing::WalkGate;

// On 400 x 300 pixels: a (600 bytes) on the left, x 0 to 240; b (300) at the upper right, y 0
// to 225; the root's own files (100) below it. In a: a1 (400), a2 (150) and a's files (50).
// Rounded to clusters, a1 is twice as large.
struct Map {
    Map() {
        g_crLargeColor = Rgb(255, 0, 0);
        g_crSmallColor = Rgb(0, 192, 0);
        // The second value is the depth, then come the bytes and the size rounded to clusters.
        // What the sub-folders leave over is a folder's own files: the root has 1000 - 600 - 300 =
        // 100, and a has 600 - 400 - 150 = 50. Changing one number shifts the tiles, percentages
        // and pixel positions that the tests below rely on.
        BuildDoc(doc, {{"/r", 0, 1000, 1400},
                       {"a", 1, 600, 1000},
                       {"a1", 2, 400, 800},
                       {"a2", 2, 150, 150},
                       {"b", 1, 300, 300}});
        // Start from plain bytes; only the cluster test switches this over.
        doc.m_nDispByCluster = 0;
        const TreeCtrl& tree = doc.GetTreeCtrl();
        root = tree.GetRootItem();
        a = tree.GetChildItem(root);
        b = tree.GetNextSiblingItem(a);
        a1 = tree.GetChildItem(a);
        a2 = tree.GetNextSiblingItem(a1);
        // 120000 pixels for 1000 bytes, so 120 pixels a byte. The fixed coordinates in the tests
        // hold for this size only.
        view.resize(400, 300);
        view.show();
        // The signals are only recorded. Nothing here answers FolderSelected with SetCurrentItem
        // as a frame with a tree would, so a test that needs that answer makes the call itself.
        QObject::connect(&view, &CTreemapView::FolderSelected,
                         [this](TreeItem item) { selected.push_back(item); });
        QObject::connect(&view, &CTreemapView::FilesTileActivated,
                         [this](TreeItem item) { filesOf.push_back(item); });
        QObject::connect(&view, &CTreemapView::ZoomChanged,
                         [this](TreeItem item) { zooms.push_back(item); });
        QObject::connect(&view, &CTreemapView::TileHovered,
                         [this](const QString& text) { hovered.push_back(text); });
        QObject::connect(&view, &CTreemapView::ContextMenuRequested,
                         [this](TreeItem item, const QPoint& at) {
                             menus.push_back({item, at});
                         });
        view.ShowResult();
        view.EnsurePicture();
        // Showing the result may report a zoom of its own; the tests count only the zooms they
        // cause.
        zooms.clear();
    }

    // The middle of the tile of `item` (its files tile with `files`), in the view's coordinates.
    QPoint At(TreeItem item, bool files = false) {
        // Bring the layout up to date first, since a zoom or a changed rule may have made the old
        // tiles obsolete.
        view.EnsurePicture();
        const TreemapLayout& layout = view.Layout();
        int tile = layout.TileOf(doc.GetTreeCtrl(), item);
        if (files) {
            // A files tile carries no tree item of its own to look up, so it is found by its kind
            // among the folder's children. If the folder has none, the folder's own tile stays
            // chosen.
            for (int c : layout.ChildrenOf(tile)) {
                if (layout.Tile(c).GetKind() == TreemapTile::kFiles) {
                    tile = c;
                }
            }
        }
        const TreemapTile& t = layout.Tile(tile);
        // For a folder with sub-folders the middle lies on one of its children's tiles, so a click
        // there would reach the child. Ask for folders without sub-folders, or for files tiles.
        return QPoint(static_cast<int>((t.x0 + t.x1) / 2), static_cast<int>((t.y0 + t.y1) / 2));
    }
    // As the window system sends it: a click, then the second press as a double click.
    void DoubleClick(const QPoint& at) {
        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, at);
    }
    // Qt passes on a move with no button held only to a widget that has mouse tracking on, so the
    // hover tests also depend on the view having enabled it.
    void Move(const QPoint& at) {
        QMouseEvent move(QEvent::MouseMove, at, view.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&view, &move);
    }
    // Reads the layout as it stands; unlike At, it does not refresh it.
    TreemapTile::Kind CurrentKind() const {
        return view.Layout().Tile(view.CurrentTile()).GetKind();
    }

    ScopedSetting threshold{g_nThreshold, 10};
    // Declared before the view, which keeps a pointer to it: members are destroyed in reverse
    // order, so the document outlives the view.
    CTamriskDoc doc;
    CTreemapView view{&doc};
    TreeItem root, a, b, a1, a2;
    std::vector<TreeItem> selected, filesOf, zooms;
    std::vector<QString> hovered;
    std::vector<std::pair<TreeItem, QPoint>> menus;
};

TEST(TreemapView, AClickSelectsTheFolderOrTheFilesUnderTheMouse) {
    Map m;
    QTest::mouseClick(&m.view, Qt::LeftButton, Qt::NoModifier, m.At(m.a1));
    EXPECT_EQ(m.selected, std::vector<TreeItem>{m.a1});
    EXPECT_EQ(m.view.CurrentItem(), m.a1);
    EXPECT_EQ(m.view.CurrentTile(), m.view.Layout().TileOf(m.doc.GetTreeCtrl(), m.a1));

    // The root's own files: the root is chosen, the files tile stays the current one when the
    // tree then makes the root current.
    QTest::mouseClick(&m.view, Qt::LeftButton, Qt::NoModifier, m.At(m.root, true));
    EXPECT_EQ(m.selected, (std::vector<TreeItem>{m.a1, m.root}));
    // The signal names only the folder, which is the same for the root's tile and its files tile.
    // Setting the item that is already current must not move the outline from one to the other.
    m.view.SetCurrentItem(m.root);
    EXPECT_EQ(m.CurrentKind(), TreemapTile::kFiles);
    m.view.SetCurrentItem(m.b);
    EXPECT_EQ(m.view.CurrentTile(), m.view.Layout().TileOf(m.doc.GetTreeCtrl(), m.b));
    // Going by way of b drops the remembered files tile, so the same call now lands on the root's
    // own tile.
    m.view.SetCurrentItem(m.root);
    EXPECT_EQ(m.view.CurrentTile(), 0) << "chosen in the tree: the folder's own tile";

    // The small items together: the folder that holds them is chosen, and outlined.
    CTamriskDoc doc;
    // 986000 + 200 x 70 = 1000000, so the root has no files of its own and exactly two tiles are
    // expected below it: big and the rest.
    std::vector<testing::FolderSpec> records{{"/r", 0, 1e6, 1e6}, {"big", 1, 986000, 986000}};
    for (int i = 0; i < 200; ++i) {
        records.push_back({"tiny", 1, 70, 70});  // 8.4 pixels each
    }
    BuildDoc(doc, records);
    CTreemapView view(&doc);
    view.resize(400, 300);
    view.show();
    view.ShowResult();
    view.EnsurePicture();
    const std::vector<int> top = view.Layout().ChildrenOf(0);
    ASSERT_EQ(top.size(), 2u);
    const TreemapTile& rest = view.Layout().Tile(top[1]);
    ASSERT_EQ(rest.GetKind(), TreemapTile::kRest);
    std::vector<TreeItem> chosen;
    QObject::connect(&view, &CTreemapView::FolderSelected,
                     [&](TreeItem item) { chosen.push_back(item); });
    // The rest has 1.4% of the area, 1680 pixels, which would be a strip under 6 pixels wide at
    // full height. PixelsOf gives a pixel that belongs to it without relying on rounding.
    const QPoint in(PixelsOf(rest.x0, rest.x1).first, PixelsOf(rest.y0, rest.y1).first);
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, in);
    EXPECT_EQ(chosen, std::vector<TreeItem>{doc.GetTreeCtrl().GetRootItem()});
    // Unlike a files tile, the rest tile does not become current itself; its folder's tile does.
    EXPECT_EQ(view.CurrentTile(), 0);
}

TEST(TreemapView, TheTileUnderTheMouseIsNamedInTheStatusAndTheTip) {
    Map m;
    m.Move(m.At(m.a1));
    ASSERT_FALSE(m.hovered.empty());
    // The share is of the whole result, 400 / 1000, not of the parent folder a, which would give
    // 66.7%.
    EXPECT_EQ(m.hovered.back(), QString::fromUtf8("/r/a/a1  400 Bytes  40.0%"));
    m.Move(m.At(m.a1) + QPoint(1, 1));
    EXPECT_EQ(m.hovered.size(), 1u) << "told once per tile";
    m.Move(m.At(m.a, true));
    // Again of the whole: 50 / 1000. The words after the path tell the files tile from the tile of
    // a itself.
    EXPECT_EQ(m.hovered.back(), QString::fromUtf8("/r/a 直下のファイル  50 Bytes  5.0%"));

    // The last move was over a's files, so the tip has to go by the position in its own event, not
    // by the tile last hovered.
    QHelpEvent tip(QEvent::ToolTip, m.At(m.b), m.view.mapToGlobal(m.At(m.b)));
    QApplication::sendEvent(&m.view, &tip);
    EXPECT_EQ(QToolTip::text(), QString::fromUtf8("/r/b  300 Bytes  30.0%"));
    // The tool tip belongs to the application, not to this view, so it would otherwise outlast the
    // test.
    QToolTip::hideText();

    // Leaving is reported as an empty text, which lets the status drop the last tile's name.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&m.view, &leave);
    EXPECT_EQ(m.hovered.back(), QString());
}

TEST(TreemapView, DoubleClickOrEnterZoomsInAndBackspaceOut) {
    Map m;
    m.DoubleClick(m.At(m.a2));
    EXPECT_EQ(m.view.ZoomRoot(), m.a2);
    EXPECT_EQ(m.zooms, std::vector<TreeItem>{m.a2});
    // The zoom root changes at once, but the layout is read only after it has been brought up to
    // date.
    m.view.EnsurePicture();
    EXPECT_EQ(m.view.Layout().Root(), m.a2);
    EXPECT_EQ(m.view.Layout().Count(), 1) << "a folder without sub-folders fills the view";

    // One folder up for each press: a2, a, root. The third press finds no parent and must not send
    // another ZoomChanged.
    QTest::keyClick(&m.view, Qt::Key_Backspace);
    EXPECT_EQ(m.view.ZoomRoot(), m.a);
    QTest::keyClick(&m.view, Qt::Key_Backspace);
    EXPECT_EQ(m.view.ZoomRoot(), m.root);
    QTest::keyClick(&m.view, Qt::Key_Backspace);
    EXPECT_EQ(m.zooms, (std::vector<TreeItem>{m.a2, m.a, m.root})) << "nothing above the root";

    m.view.SetCurrentItem(m.a);
    QTest::keyClick(&m.view, Qt::Key_Return);
    EXPECT_EQ(m.view.ZoomRoot(), m.a);
    m.view.EnsurePicture();
    EXPECT_EQ(m.view.CurrentTile(), 0) << "the current folder now fills the view";

    // On a files tile: its folder's files are asked for, nothing zooms.
    m.DoubleClick(m.At(m.a, true));
    EXPECT_EQ(m.filesOf, std::vector<TreeItem>{m.a});
    // Works on the files tile that the double click before it made current. Key_Enter is the
    // keypad's key, Key_Return above the main one; both are covered.
    QTest::keyClick(&m.view, Qt::Key_Enter);
    EXPECT_EQ(m.filesOf, (std::vector<TreeItem>{m.a, m.a}));
    EXPECT_EQ(m.view.ZoomRoot(), m.a);
}

TEST(TreemapView, TheKeyboardReachesItAndItsArrowsMoveBetweenSiblings) {
    Map m;
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* edit = new QLineEdit;
        auto* map = new CTreemapView(&m.doc);
        layout->addWidget(edit);
        layout->addWidget(map);
        window.show();
        // A widget has focus only while its window is active, so without this hasFocus could fail
        // even if Tab worked.
        QApplication::setActiveWindow(&window);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Tab);
        EXPECT_TRUE(map->hasFocus()) << "reached with Tab";
    }

    m.view.SetCurrentItem(m.a);
    struct Step {
        Qt::Key key;
        TreeItem selected;
        TreemapTile::Kind kind;
    };
    // Each step starts from the tile the previous one reached, so the order matters: a, right to
    // b, down to the root's files, up to b, left to a. The files tile reports the root as its
    // folder, which is why the kind is checked as well.
    for (const Step& s : std::vector<Step>{{Qt::Key_Right, m.b, TreemapTile::kFolder},
                                           {Qt::Key_Down, m.root, TreemapTile::kFiles},
                                           {Qt::Key_Up, m.b, TreemapTile::kFolder},
                                           {Qt::Key_Left, m.a, TreemapTile::kFolder}}) {
        QTest::keyClick(&m.view, s.key);
        ASSERT_FALSE(m.selected.empty());
        EXPECT_EQ(m.selected.back(), s.selected) << s.key;
        EXPECT_EQ(m.CurrentKind(), s.kind) << s.key;
    }
    const std::size_t moves = m.selected.size();
    QTest::keyClick(&m.view, Qt::Key_Left);
    EXPECT_EQ(m.selected.size(), moves) << "nothing left of a";

    // From the whole view (nothing current), into it: its largest tile.
    m.view.SetCurrentItem(TreeItem::kNone);
    QTest::keyClick(&m.view, Qt::Key_Down);
    EXPECT_EQ(m.selected.back(), m.a);
}

TEST(TreemapView, TheContextMenuIsAskedForByARightClickAndTheMenuKeys) {
    Map m;
    const QPoint at = m.At(m.b);
    // The press and the menu request are two separate events, sent here in the order the window
    // system would deliver them. The press alone makes the selection.
    QTest::mousePress(&m.view, Qt::RightButton, Qt::NoModifier, at);
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, m.view.mapToGlobal(at));
    QApplication::sendEvent(&m.view, &click);
    EXPECT_EQ(m.selected, std::vector<TreeItem>{m.b}) << "the right click selects first";
    ASSERT_EQ(m.menus.size(), 1u);
    EXPECT_EQ(m.menus[0].first, m.b);
    EXPECT_EQ(m.menus[0].second, m.view.mapToGlobal(at));

    // A keyboard request carries no useful position, here a null point, so the view must find a
    // place from the current tile.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(), QPoint());
    QApplication::sendEvent(&m.view, &key);
    // Arrives as an ordinary key press rather than a context menu event, so the view has to handle
    // it in its key handling.
    QTest::keyClick(&m.view, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_EQ(m.menus.size(), 3u);
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(m.menus[i].first, m.b) << "the current folder's, at its tile";
        EXPECT_TRUE(m.view.rect().contains(m.view.mapFromGlobal(m.menus[i].second)));
    }
}

TEST(TreemapView, TheCurrentFolderIsOutlinedInThePalettesHighlight) {
    Map m;
    QPalette palette = m.view.palette();
    // Colours unlike those of the tiles, so that a matching pixel can only come from the outline
    // or the empty background.
    palette.setColor(QPalette::Highlight, QColor(255, 0, 255));
    palette.setColor(QPalette::HighlightedText, QColor(0, 255, 255));
    palette.setColor(QPalette::Base, QColor(20, 20, 24));  // a dark one
    m.view.setPalette(palette);
    m.view.SetCurrentItem(m.b);
    // The positions below are image pixels; they match the view's coordinates only at a device
    // pixel ratio of 1.
    const QImage image = m.view.grab().toImage();
    // b is x 240 to 400, y 0 to 225: two pixels of highlight inside its edge, one of the other.
    EXPECT_EQ(image.pixelColor(240, 100), QColor(255, 0, 255));
    EXPECT_EQ(image.pixelColor(241, 100), QColor(255, 0, 255));
    EXPECT_EQ(image.pixelColor(242, 100), QColor(0, 255, 255));
    // Row 224 is b's last, as its bottom edge at 225 is exclusive.
    EXPECT_EQ(image.pixelColor(320, 224), QColor(255, 0, 255));
    EXPECT_NE(image.pixelColor(239, 100), QColor(255, 0, 255)) << "a's pixels";
    EXPECT_NE(image.pixelColor(320, 100), QColor(255, 0, 255));

    m.view.Clear();
    const QImage empty = m.view.grab().toImage();
    EXPECT_EQ(empty.pixelColor(200, 150), QColor(20, 20, 24)) << "no result: the base colour";
}

TEST(TreemapView, ItFollowsAResultChangedInPlaceAndTheClusterRule) {
    Map m;
    const int exact = m.view.Layout().TileOf(m.doc.GetTreeCtrl(), m.a1);
    // Keep the area, not the tile number: the next layout may number its tiles differently, so a1
    // is looked up again below.
    const double exactArea = m.view.Layout().Tile(exact).Area();
    // The view is not told of a change to this member; DisplayRuleChanged has to follow it.
    m.doc.m_nDispByCluster = 1;
    m.view.DisplayRuleChanged();
    m.view.EnsurePicture();
    const TreemapLayout& layout = m.view.Layout();
    const double clusterArea = layout.Tile(layout.TileOf(m.doc.GetTreeCtrl(), m.a1)).Area();
    EXPECT_NEAR(exactArea, 400.0 / 1000 * 120000, 1.0);
    // a1 doubles from 400 to 800, but the total grows from 1000 to 1400 as well, so its tile grows
    // only from 48000 to about 68571 pixels.
    EXPECT_NEAR(clusterArea, 800.0 / 1400 * 120000, 1.0);

    // Removing a takes away both the zoomed folder and, with its child a1, the current one, so the
    // view holds two items that no longer exist until ResultChanged.
    m.view.ZoomInto(m.a);
    m.view.SetCurrentItem(m.a1);
    ASSERT_TRUE(m.doc.RemoveSubtree(m.doc.FindFolder(0, m.a), kSortBySize, nullptr));
    m.view.ResultChanged(m.root);  // the frame: the zoomed folder went, its parent instead
    EXPECT_EQ(m.view.ZoomRoot(), m.root);
    EXPECT_EQ(m.view.CurrentItem(), TreeItem::kNone) << "the current folder went too";
    m.view.EnsurePicture();
    for (const TreemapTile& t : m.view.Layout().Tiles()) {
        EXPECT_NE(t.item, m.a);
    }
    m.view.ResultChanged(TreeItem{4242});
    EXPECT_EQ(m.view.ZoomRoot(), m.root) << "no such folder: the whole result";
}

TEST(TreemapView, NothingIsShownOrAnsweredWhileAScanRuns) {
    Map m;
    FakeFileSystem fs("/fake");
    const auto sub = fs.AddFolder(fs.Root(), "sub");
    fs.AddFile(sub, "x", 10);
    WalkGate gate;
    // Holds the scan at the moment it opens sub, so that it is certainly still running during the
    // checks below, however fast the machine is.
    fs.SetOnOpen([&](FakeFileSystem::NodeId node) {
        if (node == sub) {
            gate.Arrive();
        }
    });
    // Declared after the file system and the gate, so it is destroyed before them; the running
    // scan uses both.
    ScanJob job;
    ScanRequest request;
    request.folder = "/fake";
    request.fileSystem = &fs;
    request.threads = 1;
    ASSERT_TRUE(job.Start(request));
    gate.WaitForArrival();
    // Confirms that the wait ended because the scan arrived; otherwise the checks below would
    // prove nothing.
    ASSERT_TRUE(gate.Arrived());
    m.view.SetScanJob(&job);

    // Fixed points instead of At, which would ask for a picture during the scan. Without the scan
    // they would hit a1 and b.
    m.DoubleClick(QPoint(100, 100));
    m.Move(QPoint(300, 100));
    QTest::keyClick(&m.view, Qt::Key_Right);
    EXPECT_TRUE(m.selected.empty());
    EXPECT_TRUE(m.zooms.empty());
    EXPECT_TRUE(m.hovered.empty());
    const QImage image = m.view.grab().toImage();
    const QColor base = m.view.palette().color(QPalette::Base);
    // These points lay in a1 and in the root's files, so base colour here means that the old
    // picture is not left standing.
    EXPECT_EQ(image.pixelColor(100, 100), base);
    EXPECT_EQ(image.pixelColor(300, 250), base);

    // The scan cannot finish while it is held, so the gate has to open before the wait.
    gate.Open();
    ASSERT_TRUE(job.WaitFor(10000));
    TreeCtrl tree;
    // The result goes into a tree of its own and the view's document stays as it was, which is why
    // the click below finds a1 of the original map.
    job.TakeResult(&tree);
    QTest::mouseClick(&m.view, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    EXPECT_EQ(m.selected, std::vector<TreeItem>{m.a1}) << "the result answers again";
}

}  // namespace
}  // namespace tamrisk
