// The share graph beside the tree: what one row draws, which rows a repaint draws, and that the
// graph stays beside the tree's rows when the tree scrolls, opens, closes and sorts.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include "app/Settings.h"
#include "document/DocBuilder.h"
#include "document/TamriskDoc.h"
#include "document/TextReport.h"
#include "document/TreeOrdering.h"
#include "resources/ui/DriveImages.h"
#include "views/ui/TamriskList.h"
#include "views/ui/TamriskView.h"

namespace tamrisk {
namespace {

using testing::BuildDoc;
using testing::FolderSpec;
using testing::ScopedSetting;

// A tree and its graph side by side, as the splitter holds them.
struct Panes {
    explicit Panes(CTamriskDoc& doc) : images(DriveImageStrip()) {
        splitter.resize(600, 300);
        tree = new CTamriskView(&doc, &images, &splitter);
        graph = new CTamriskList(&doc, tree, &splitter);
        splitter.addWidget(tree);
        splitter.addWidget(graph);
        splitter.setSizes({200, 400});
        splitter.show();
        tree->ShowResult();
        QApplication::processEvents();
    }
    QPixmap images;
    QSplitter splitter;
    CTamriskView* tree;
    CTamriskList* graph;
};

// A font in which "1234567890" is 80 pixels wide, so the bar unit is 240 as in the worked example.
bool UseEightPixelDigits(QWidget* w) {
    for (const char* family : {"IPAGothic", "DejaVu Sans Mono", "Monospace"}) {
        QFont f(family);
        f.setPixelSize(16);
        if (QFontMetrics(f).horizontalAdvance("1234567890") == 80) {
            w->setFont(f);
            return true;
        }
        f.setPixelSize(13);
        if (QFontMetrics(f).horizontalAdvance("1234567890") == 80) {
            w->setFont(f);
            return true;
        }
    }
    return false;
}

TEST(TamriskList, TheWorkedExampleRow) {
    ScopedSetting threshold(g_nThreshold, 10);
    g_crLargeColor = Rgb(255, 0, 0);
    g_crSmallColor = Rgb(0, 192, 0);
    CTamriskDoc doc;
    BuildDoc(doc, {{"/r", 0, 2000000, 2000000}, {"a", 1, 400000, 500000}});
    doc.m_nDispByCluster = 1;
    Panes panes(doc);
    if (!UseEightPixelDigits(panes.graph)) {
        GTEST_SKIP() << "no font here with 8-pixel digits";
    }
    ASSERT_EQ(panes.graph->BarUnit(), 240);
    const int h = 20;
    CTamriskList::RowDrawing d = panes.graph->ComputeRow(1, 3, h);
    // ratio 0.25: the bar from x = 5 up to 65 (not included), one pixel free above and below.
    EXPECT_EQ(d.bar, QRect(QPoint(5, 3 * h + 1), QPoint(64, 4 * h - 2)));
    EXPECT_TRUE(d.large) << "25 % is above the 10 % threshold";
    // The raw size (0.2) ends at 5 + 48 = 53; the slack to 65 is shown hollow.
    EXPECT_EQ(d.hollow, QRect(QPoint(53, 3 * h + 2), QPoint(64, 4 * h - 2)));
    EXPECT_EQ(d.sizeText, "500,000");
    EXPECT_EQ(d.percentText, "  25.0%") << "25.0 right-aligned in six characters";
    QFontMetrics fm(panes.graph->font());
    EXPECT_EQ(d.bytesX, 5 + fm.horizontalAdvance("2,000,000"));
    EXPECT_EQ(d.sizeX + fm.horizontalAdvance("500,000"), d.bytesX) << "right-aligned on the column";
    EXPECT_EQ(d.percentX + fm.horizontalAdvance("  25.0%"), 5 + fm.horizontalAdvance("2,000,000") +
                                                                fm.horizontalAdvance(" Bytes ") +
                                                                fm.horizontalAdvance("100.0%%"));
    EXPECT_EQ(d.textY, 3 * h + h / 2 - fm.height() / 2);

    // And on screen: the second row (the folder's) has the bar in LargeColor up to x = 64 on its
    // first pixel row, nothing at 65, and the hollow end's outline from 53 (its inside lies under
    // the size text, which is drawn over the bar).
    panes.graph->RepaintAll();
    QImage image = panes.graph->viewport()->grab().toImage();
    const int rh = panes.tree->RowHeight();
    const int top = rh + 1;
    const QColor large = QColor(255, 0, 0);
    const QColor blank = panes.graph->palette().color(QPalette::Base);
    EXPECT_EQ(image.pixelColor(5, top), large);
    EXPECT_EQ(image.pixelColor(64, top), large);
    EXPECT_EQ(image.pixelColor(65, top), blank);
    EXPECT_EQ(image.pixelColor(4, top), blank);
    EXPECT_EQ(image.pixelColor(53, top + 1), large) << "the hollow end's outline";
    // Inside the hollow end, on a pixel row that the digits' glyphs leave free, the window colour.
    CTamriskList::RowDrawing drawn = panes.graph->ComputeRow(1, 1, rh);
    QRect glyphs =
        fm.tightBoundingRect(drawn.sizeText).translated(drawn.sizeX, drawn.textY + fm.ascent());
    QRect inside = drawn.hollow.adjusted(2, 2, -2, -2);
    int freeRow = -1;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        if (y < glyphs.top() || y > glyphs.bottom()) {
            freeRow = y;
            break;
        }
    }
    if (freeRow >= 0) {
        EXPECT_EQ(image.pixelColor(inside.left() + 1, freeRow), blank) << "the hollow end's inside";
    }

