// The folder chooser under Qt's offscreen platform, on temporary folder trees: what it lists and in
// which order, what it selects, where double-clicks lead, folders it cannot list, and what it
// draws.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <climits>
#include <map>
#include <string>
#include <vector>

#include "frame/ui/FolderListBox.h"
#include "platform/DiskGeometry.h"
#include "platform/FakeFileSystem.h"
#include "resources/Resources.h"
#include "support/Capabilities.h"
#include "support/TempTree.h"

namespace tamrisk {
namespace {

using testing::TempTree;

constexpr int kImageSize = 16;
constexpr int kMargin = 2;

// One plain colour per image, so that a grab tells which image was drawn where.
const QRgb kImageColours[7] = {
    qRgb(0x20, 0x40, 0xC0), qRgb(0xC0, 0x60, 0x20), qRgb(0x30, 0xA0, 0x30), qRgb(0xA0, 0x30, 0xA0),
    qRgb(0x90, 0x90, 0x10), qRgb(0x10, 0x90, 0xD0), qRgb(0x60, 0x60, 0x60)};
const QRgb kTeal = qRgb(0, 128, 128);
const QRgb kDarkRed = qRgb(128, 0, 0);

QPixmap Strip() {
    QPixmap strip(7 * kImageSize, kImageSize);
    QPainter p(&strip);
    for (int i = 0; i < 7; ++i) {
        p.fillRect(i * kImageSize, 0, kImageSize, kImageSize, QColor::fromRgb(kImageColours[i]));
    }
    return strip;
}

QString Q(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// A chain of `levels` folders below `base`, each holding "leaf" beside the next link, made relative
// to open descriptors because the full paths pass PATH_MAX. Returns the deepest folder's path.
std::string MakeChain(const std::string& base, int levels, const std::string& name) {
    int fd = open(base.c_str(), O_RDONLY | O_DIRECTORY);
    std::string path = base;
    for (int i = 0; i < levels && fd >= 0; ++i) {
        mkdirat(fd, name.c_str(), 0755);
        int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = next;
        path += "/" + name;
    }
    if (fd >= 0) {
        mkdirat(fd, "leaf", 0755);
        close(fd);
    }
    return path;
}

class FolderListBoxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        list.Create(kImageSize);
        list.SetImageList(Strip(), kMargin);
        list.resize(400, 300);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }

    std::vector<std::string> Entries() const {
        std::vector<std::string> entries;
        for (int i = 0; i < list.count(); ++i) {
            entries.push_back(list.EntryText(i));
        }
        return entries;
    }

    int Row(const std::string& text) const {
        for (int i = 0; i < list.count(); ++i) {
            if (list.EntryText(i) == text) {
                return i;
            }
        }
        return -1;
    }

    QRect RowRect(int row) const { return list.visualItemRect(list.item(row)); }

    void DoubleClick(int row) {
        ASSERT_GE(row, 0);
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, RowRect(row).center());
    }

    // The drives of a test: folders of the temporary tree standing in for mount points.
    void Drives(std::map<std::string, int> drives) {
        list.SetDriveTypeOf([drives](const std::string& path) {
            auto it = drives.find(path);
            return it == drives.end() ? 0 : it->second;
        });
    }

    QImage Grab() {
        return list.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    TempTree t;
    CFolderListBox list;
};

// Folders of mixed case, a name that begins another, two names that differ in letter case alone,
// and names that are not valid UTF-8; a file and a symbolic link to a folder stay out.
class FolderListBoxTreeTest : public FolderListBoxTest {
  protected:
    void SetUp() override {
        FolderListBoxTest::SetUp();
        for (const char* name :
             {"beta", "Alpha", "zeta", "al", "Beta", "alpha-b", "z\xff", "z\xfe"}) {
            t.Folder(std::string("top/") + name);
        }
        t.File("top/afile", 10);
        t.Symlink("top/alink", t.Path("top/beta"));
        top = t.Path("top");
    }

