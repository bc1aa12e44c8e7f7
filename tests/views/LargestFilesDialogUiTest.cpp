// The largest files' window under Qt's offscreen platform: the arrow of the sorted column.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QTest>
#include <vector>

#include "document/DocBuilder.h"
#include "document/TamriskDoc.h"
#include "views/ui/LargestFilesDialog.h"

namespace tamrisk {
namespace {

using testing::BuildDoc;

// The app's style, recording the sort arrows the header asks it to draw, and where.
class ArrowSpy : public QProxyStyle {
  public:
    struct Arrow {
        QStyleOptionHeader::SortIndicator indicator;
        QRect rect;
    };
    std::vector<Arrow> arrows;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_IndicatorHeaderArrow) {
            if (auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option)) {
                const_cast<ArrowSpy*>(this)->arrows.push_back(
                    {header->sortIndicator, option->rect});
            }
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

// Which way the arrow drawn in `rect` of `image` points, from the width of its ink in its top
// and bottom rows: +1 down (wide at the top), -1 up, 0 neither or no arrow.
int ArrowPointing(const QImage& image, const QRect& rect) {
    const QColor background = image.pixelColor(rect.topLeft() - QPoint(2, 0));
    std::vector<int> widths;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        int ink = 0;
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.lightness() - background.lightness()) > 40) {
                ++ink;
            }
        }
        if (ink > 0) {
            widths.push_back(ink);
        }
    }
    if (widths.size() < 2 || widths.front() == widths.back()) {
        return 0;
    }
    return widths.front() > widths.back() ? 1 : -1;
}

TEST(LargestFilesDialog, TheSortArrowPointsDownForTheLargestFirst) {
    CTamriskDoc doc;
    BuildDoc(doc, {{"/r", 0, 600, 600}, {"a", 1, 100, 100}});
    doc.options.largestFiles = 3;
    doc.largestFiles = {{300, 300, 0, "big"}, {200, 200, 1, "mid"}, {100, 100, 0, "small"}};
    ArrowSpy spy;  // outlives the dialog that uses it
    CLargestFilesDialog dialog(&doc);
    QHeaderView* header = dialog.Table()->horizontalHeader();
    header->setStyle(&spy);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto cell = [&](int row, int column) {
        return dialog.Table()->model()->index(row, column).data().toString();
    };

    const struct {
        int section;
        Qt::SortOrder order;
        const char* first;  // the name on the first row
        QStyleOptionHeader::SortIndicator drawn;
        int pointing;
    } cases[] = {
        // As the window opens: the largest first.
        {LargestFilesModel::kSize, Qt::DescendingOrder, "big", QStyleOptionHeader::SortDown, 1},
        {LargestFilesModel::kSize, Qt::AscendingOrder, "small", QStyleOptionHeader::SortUp, -1},
        {LargestFilesModel::kName, Qt::AscendingOrder, "big", QStyleOptionHeader::SortUp, -1},
        {LargestFilesModel::kName, Qt::DescendingOrder, "small", QStyleOptionHeader::SortDown, 1},
    };
    bool opened = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.section) + (c.order == Qt::AscendingOrder ? " up" : " down"));
        if (!opened) {
            dialog.Table()->sortByColumn(c.section, c.order);
        }
        opened = false;
        EXPECT_EQ(header->sortIndicatorSection(), c.section);
        EXPECT_EQ(header->sortIndicatorOrder(), c.order);
        EXPECT_EQ(cell(0, LargestFilesModel::kName), c.first);
        spy.arrows.clear();
        const QImage image = header->viewport()->grab().toImage();
        ASSERT_EQ(spy.arrows.size(), 1u) << "one arrow, on the sorted column";
        EXPECT_EQ(spy.arrows[0].indicator, c.drawn);
        EXPECT_EQ(ArrowPointing(image, spy.arrows[0].rect), c.pointing);
    }
}

}  // namespace
}  // namespace tamrisk
