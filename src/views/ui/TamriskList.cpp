/*
 * Paints a bar and figures beside each tree row, taking the rows, their height and the scroll
 * position from the tree. paintEvent turns the area to repaint into a range of rows, asks the tree
 * for their items and finds each item's record. ComputeRow, with ComputeChange when an earlier
 * result is set, then works out the geometry and texts without painting, and DrawRow paints them.
 * The tree's signals either shift the drawn pixels or repaint everything. Wheel, context menu and
 * drop events are passed on to the tree.
 */
#include "views/ui/TamriskList.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "app/Settings.h"
#include "document/EarlierResult.h"
#include "document/TamriskDoc.h"
#include "document/TextReport.h"
#include "resources/Resources.h"
#include "resources/ui/UiText.h"
#include "views/ui/ShareGraphAccessible.h"
#include "views/ui/TamriskView.h"

namespace tamrisk {

namespace {

// The lowest byte is red and the third is blue: 0xFF8000 gives red 0, green 128, blue 255.
QColor FromColorRef(ColorRef c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

QString Grouped(double value) {
    std::string s;
    AppendGroupedWhole(s, value);
    return QString::fromStdString(s);
}

}  // namespace

CTamriskList::CTamriskList(CTamriskDoc* doc, CTamriskView* tree, QWidget* parent)
    : QAbstractScrollArea(parent), m_doc(doc), m_tree(tree) {
    static std::once_flag accessible;
    std::call_once(accessible, [] { QAccessible::installFactory(&ShareGraphAccessible::Create); });
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The same frame as the tree, so that the viewports' tops line up.
    setFrameStyle(tree->frameStyle());
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    setAcceptDrops(true);
    connect(tree, &CTamriskView::ScrolledRows, this, &CTamriskList::ScrollRows);
    connect(tree, &CTamriskView::RowsChanged, this, &CTamriskList::RepaintAll);
}

void CTamriskList::SetComparison(const EarlierResult* earlier) {
    m_earlier = earlier;
    RepaintAll();
}

// The length in pixels of a bar for 100 %. It depends on the font alone, so resizing the pane does
// not rescale the bars.
int CTamriskList::BarUnit() const {
    return 3 * QFontMetrics(font()).horizontalAdvance("1234567890");
}

// `bottom` is exclusive but the returned last row is inclusive, hence the -1. With rows of 20
// pixels, 30 to 60 gives rows 1 and 2, while 30 to 61 also takes in row 3. The row height must not
// be 0.
std::pair<int, int> CTamriskList::RowsToDraw(int top, int bottom, int rowHeight) {
    return {top / rowHeight, (bottom - 1) / rowHeight};
}

// Needs m_earlier to be set, which ComputeRow checks, and d.bar to be filled in already, since the
// growth is cut out of it.
int CTamriskList::ComputeChange(RowDrawing& d, int record, double size, double base,
                                int textsEnd) const {
    QFontMetrics fm(font());
    const int unit = BarUnit();
    const ScanComparison& c = m_earlier->Comparison();
    const auto index = static_cast<std::size_t>(record);
    const bool byCluster = m_doc->m_nDispByCluster == 1;
    const double growth = c.Growth(m_doc->m_folders, m_earlier->Folders(), index, byCluster);
    // With a size of 500, a growth of 250, a base of 1000 and a unit of 240, the bar covers pixels
    // 5 to 124 and the growth starts at 5 + 60 = 65. QRect::right() is the last pixel inside,
    // hence the +1 in the test below; a growth too small to fill a pixel is not drawn.
    if (growth > 0.0 && base != 0.0 && !d.bar.isEmpty()) {
        // The bar from the size then to the size now.
        const int from = 5 + static_cast<int>(std::trunc((size - growth) / base * unit));
        if (from < d.bar.right() + 1) {
            d.growth = QRect(QPoint(std::max(from, 5), d.bar.top()), d.bar.bottomRight());
        }
    }
    std::string change;
    AppendGroupedChange(change, growth);
    d.changeText = QString::fromStdString(change);
    // The column is as wide as a change of the larger of the two roots can be.
    const FolderArray& then = m_earlier->Folders();
    const double widest = std::max(base, then.size() > 0 ? m_doc->DisplayedSize(then[0]) : 0.0);
    const int wC = fm.horizontalAdvance("+" + Grouped(widest));
    const int gap = fm.horizontalAdvance("  ");
    // The right edge of the change column. It is derived from the two roots and not from this row,
    // so the changes of all rows end on the same pixel.
    const int edge = textsEnd + gap + wC;
    d.changeX = edge - fm.horizontalAdvance(d.changeText);
    // A negative index means the earlier result has no such folder.
    if (c.EarlierOf(index) < 0) {
        d.newMark = UiText(kStrNewMark);
        d.newMarkX = edge + fm.horizontalAdvance(" ");
    }
    // Room for the mark is counted even on rows without one, so that the next column starts at the
    // same x on each row.
    return edge + fm.horizontalAdvance(" ") + fm.horizontalAdvance(UiText(kStrNewMark)) + gap;
}

// `record` must be a valid index; DrawRow checks it beforehand. Vertical positions come from
// `row`, counted from the top of the viewport.
CTamriskList::RowDrawing CTamriskList::ComputeRow(int record, int row, int rowHeight) const {
    RowDrawing d;
    const FolderInfo& rec = m_doc->m_folders[static_cast<std::size_t>(record)];
    const int unit = BarUnit();
    // The document's rule for the displayed size and the base, as the report and the sort read it.
    const double base = m_doc->PercentBase();
    const double size = m_doc->DisplayedSize(rec);
    // With a base of 0 there is nothing to divide by: the bar stays empty and only the texts are
    // filled in.
    if (base != 0.0) {
        const double ratio = size / base;
        const int right = 5 + static_cast<int>(std::trunc(ratio * unit));
        // Both corners belong to a QRect, so right - 1 is the bar's last pixel. Row 2 at a height
        // of 20 spans 40 to 59 and its bar 41 to 58, which leaves a blank line above and below. A
        // size of 0 gives a width of 0, which DrawRow skips as empty.
        d.bar = QRect(QPoint(5, row * rowHeight + 1), QPoint(right - 1, (row + 1) * rowHeight - 2));
        // The threshold is in percent: 10 makes a folder large from a ratio of 0.10 up.
        d.large = ratio >= static_cast<double>(static_cast<unsigned>(g_nThreshold)) * 0.01;
        if (m_doc->m_nDispByCluster == 1) {
            // Where the bar would end for rec.dSize alone; the rest, up to `right`, is slack. It
            // needs 5 pixels to be shown, because the outline takes 2 on each side and 1 must
            // remain hollow.
            const int x2 = 5 + static_cast<int>(std::trunc(rec.dSize / base * unit));
            if (right - x2 >= 5) {
                d.hollow = QRect(QPoint(x2, row * rowHeight + 2),
                                 QPoint(right - 1, (row + 1) * rowHeight - 2));
            }
        }
    }
    QFontMetrics fm(font());
    const int wT = fm.horizontalAdvance(Grouped(base));
    d.sizeText = Grouped(size);
    const int wV = fm.horizontalAdvance(d.sizeText);
    const int hV = fm.height();
    // The top of the centred text. DrawRow adds the ascent, as QPainter::drawText takes the
    // baseline.
    d.textY = row * rowHeight + rowHeight / 2 - hV / 2;
    d.sizeX = 5 + wT - wV;
    d.bytesX = 5 + wT;
    const int wB = fm.horizontalAdvance(" Bytes ");
    const int wP = fm.horizontalAdvance("100.0%%");
    std::string pct;
    AppendPercent(pct, CTamriskDoc::Percentage(size, base), 6);
    d.percentText = QString::fromStdString(pct) + '%';
    d.percentX = 5 + wT + wB + wP - fm.horizontalAdvance(d.percentText);
    // Right of the percentages, and of the longest bar (the texts there are drawn over it).
    const int textsEnd = std::max(5 + wT + wB + wP, 5 + unit);
    int nextColumn = textsEnd + fm.horizontalAdvance("  ");
    if (m_earlier) {
        nextColumn = ComputeChange(d, record, size, base, textsEnd);
    }
    if (g_bShowNewest != 0) {
        d.newestText = QString::fromStdString(FormatLocalTime(rec.nNewest, false));
        // Right of the percentages and of the longest bar, so that no bar runs through a date;
        // with a comparison, right of its column.
        d.newestX = nextColumn;
    }
    return d;
}

void CTamriskList::DrawRow(QPainter& p, int record, int row, int rowHeight) {
    // An item without a record arrives here as a negative index, and its row stays blank.
    if (record < 0 || static_cast<std::size_t>(record) >= m_doc->m_folders.size()) {
        return;
    }
    RowDrawing d = ComputeRow(record, row, rowHeight);
    const QColor colour = FromColorRef(d.large ? g_crLargeColor : g_crSmallColor);
    if (!d.bar.isEmpty()) {
        p.fillRect(d.bar, colour);
    }
    if (!d.hollow.isEmpty()) {
        // The cluster slack: outlined two pixels wide in the bar's colour, hollow inside.
        p.fillRect(d.hollow, colour);
        p.fillRect(d.hollow.adjusted(2, 2, -2, -2), palette().color(QPalette::Base));
    }
    if (!d.growth.isEmpty()) {
        // Painted after the bar and the slack so that it covers them; the texts come last and stay
        // readable on top.
        p.fillRect(d.growth, FromColorRef(g_crGrowthColor));
    }
    p.setPen(palette().color(QPalette::Text));
    QFontMetrics fm(font());
    const int ascent = fm.ascent();
    p.drawText(d.sizeX, d.textY + ascent, d.sizeText);
    p.drawText(d.bytesX, d.textY + ascent, " Bytes");
    p.drawText(d.percentX, d.textY + ascent, d.percentText);
    if (!d.changeText.isEmpty()) {
        p.drawText(d.changeX, d.textY + ascent, d.changeText);
    }
    if (!d.newMark.isEmpty()) {
        QFont bold = p.font();
        bold.setBold(true);
        p.setFont(bold);
        p.drawText(d.newMarkX, d.textY + ascent, d.newMark);
        // The painter is shared by all rows of one paint, so the date and the following rows would
        // turn bold without this.
        p.setFont(font());
    }
    if (!d.newestText.isEmpty()) {
        p.drawText(d.newestX, d.textY + ascent, d.newestText);
    }
}

void CTamriskList::paintEvent(QPaintEvent* event) {
    // The records may not be read while a scan runs, and the rows of a live list have no figures
    // to draw.
    if (m_doc->m_folders.empty() || ScanRuns() || m_tree->ShowsLiveList()) {
        return;
    }
    const QRect clip = event->rect();
    if (clip.top() >= clip.bottom() + 1) {
        return;
    }
    if (!m_tree->FirstVisibleIndex().isValid()) {
        return;
    }
    const int rowHeight = m_tree->RowHeight();
    // No further than the tree shows rows: its horizontal scroll bar, when it has one, covers
    // the rows below.
    const int bottom = std::min(clip.bottom() + 1, m_tree->viewport()->height());
    if (bottom <= clip.top()) {
        return;
    }
    auto [first, last] = RowsToDraw(clip.top(), bottom, rowHeight);
    QPainter p(viewport());
    // The last row may be cut off by the tree's viewport, and without the clip its lower part
    // would be painted beside the scroll bar.
    p.setClipRect(QRect(0, 0, viewport()->width(), bottom), Qt::IntersectClip);
    p.setFont(font());
    // The row numbers here count from the top of the viewport, not from the first row of the tree.
    m_tree->ForEachRowOnScreen(first, last, [&](int row, TreeItem item) {
        DrawRow(p, m_doc->FindFolder(0, item), row, rowHeight);
    });
}

void CTamriskList::RepaintAll() {
    viewport()->update();
}

void CTamriskList::ScrollRows(int rows) {
    // Nothing is drawn during a scan, so there are no pixels to move.
    if (ScanRuns()) {
        return;
    }
    // The tree sends the old scroll value minus the new one. Scrolling down 3 rows of 20 pixels
    // gives -3 and so -60, which moves the drawing up.
    const int dy = rows * m_tree->RowHeight();
    const int treeHeight = m_tree->viewport()->height();
    if (treeHeight >= viewport()->height()) {
        viewport()->scroll(0, dy);
        return;
    }
    // Only the band beside the tree's rows moves: below it, beside the tree's horizontal scroll
    // bar, the graph stays blank.
    viewport()->scroll(0, dy, QRect(0, 0, viewport()->width(), treeHeight));
}

void CTamriskList::wheelEvent(QWheelEvent* event) {
    QWidget* target = m_tree->viewport();
    // The position has to be given in the tree viewport's own coordinates, so a new event is built
    // from the old one's values.
    const QPointF at = target->mapFromGlobal(event->globalPosition());
    QWheelEvent forwarded(at, event->globalPosition(), event->pixelDelta(), event->angleDelta(),
                          event->buttons(), event->modifiers(), event->phase(), event->inverted(),
                          event->source());
    QApplication::sendEvent(target, &forwarded);
    // The tree's answer is passed back, so that a wheel turn it did not use can go on to the
    // graph's parent.
    event->setAccepted(forwarded.isAccepted());
}

void CTamriskList::contextMenuEvent(QContextMenuEvent* event) {
    // A menu asked for by key has no meaningful mouse position, so it opens at the tree's current
    // row.
    if (event->reason() != QContextMenuEvent::Mouse) {
        m_tree->RequestContextMenuAtCurrent();
        return;
    }
    if (m_doc->m_folders.empty() || ScanRuns() || m_tree->ShowsLiveList()) {
        return;
    }
    // The graph's rows are the tree's rows, at the same heights.
    const QModelIndex index = m_tree->indexAt(QPoint(1, event->pos().y()));
    // The graph can be taller than the tree's viewport when the tree has a horizontal scroll bar.
    // A click down there could still match a row number, but of a row that is not shown.
    if (!index.isValid() || event->pos().y() >= m_tree->viewport()->height()) {
        return;
    }
    // Made current before the signal, so that the menu and the tree's current folder mean the same
    // row.
    m_tree->setCurrentIndex(index);
    emit m_tree->ContextMenuRequested(m_tree->Model().ItemOf(index), event->globalPos());
}

void CTamriskList::keyPressEvent(QKeyEvent* event) {
    // The modifiers must be Shift alone; F10 with others goes to the base class.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        m_tree->RequestContextMenuAtCurrent();
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void CTamriskList::dragEnterEvent(QDragEnterEvent* event) {
    if (CTamriskView::CanDrop(event->mimeData())) {
        event->acceptProposedAction();
    }
}

void CTamriskList::dragMoveEvent(QDragMoveEvent* event) {
    if (CTamriskView::CanDrop(event->mimeData())) {
        event->acceptProposedAction();
    }
}

void CTamriskList::dropEvent(QDropEvent* event) {
    if (!CTamriskView::CanDrop(event->mimeData())) {
        return;
    }
    // CanDrop only asks whether there are URLs. Drop looks at the first one and emits its signal
    // only after this handler has returned.
    event->acceptProposedAction();
    m_tree->Drop(event->mimeData());
}

}  // namespace tamrisk