    std::string top;
};

TEST_F(FolderListBoxTreeTest, ListsTheRealSubFoldersAfterTheFolderIgnoringLetterCase) {
    QSignalSpy shown(&list, &CFolderListBox::SelectionShown);
    EXPECT_TRUE(list.ListFolder(top, false));
    const std::vector<std::string> expected = {
        top,           top + "/al",   top + "/Alpha", top + "/alpha-b", top + "/Beta",
        top + "/beta", top + "/zeta", top + "/z\xfe", top + "/z\xff"};
    EXPECT_EQ(Entries(), expected);
    EXPECT_EQ(list.SelectedText(), top);
    EXPECT_EQ(shown.count(), 1) << "one notice for the whole fill";

    // A second fill replaces the first.
    EXPECT_TRUE(list.ListFolder(top + "/Alpha", false));
    EXPECT_EQ(Entries(), std::vector<std::string>{top + "/Alpha"});
}

TEST_F(FolderListBoxTreeTest, JoinsNamesWithOneSlash) {
    ASSERT_TRUE(list.ListFolder("/", false));
    ASSERT_GT(list.count(), 1);
    EXPECT_EQ(list.EntryText(0), "/");
    for (int i = 1; i < list.count(); ++i) {
        const std::string e = list.EntryText(i);
        EXPECT_TRUE(e.size() > 1 && e[0] == '/' && e.find('/', 1) == std::string::npos) << e;
    }
    ASSERT_TRUE(list.ListFolder(top + "/", false));
    EXPECT_EQ(list.EntryText(0), top + "/");
    EXPECT_EQ(list.EntryText(1), top + "/al");
}

TEST_F(FolderListBoxTreeTest, SelectsTheFolderAmongItsSiblings) {
    t.Folder("drive/sub");
    Drives({{t.Path("drive"), kDriveRemovable}});
    struct Case {
        std::string path;
        std::string first;     // the folder shown
        std::string selected;  // empty: nothing selected
    } cases[] = {
        {top + "/beta", top, top + "/beta"},
        {top + "/Beta", top, top + "/Beta"},
        {top + "/ALPHA-B", top, top + "/alpha-b"},
        {top + "/z\xff", top, top + "/z\xff"},
        {top + "/gone", top, ""},
        {top, t.Root(), top},
        {t.Path("drive"), t.Path("drive"), t.Path("drive")},
        {t.Path("drive/sub"), t.Path("drive"), t.Path("drive/sub")},
        {"/", "/", "/"},
    };
    for (const Case& c : cases) {
        QSignalSpy shown(&list, &CFolderListBox::SelectionShown);
        EXPECT_TRUE(list.ListFolder(c.path, true)) << c.path;
        EXPECT_EQ(list.EntryText(0), c.first) << c.path;
        EXPECT_EQ(list.SelectedText(), c.selected) << c.path;
        EXPECT_EQ(list.selectedItems().size(), c.selected.empty() ? 0 : 1) << c.path;
        EXPECT_EQ(shown.count(), 1) << c.path;
    }
}

TEST_F(FolderListBoxTest, DoubleClicksGoDownAndUpAndStayOnTheDrive) {
    t.Folder("drive/sub/deeper");
    t.Folder("drive/other");
    const std::string drive = t.Path("drive");
    Drives({{drive, kDriveFixed}});
    ASSERT_TRUE(list.ListFolder(drive, false));
    QSignalSpy shown(&list, &CFolderListBox::SelectionShown);

    DoubleClick(Row(drive + "/sub"));
    EXPECT_EQ(Entries(), (std::vector<std::string>{drive + "/sub", drive + "/sub/deeper"}));
    EXPECT_EQ(list.SelectedText(), drive + "/sub");
    EXPECT_EQ(shown.count(), 2) << "the click's selection, then the fill";

    DoubleClick(0);  // up from a folder directly below the drive root
    EXPECT_EQ(Entries(), (std::vector<std::string>{drive, drive + "/other", drive + "/sub"}));
    EXPECT_EQ(list.SelectedText(), drive + "/sub");

    DoubleClick(0);  // the drive's own entry: its way up is the drive itself
    EXPECT_EQ(Entries(), (std::vector<std::string>{drive, drive + "/other", drive + "/sub"}));
    EXPECT_EQ(list.SelectedText(), drive);

    shown.clear();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, RowRect(1).center());
    EXPECT_EQ(list.SelectedText(), drive + "/other");
    EXPECT_EQ(shown.count(), 1) << "a selection by the user is shown too";

    // Clicks never take the selection away (a scan needs a folder), and double-clicking below
    // the entries opens nothing.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, RowRect(1).center());
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, QPoint(10, RowRect(2).bottom() + 40));
    EXPECT_EQ(list.EntryText(0), drive);
    EXPECT_EQ(list.SelectedText(), drive + "/other");
}