    doc.m_nDispByCluster = 0;  // exact sizes: no hollow end, a shorter bar
    d = panes.graph->ComputeRow(1, 0, h);
    EXPECT_TRUE(d.hollow.isEmpty());
    EXPECT_EQ(d.bar.right(), 5 + 48 - 1);
}

TEST(TamriskList, TheNewestDateOnlyWhenAskedAndOnlyRightOfThePercentage) {
    ScopedSetting base(g_nBaseUnit, 0);
    CTamriskDoc doc;
    BuildDoc(doc, {{"/r", 0, 2000000, 2000000}, {"a", 1, 400000, 500000}, {"e", 1, 0, 0}});
    Panes panes(doc);
    auto grab = [&] {
        panes.graph->RepaintAll();
        return panes.graph->viewport()->grab().toImage();
    };
    const QImage withoutTimes = grab();
    doc.m_folders[0].nNewest = doc.m_folders[1].nNewest = StoredTime(1700000000);
    {
        ScopedSetting off(g_bShowNewest, 0);
        EXPECT_TRUE(panes.graph->ComputeRow(1, 0, 18).newestText.isEmpty());
        EXPECT_EQ(grab(), withoutTimes) << "off: the rows as they always were, pixel for pixel";
    }
    ScopedSetting on(g_bShowNewest, 1);
    const int h = panes.tree->RowHeight();
    const CTamriskList::RowDrawing d = panes.graph->ComputeRow(1, 1, h);
    EXPECT_EQ(d.newestText.toStdString(), FormatLocalTime(StoredTime(1700000000), false));
    EXPECT_EQ(d.newestText.size(), 10) << "the date alone";
    QFontMetrics fm(panes.graph->font());
    EXPECT_GT(d.newestX, d.percentX + fm.horizontalAdvance(d.percentText));
    EXPECT_GT(d.newestX, 5 + panes.graph->BarUnit()) << "past the longest bar";
    EXPECT_TRUE(panes.graph->ComputeRow(2, 2, h).newestText.isEmpty()) << "no file, no date";
    const QImage with = grab();
    ASSERT_EQ(with.size(), withoutTimes.size());
    bool changed = false;
    for (int y = 0; y < with.height(); ++y) {
        for (int x = 0; x < with.width(); ++x) {
            if (with.pixel(x, y) != withoutTimes.pixel(x, y)) {
                changed = true;
                ASSERT_GE(x, d.newestX) << "at " << x << "," << y;
                ASSERT_LT(y, 2 * h) << "only the rows of folders with files";
            }
        }
    }
    EXPECT_TRUE(changed) << "the dates are drawn";
}

TEST(TamriskList, ThresholdEqualityIsLargeAndABaseOfZeroDrawsNoBar) {
    CTamriskDoc doc;
    BuildDoc(doc, {{"/r", 0, 1000, 1000}, {"quarter", 1, 250, 250}});
    Panes panes(doc);
    const std::pair<int, bool> cases[] = {{25, true}, {26, false}, {0, true}, {150, false}};
    for (auto [threshold, large] : cases) {
        ScopedSetting t(g_nThreshold, threshold);
        EXPECT_EQ(panes.graph->ComputeRow(1, 0, 18).large, large) << threshold;
    }
    ScopedSetting negative(g_nThreshold, -1);  // read as unsigned: no share reaches it
    EXPECT_FALSE(panes.graph->ComputeRow(0, 0, 18).large);

    CTamriskDoc empty;
    BuildDoc(empty, {{"/e", 0, 0, 0}, {"x", 1, 0, 0}});
    Panes none(empty);
    CTamriskList::RowDrawing d = none.graph->ComputeRow(1, 0, 18);
    EXPECT_TRUE(d.bar.isEmpty());
    EXPECT_EQ(d.percentText, "   0.0%");
}

TEST(TamriskList, RowsThatMeetTheAreaToRepaint) {
    const struct {
        int top, bottom, h, first, last;
    } cases[] = {
        {0, 18, 18, 0, 0},  {0, 19, 18, 0, 1},   {17, 19, 18, 0, 1},
        {18, 36, 18, 1, 1}, {40, 200, 20, 2, 9},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CTamriskList::RowsToDraw(c.top, c.bottom, c.h), std::make_pair(c.first, c.last))
            << c.top << ".." << c.bottom;
    }
}