TEST_F(FolderListBoxTest, EnterOpensLikeADoubleClickAndANestedDriveLeadsUpAndOut) {
    t.Folder("drive/home/user");
    t.Folder("drive/other");
    const std::string drive = t.Path("drive");
    // drive/home is a drive of its own, mounted inside the other (as /home often is in /).
    Drives({{drive, kDriveFixed}, {drive + "/home", kDriveFixed}});
    ASSERT_TRUE(list.ListFolder(drive, false));
    list.setFocus();
    QSignalSpy listed(&list, &CFolderListBox::FolderListed);

    list.setCurrentRow(Row(drive + "/home"));
    QTest::keyClick(&list, Qt::Key_Return);  // down into the nested drive
    EXPECT_EQ(Entries(), (std::vector<std::string>{drive + "/home", drive + "/home/user"}));
    EXPECT_EQ(list.SelectedText(), drive + "/home");
    EXPECT_EQ(listed.count(), 1);
    QTest::keyClick(&list, Qt::Key_Enter);  // its way up: out, to the folder that holds it
    EXPECT_EQ(Entries(), (std::vector<std::string>{drive, drive + "/home", drive + "/other"}));
    EXPECT_EQ(list.SelectedText(), drive + "/home");
    QTest::keyClick(&list, Qt::Key_Up);
    QTest::keyClick(&list, Qt::Key_Return);  // the outer drive's own way up stays
    EXPECT_EQ(list.EntryText(0), drive);
    EXPECT_EQ(list.SelectedText(), drive);
    EXPECT_EQ(listed.count(), 3);

    list.setCurrentRow(Row(drive + "/other"));
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_EQ(list.EntryText(0), drive + "/other") << "a plain folder opens as well";
}

TEST_F(FolderListBoxTest, FoldersThatCannotBeListedShowAlone) {
    t.Folder("open/locked/inner");
    t.Folder("open/search-only/inner");
    t.Folder("open/empty");
    t.File("open/file", 10);
    ASSERT_EQ(chmod(t.Path("open/locked").c_str(), 0), 0);
    ASSERT_EQ(chmod(t.Path("open/search-only").c_str(), 0311), 0);
    // Root reads every folder: drop that on this thread, which is the one that lists.
    testing::DacCapabilitiesDropped dropped;
    ASSERT_TRUE(dropped.Ok());

    struct Case {
        std::string path;
        bool listed;
    } cases[] = {
        {t.Path("open/locked"), false}, {t.Path("open/search-only"), false},
        {t.Path("open/file"), false},   {t.Path("open/gone"), false},
        {t.Path("open/empty"), true},
    };
    for (const Case& c : cases) {
        QSignalSpy shown(&list, &CFolderListBox::SelectionShown);
        EXPECT_EQ(list.ListFolder(c.path, false), c.listed) << c.path;
        EXPECT_EQ(Entries(), std::vector<std::string>{c.path}) << c.path;
        EXPECT_EQ(list.SelectedText(), c.path) << c.path;
        EXPECT_EQ(shown.count(), c.listed ? 1 : 0) << c.path;
    }

    // Shown in its parent that cannot be listed: the parent alone, nothing selected.
    EXPECT_FALSE(list.ListFolder(t.Path("open/locked/inner"), true));
    EXPECT_EQ(Entries(), std::vector<std::string>{t.Path("open/locked")});
    EXPECT_EQ(list.SelectedText(), "");

    // A double-click into it shows it alone, and its first entry still leads back up.
    ASSERT_TRUE(list.ListFolder(t.Path("open"), false));
    DoubleClick(Row(t.Path("open/locked")));
    EXPECT_EQ(Entries(), std::vector<std::string>{t.Path("open/locked")});
    EXPECT_EQ(list.SelectedText(), t.Path("open/locked"));
    DoubleClick(0);
    EXPECT_EQ(list.EntryText(0), t.Path("open"));
    EXPECT_EQ(list.SelectedText(), t.Path("open/locked"));
}

// What a real tree cannot show: a listing that fails part way, entries whose type only a stat
// tells.
TEST(FolderListBoxFake, ReadErrorsAndEntriesOfUnknownKind) {
    FakeFileSystem fs("/fake");
    fs.SetPageSize(1);
    FakeFileSystem::NodeId broken = fs.AddFolder(fs.Root(), "broken", FakeFileSystem::kReadError);
    fs.AddFolder(broken, "a");
    fs.AddFolder(broken, "b");
    fs.AddFolder(fs.Root(), "unknown", FakeFileSystem::kUnknownKind);
    fs.AddFile(fs.Root(), "file", 5, FakeFileSystem::kUnknownKind);
    CFolderListBox list(nullptr, &fs);

    EXPECT_FALSE(list.ListFolder("/fake/broken", false)) << "a partial list would pass for all";
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.EntryText(0), "/fake/broken");
    EXPECT_EQ(fs.OpenHandles(), 0);

    EXPECT_TRUE(list.ListFolder("/fake", false));
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.EntryText(1), "/fake/broken");
    EXPECT_EQ(list.EntryText(2), "/fake/unknown");
    EXPECT_EQ(fs.OpenHandles(), 0);
}

TEST_F(FolderListBoxTest, ListsAFolderDeeperThanPathMax) {
    const std::string deep = MakeChain(t.Root(), 2 * PATH_MAX / 61, std::string(60, 'n'));
    ASSERT_GT(deep.size(), static_cast<std::size_t>(PATH_MAX));
    EXPECT_TRUE(list.ListFolder(deep, false));
    EXPECT_EQ(Entries(), (std::vector<std::string>{deep, deep + "/leaf"}));
    EXPECT_TRUE(list.ListFolder(deep + "/leaf", true));
    EXPECT_EQ(list.SelectedText(), deep + "/leaf");
}

// The label (the entry's shown text) and the image drawn for the first entries.
TEST_F(FolderListBoxTest, LabelsAndImages) {
    t.Folder("plain/sub");
    t.Folder("drive/sub");
    t.Folder("bad\xff/x");
    const std::string drive = t.Path("drive");
    struct Expected {
        std::string label;
        int image;
    };
    struct Case {
        std::string name;
        std::string path;
        std::map<std::string, int> drives;  // none: "/" is the only drive
        bool setDrives;
        std::vector<Expected> rows;
    } cases[] = {
        {"a folder", t.Path("plain"), {}, false, {{"上の階層へ戻る", 1}, {"sub", 0}}},
        {"the root alone", "/", {}, false, {{"/", kDriveFixed}}},
        {"the root without a drive", "/", {{drive, kDriveFixed}}, true, {{"/", 0}}},
        {"removable", drive, {{drive, kDriveRemovable}}, true, {{drive, 2}, {"sub", 0}}},
        {"fixed", drive, {{drive, kDriveFixed}}, true, {{drive, 3}}},
        {"remote", drive, {{drive, kDriveRemote}}, true, {{drive, 4}}},
        {"CD-ROM", drive, {{drive, kDriveCdrom}}, true, {{drive, 5}}},
        {"RAM disk", drive, {{drive, kDriveRamDisk}}, true, {{drive, 6}}},
        {"a drive below the shown folder",
         t.Root(),
         {{drive, kDriveFixed}},
         true,
         {{"上の階層へ戻る", 1}, {"bad\xff", 0}, {"drive", 0}}},
        {"an invalid name", t.Path("bad\xff"), {}, false, {{"上の階層へ戻る", 1}, {"x", 0}}},
    };
    for (const Case& c : cases) {
        if (c.setDrives) {
            Drives(c.drives);
        } else {
            list.SetDriveTypeOf(nullptr);
        }
        ASSERT_TRUE(list.ListFolder(c.path, false)) << c.name;
        list.clearSelection();
        const QImage grab = Grab();
        for (std::size_t row = 0; row < c.rows.size(); ++row) {
            const int r = static_cast<int>(row);
            EXPECT_EQ(list.item(r)->text(), Q(c.rows[row].label)) << c.name << " row " << r;
            const QRect rect = RowRect(r);
            const int x = (r == 0 ? kMargin : kImageSize + kMargin) + kImageSize / 2;
            const int y = rect.top() + (rect.height() - kImageSize) / 2 + kImageSize / 2;
            EXPECT_EQ(grab.pixel(x, y), kImageColours[c.rows[row].image]) << c.name << " row " << r;
        }
        if (c.path == t.Path("bad\xff")) {
            EXPECT_EQ(list.EntryText(1), t.Path("bad\xff/x")) << "the bytes are kept";
        }
    }
}