// Many folders, each with a different share, so every row's bar has its own length.
std::vector<FolderSpec> ManyFolders() {
    std::vector<FolderSpec> f{{"/r", 0, 0, 0}};
    double total = 0;
    for (int i = 0; i < 60; ++i) {
        double size = 1000.0 * (i + 1);
        std::string name = "f";
        name += std::to_string(100 + i);
        f.push_back({name, 1, size, size, i % 7 == 0});
        total += size;
        if (i % 7 == 0) {
            name = "sub";
            name += std::to_string(i);
            f.push_back({name, 2, size, size});
        }
    }
    f[0].size = f[0].allocSize = total;
    return f;
}

// The graph as the screen has it now: the window's backing store, which holds what scrolling
// moved as well as what was painted.
QImage OnScreen(QWidget* w) {
    QApplication::processEvents();
    QImage all = w->window()->windowHandle()->screen()->grabWindow(w->window()->winId()).toImage();
    QPoint at = w->mapTo(w->window(), QPoint(0, 0));
    return all.copy(QRect(at, w->size()));
}

// The graph drawn afresh from the tree's current rows.
QImage Fresh(CTamriskList* graph) {
    graph->RepaintAll();
    return OnScreen(graph);
}

TEST(TamriskList, StaysBesideTheTreeRows) {
    CTamriskDoc doc;
    BuildDoc(doc, ManyFolders());
    SortTree(doc, kSortBySize);
    Panes panes(doc);
    ASSERT_GT(panes.tree->verticalScrollBar()->maximum(), 10);

    panes.tree->verticalScrollBar()->setValue(7);  // a scroll: the graph's pixels move along
    QImage scrolled = OnScreen(panes.graph);
    EXPECT_EQ(scrolled, Fresh(panes.graph)) << "after a scroll";

    panes.tree->verticalScrollBar()->setValue(3);
    scrolled = OnScreen(panes.graph);
    EXPECT_EQ(scrolled, Fresh(panes.graph)) << "after a scroll back";

    panes.tree->setFocus();
    panes.tree->setCurrentIndex(panes.tree->FirstVisibleIndex());
    for (int i = 0; i < 30; ++i) {
        QTest::keyClick(panes.tree, Qt::Key_Down);  // past the bottom: the tree scrolls itself
    }
    scrolled = OnScreen(panes.graph);
    EXPECT_EQ(scrolled, Fresh(panes.graph)) << "after moving the selection with the keys";

    // The root's first folder (the row below the root) closed and opened again.
    panes.tree->collapse(panes.tree->model()->index(1, 0));
    panes.tree->expand(panes.tree->model()->index(1, 0));
    EXPECT_EQ(OnScreen(panes.graph), Fresh(panes.graph)) << "after opening and closing";

    panes.tree->BeginReorder();
    SortTree(doc, kSortByName);
    panes.tree->EndReorder();
    panes.graph->RepaintAll();
    EXPECT_EQ(OnScreen(panes.graph), Fresh(panes.graph)) << "after a sort";

    // The wheel over the graph scrolls the tree, and the graph with it.
    panes.tree->verticalScrollBar()->setValue(0);
    const QPoint at(panes.graph->viewport()->width() / 2, 20);
    QWheelEvent wheel(at, panes.graph->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(panes.graph->viewport(), &wheel);
    EXPECT_GT(panes.tree->verticalScrollBar()->value(), 0) << "a notch down";
    EXPECT_EQ(OnScreen(panes.graph), Fresh(panes.graph)) << "after the wheel over the graph";

    // A tree too narrow for its names scrolls sideways; its scroll bar covers the last rows,
    // and the graph draws no row the tree does not show.
    panes.splitter.setSizes({40, 560});
    QApplication::processEvents();
    ASSERT_TRUE(panes.tree->horizontalScrollBar()->isVisible());
    ASSERT_LT(panes.tree->viewport()->height(), panes.graph->viewport()->height());
    for (int value : {9, 4, 11}) {
        panes.tree->verticalScrollBar()->setValue(value);
        scrolled = OnScreen(panes.graph);
        EXPECT_EQ(scrolled, Fresh(panes.graph)) << "beside a horizontal scroll bar, at " << value;
    }
    const QImage beside = Fresh(panes.graph);
    const QPoint origin = panes.graph->viewport()->geometry().topLeft();
    const QRgb blank = panes.graph->palette().color(QPalette::Base).rgb();
    for (int y = panes.tree->viewport()->height(); y < panes.graph->viewport()->height(); ++y) {
        for (int x = 0; x < panes.graph->viewport()->width(); ++x) {
            ASSERT_EQ(beside.pixel(origin.x() + x, origin.y() + y), blank)
                << "nothing below the tree's rows: " << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace tamrisk