// The selected entry: only its label cell teal, outlined by a dashed dark-red line; images at
// the margin for the first entry and one image width further in for the others.
TEST_F(FolderListBoxTest, DrawsTheSelectionAndPlacesImagesAndTexts) {
    const QFontMetrics fm(list.font());
    const int entryHeight = fm.height() + 9;  // an odd leftover, halved toward zero
    list.Create(entryHeight);
    t.Folder("pick/the-selected-folder");
    t.Folder("pick/other");
    ASSERT_TRUE(list.ListFolder(t.Path("pick"), false));
    list.setCurrentRow(2);
    ASSERT_EQ(list.SelectedText(), t.Path("pick/the-selected-folder"));
    const QImage grab = Grab();
    const QRgb back = list.palette().color(QPalette::Base).rgb();

    for (int row = 0; row < 3; ++row) {
        const QRect rect = RowRect(row);
        EXPECT_EQ(rect.height(), entryHeight);
        const int imageX = row == 0 ? 2 : 18;
        const int imageTop = rect.top() + (rect.height() - kImageSize) / 2;
        const QRgb colour = kImageColours[row == 0 ? 1 : 0];
        EXPECT_EQ(grab.pixel(imageX, imageTop), colour) << row;
        EXPECT_EQ(grab.pixel(imageX + kImageSize - 1, imageTop + kImageSize - 1), colour) << row;
        EXPECT_EQ(grab.pixel(imageX - 1, imageTop), back) << row;
        EXPECT_EQ(grab.pixel(imageX, imageTop - 1), back) << row;
        EXPECT_EQ(grab.pixel(imageX + kImageSize, imageTop), back) << row;
        EXPECT_EQ(grab.pixel(imageX, imageTop + kImageSize), back) << row;
    }
    // The first entry's text begins at 20 and is not highlighted.
    const QRect first = RowRect(0);
    bool inked = false;
    for (int y = first.top(); y <= first.bottom(); ++y) {
        EXPECT_EQ(grab.pixel(19, y), back);
        for (int x = 20; x < first.right(); ++x) {
            EXPECT_NE(grab.pixel(x, y), kTeal);
            inked = inked || grab.pixel(x, y) != back;
        }
    }
    EXPECT_TRUE(inked);

    // The selected label's cell: 36 in, as wide as the label, as tall as the text.
    const QRect row = RowRect(2);
    const QRect cell(36, row.top() + (row.height() - fm.height()) / 2,
                     fm.horizontalAdvance("the-selected-folder"), fm.height());
    ASSERT_GT(cell.width(), 30);
    for (int x = cell.left(); x <= cell.right(); ++x) {
        for (int y : {cell.top(), cell.bottom()}) {
            const QRgb p = grab.pixel(x, y);
            EXPECT_TRUE(p == kDarkRed || p == kTeal) << x << "," << y;
        }
    }
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        for (int x : {cell.left(), cell.right()}) {
            const QRgb p = grab.pixel(x, y);
            EXPECT_TRUE(p == kDarkRed || p == kTeal) << x << "," << y;
        }
    }
    // Dashes of 18 with gaps of 6, from the top left corner.
    for (int i = 0; i < 18; ++i) {
        EXPECT_EQ(grab.pixel(cell.left() + i, cell.top()), kDarkRed) << i;
    }
    for (int i = 18; i < 24; ++i) {
        EXPECT_EQ(grab.pixel(cell.left() + i, cell.top()), kTeal) << i;
    }
    // Inside: teal with white text.
    int teal = 0;
    int white = 0;
    for (int y = cell.top() + 1; y < cell.bottom(); ++y) {
        for (int x = cell.left() + 1; x < cell.right(); ++x) {
            const QRgb p = grab.pixel(x, y);
            teal += p == kTeal;
            white += p == qRgb(255, 255, 255);
        }
    }
    EXPECT_GT(teal, (cell.width() - 2) * (cell.height() - 2) / 2);
    EXPECT_GT(white, 0);
    // Nothing else of the row is filled.
    for (int y = row.top(); y <= row.bottom(); ++y) {
        for (int x : {0, 17, 34, 35, cell.right() + 1, row.right()}) {
            EXPECT_EQ(grab.pixel(x, y), back) << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace tamrisk
