/*
 * Shows the folder tree as a treemap and turns mouse and key input into a current tile, zooming
 * and signals. Changes only set the flags for a stale reading, layout or picture and call
 * update(); EnsurePicture does the outstanding work when painting, or earlier when a mouse, key or
 * menu handler needs tiles that match the widget. Tile numbers hold only for the layout they came
 * from, so the current item is what is kept, and FindCurrentTile looks its tile up again after
 * each rebuild. Layout and picture are in device pixels, whereas Qt's events and the frames drawn
 * here use logical ones.
 */
#include "views/ui/TreemapView.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <cmath>

#include "app/Settings.h"
#include "document/TamriskDoc.h"
#include "resources/ui/UiText.h"
#include "views/TreemapCushions.h"

namespace tamrisk {

namespace {

// Swaps the red and blue bytes: a ColorRef has red lowest, the 32-bit image pixel has blue lowest.
// So 0x0080FF becomes 0xFF8000.
std::uint32_t Rgb(ColorRef c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// A band `width` pixels wide along the inside of `r`.
void FrameInside(QPainter& p, const QRect& r, int width, const QColor& colour) {
    p.fillRect(QRect(r.left(), r.top(), r.width(), width), colour);
    // QRect::bottom() is the last row inside, hence the + 1: with top 0, height 10 and width 2 the
    // band starts at 9 - 2 + 1 = 8 and covers rows 8 and 9. The right edge works the same way.
    p.fillRect(QRect(r.left(), r.bottom() - width + 1, r.width(), width), colour);
    p.fillRect(QRect(r.left(), r.top(), width, r.height()), colour);
    p.fillRect(QRect(r.right() - width + 1, r.top(), width, r.height()), colour);
}

}  // namespace

CTreemapView::CTreemapView(const CTamriskDoc* doc, QWidget* parent) : QWidget(parent), m_doc(doc) {
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends move events only while a button is held, and TileHovered would
    // not follow the pointer.
    setMouseTracking(true);
    // The picture covers every pixel; without a result the paint fills the view itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// The order of the tests matters: a running scan is ruled out before the folders are looked at,
// since the result is not read while one runs.
bool CTreemapView::Shows() const {
    return m_doc && !ScanRuns() && !m_doc->m_folders.empty() && m_root != TreeItem::kNone;
}

TreeItem CTreemapView::ResultRoot() const {
    if (!m_doc || m_doc->m_folders.empty()) {
        return TreeItem::kNone;
    }
    return m_doc->GetTreeCtrl().GetRootItem();
}

// Starts afresh on a result: a root that is not a valid item with a folder is replaced by the
// result's own root, and the current item is dropped, so a caller that wants one sets it
// afterwards. ZoomChanged is sent even when the root stays the same.
void CTreemapView::ShowResult(TreeItem root) {
    const TreeCtrl& tree = m_doc->GetTreeCtrl();
    m_root = tree.IsValid(root) && m_doc->FindFolder(0, root) >= 0 ? root : ResultRoot();
    m_currentItem = TreeItem::kNone;
    m_currentIsFiles = false;
    m_currentTile = -1;
    m_hoverTile = -1;
    m_layout.Clear();
    m_readWanted = true;
    update();
    emit ZoomChanged(m_root);
}

void CTreemapView::Clear() {
    m_layout.Clear();
    m_picture = QImage();
    // With no root Shows() is false, so painting and input leave the emptied layout alone.
    m_root = TreeItem::kNone;
    m_currentItem = TreeItem::kNone;
    m_currentIsFiles = false;
    m_currentTile = -1;
    m_readWanted = false;
    m_layoutWanted = false;
    m_pictureWanted = false;
    // Listeners get the empty text only if a tile was hovered, so that they drop what they show
    // for it.
    if (m_hoverTile >= 0) {
        m_hoverTile = -1;
        emit TileHovered(QString());
    }
    update();
}

// Unlike ShowResult this keeps the current item if it still has a folder, and reports the zoom
// only if it moved, for instance because the zoomed folder is gone and the root takes its place.
void CTreemapView::ResultChanged(TreeItem zoomRoot) {
    const TreeCtrl& tree = m_doc->GetTreeCtrl();
    const TreeItem before = m_root;
    m_root =
        tree.IsValid(zoomRoot) && m_doc->FindFolder(0, zoomRoot) >= 0 ? zoomRoot : ResultRoot();
    if (!tree.IsValid(m_currentItem) || m_doc->FindFolder(0, m_currentItem) < 0) {
        m_currentItem = TreeItem::kNone;
        m_currentIsFiles = false;
    }
    m_readWanted = true;
    m_hoverTile = -1;
    update();
    if (m_root != before) {
        emit ZoomChanged(m_root);
    }
}

void CTreemapView::DisplayRuleChanged() {
    // A full reading is needed, not just a new picture, because the threshold goes into Build as a
    // parameter.
    m_readWanted = true;
    update();
}

void CTreemapView::SetCurrentItem(TreeItem item) {
    if (item != m_currentItem) {
        // The mark for the files tile falls only when the item differs. SelectTile sets it before
        // emitting FolderSelected, so a listener that answers with the same item leaves the files
        // tile current.
        m_currentIsFiles = false;
    }
    const bool known = m_doc && m_doc->GetTreeCtrl().IsValid(item) && !ScanRuns();
    m_currentItem = known ? item : TreeItem::kNone;
    // With a reading or layout outstanding the tiles are out of date; EnsurePicture then does this
    // search after rebuilding.
    if (!m_readWanted && !m_layoutWanted) {
        FindCurrentTile();
    }
    update();
}

void CTreemapView::ZoomInto(TreeItem item) {
    if (!Shows() || item == m_root || !m_doc->GetTreeCtrl().IsValid(item) ||
        m_doc->FindFolder(0, item) < 0) {
        return;
    }
    m_root = item;
    // Zooming needs only a new layout from what was already read. If a reading is outstanding too,
    // EnsurePicture does that instead, with the new root.
    m_layoutWanted = true;
    m_hoverTile = -1;
    update();
    emit ZoomChanged(m_root);
}

void CTreemapView::ZoomOut() {
    if (!Shows() || m_root == ResultRoot()) {
        return;
    }
    ZoomInto(m_doc->GetTreeCtrl().GetParentItem(m_root));
}

std::size_t CTreemapView::MemoryUsage() const {
    return m_layout.MemoryUsage() + static_cast<std::size_t>(m_picture.sizeInBytes());
}

// Brings layout and picture up to date, doing the least that is needed: a reading with layout, a
// layout alone for a new root or size, or just the picture. With nothing outstanding it costs a
// few comparisons, so handlers can call it on each event.
void CTreemapView::EnsurePicture() {
    if (!Shows()) {
        return;
    }
    const qreal dpr = devicePixelRatioF();
    // The size in device pixels: 301 logical pixels at a ratio of 1.5 are 451.5, rounded to 452.
    const int w = static_cast<int>(std::lround(width() * dpr));
    const int h = static_cast<int>(std::lround(height() * dpr));
    const bool resized = m_layout.Width() != w || m_layout.Height() != h;
    if (m_readWanted) {
        // g_nThreshold is a percentage, so 20 gives a share of 0.2.
        TreemapLayout::Params params;
        // The share graph's rule for its large colour.
        params.largeShare = static_cast<double>(static_cast<unsigned>(g_nThreshold)) * 0.01;
        m_layout.Build(*m_doc, m_root, w, h, params);
    } else if (m_layoutWanted || resized) {
        m_layout.Rebuild(m_root, w, h);
    }
    if (m_readWanted || m_layoutWanted || resized) {
        m_readWanted = false;
        m_layoutWanted = false;
        m_pictureWanted = true;
        // The hovered number belonged to the old layout; resetting it makes the next mouse move
        // report its tile again.
        m_hoverTile = -1;
        FindCurrentTile();
    }
    if (m_pictureWanted) {
        m_pictureWanted = false;
        Paint(w, h, dpr);
    }
}

void CTreemapView::Paint(int width, int height, qreal dpr) {
    if (m_picture.width() != width || m_picture.height() != height) {
        // At least one pixel each way, since a QImage of zero width or height is null and has no
        // bits to draw into.
        m_picture = QImage(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    }
    // Makes drawImage scale the picture back to logical size, so that one image pixel meets one
    // device pixel.
    m_picture.setDevicePixelRatio(dpr);
    if (m_layout.Empty()) {
        m_picture.fill(palette().color(QPalette::Base));
        return;
    }
    // The options' colours for folders and files, as in the graph; the small items together in
    // a grey that reads as well in a dark palette as in a light one.
    TreemapColours colours;
    colours.large = Rgb(g_crLargeColor);
    colours.small = Rgb(g_crSmallColor);
    PixelCanvas canvas;
    canvas.pixels = reinterpret_cast<std::uint32_t*>(m_picture.bits());
    canvas.width = m_picture.width();
    canvas.height = m_picture.height();
    // The stride counts pixels, not bytes: Format_RGB32 takes 4 bytes per pixel.
    canvas.stride = m_picture.bytesPerLine() / 4;
    RenderCushions(m_layout, colours, canvas);
}

// Finds the tile for the current item in the present layout, -1 without an item. If its files were
// current, the search goes on to the files tile among the folder's children; when the tile found
// belongs to another item, that mark is dropped.
void CTreemapView::FindCurrentTile() {
    m_currentTile = m_currentItem == TreeItem::kNone
                        ? -1
                        : m_layout.TileOf(m_doc->GetTreeCtrl(), m_currentItem);
    if (!m_currentIsFiles || m_currentTile < 0 ||
        m_layout.Tile(m_currentTile).item != m_currentItem) {
        m_currentIsFiles = false;
        return;
    }
    for (int child : m_layout.ChildrenOf(m_currentTile)) {
        if (m_layout.Tile(child).GetKind() == TreemapTile::kFiles) {
            m_currentTile = child;
            return;
        }
    }
    m_currentIsFiles = false;  // too small for a tile now: the folder stands for them
}

int CTreemapView::TileAt(const QPointF& pos) const {
    const qreal dpr = devicePixelRatioF();
    // Tests the centre of the device pixel under the pointer: x = 10.4 at a ratio of 1.5 is 15.6,
    // so pixel 15, tested at 15.5.
    return m_layout.HitTest(std::floor(pos.x() * dpr) + 0.5, std::floor(pos.y() * dpr) + 0.5);
}

QRect CTreemapView::TileRect(int tile) const {
    if (tile < 0 || tile >= m_layout.Count()) {
        return {};
    }
    const TreemapTile& t = m_layout.Tile(tile);
    const PixelSpan cols = PixelsOf(t.x0, t.x1);
    const PixelSpan rows = PixelsOf(t.y0, t.y1);
    const qreal dpr = devicePixelRatioF();
    // Back to logical pixels, rounded outwards so that the whole tile is covered: columns 15 to 31
    // (end excluded) at 1.5 run from 10 to 20.67 and give x 10, width 11.
    return QRectF(cols.first / dpr, rows.first / dpr, (cols.last - cols.first) / dpr,
                  (rows.last - rows.first) / dpr)
        .toAlignedRect();
}

QString CTreemapView::TextOf(int tile) const {
    if (tile < 0 || tile >= m_layout.Count()) {
        return {};
    }
    return QString::fromStdString(TileText(*m_doc, m_layout, tile, UiLookup()));
}

// Needs a valid tile number. The state is complete before the signal goes out, because a listener
// may call back into SetCurrentItem.
void CTreemapView::SelectTile(int tile) {
    const TreemapTile& t = m_layout.Tile(tile);
    m_currentItem = t.item;
    m_currentIsFiles = t.GetKind() == TreemapTile::kFiles;
    // The small items together are no folder: their folder becomes current.
    m_currentTile = t.GetKind() == TreemapTile::kRest ? m_layout.ParentOf(tile) : tile;
    update();
    emit FolderSelected(t.item);
}

// Only a files tile is reported to the listener. Other tiles zoom into their item, and ZoomInto
// ignores the folder that is already the root.
void CTreemapView::Activate(int tile) {
    const TreemapTile& t = m_layout.Tile(tile);
    if (t.GetKind() == TreemapTile::kFiles) {
        emit FilesTileActivated(t.item);
        return;
    }
    ZoomInto(t.item);
}

void CTreemapView::MoveCurrent(TreemapDirection direction) {
    if (m_layout.Empty()) {
        return;
    }
    // Tile 0 is the whole view and -1 means no current tile; neither has a neighbour to move to,
    // so any arrow key enters the view instead.
    if (m_currentTile <= 0) {
        // From the whole view into it: its largest tile.
        for (int child : m_layout.ChildrenOf(0)) {
            if (m_layout.Tile(child).GetKind() != TreemapTile::kRest) {
                SelectTile(child);
                return;
            }
        }
        return;
    }
    const int next = m_layout.Neighbour(m_currentTile, direction);
    if (next >= 0) {
        SelectTile(next);
    }
}

bool CTreemapView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int tile = Shows() ? TileAt(help->pos()) : -1;
        if (tile < 0) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        // Given the tile's rectangle, Qt hides the tip once the pointer leaves it, so a tip does
        // not linger over the next tile.
        QToolTip::showText(help->globalPos(), TextOf(tile), this, TileRect(tile));
        return true;
    }
    return QWidget::event(event);
}

void CTreemapView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!Shows()) {
        // The widget is marked opaque, so Qt clears nothing beforehand and this fill has to cover
        // the whole view.
        p.fillRect(rect(), palette().color(QPalette::Base));
        return;
    }
    EnsurePicture();
    p.drawImage(QPoint(0, 0), m_picture);
    const QColor mark = palette().color(QPalette::Active, QPalette::Highlight);
    const QColor inner = palette().color(QPalette::Active, QPalette::HighlightedText);
    if (m_currentTile >= 0) {
        QRect r = TileRect(m_currentTile);
        // A tile of a few pixels is outlined around, so that it still shows.
        if (r.width() < 8 || r.height() < 8) {
            // Three pixels match the 2 + 1 pixel bands drawn next: a 4 x 4 tile gets a 10 x 10
            // frame whose bands lie wholly outside it.
            r.adjust(-3, -3, 3, 3);
        }
        FrameInside(p, r, 2, mark);
        FrameInside(p, r.adjusted(2, 2, -2, -2), 1, inner);
    } else if (hasFocus()) {
        FrameInside(p, rect(), 1, mark);
    }
}

void CTreemapView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    update();  // laid out at the new size when painted
}

void CTreemapView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        // Colours do not affect the tiles, so the layout stays and only the picture is made again.
        m_pictureWanted = true;
        update();
    }
}

void CTreemapView::mouseMoveEvent(QMouseEvent* event) {
    if (!Shows()) {
        return;
    }
    EnsurePicture();
    const int tile = TileAt(event->position());
    if (tile != m_hoverTile) {
        m_hoverTile = tile;
        emit TileHovered(TextOf(tile));
    }
}

void CTreemapView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (m_hoverTile >= 0) {
        m_hoverTile = -1;
        emit TileHovered(QString());
    }
}

void CTreemapView::mousePressEvent(QMouseEvent* event) {
    // The right button selects as well, so the tile a context menu is asked for is also the
    // current one.
    if (!Shows() || (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)) {
        QWidget::mousePressEvent(event);
        return;
    }
    EnsurePicture();
    const int tile = TileAt(event->position());
    if (tile >= 0) {
        SelectTile(tile);
    }
}

void CTreemapView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!Shows() || event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    EnsurePicture();
    const int tile = TileAt(event->position());
    if (tile >= 0) {
        Activate(tile);
    }
}

// From the mouse the menu belongs to the tile under the pointer, and there is none beside the
// tiles. From the keyboard it belongs to the current item, or else to the zoomed root, and opens
// at the middle of the tile or view.
void CTreemapView::contextMenuEvent(QContextMenuEvent* event) {
    if (!Shows()) {
        return;
    }
    EnsurePicture();
    if (event->reason() == QContextMenuEvent::Mouse) {
        const int tile = TileAt(event->pos());
        if (tile >= 0) {
            emit ContextMenuRequested(m_layout.Tile(tile).item, event->globalPos());
        }
        return;
    }
    const TreeItem item = m_currentItem != TreeItem::kNone ? m_currentItem : m_root;
    const QRect r = m_currentTile >= 0 ? TileRect(m_currentTile) : rect();
    emit ContextMenuRequested(item, mapToGlobal(r.center()));
}

void CTreemapView::keyPressEvent(QKeyEvent* event) {
    if (!Shows()) {
        QWidget::keyPressEvent(event);
        return;
    }
    EnsurePicture();
    // Keys of the numeric keypad carry KeypadModifier, which must not count as a modifier here, or
    // its Enter and arrows would do nothing.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (!plain) {
                // Leaving the switch passes the key to QWidget, which ignores it so that a parent
                // can use the combination.
                break;
            }
            MoveCurrent(event->key() == Qt::Key_Left    ? TreemapDirection::kLeft
                        : event->key() == Qt::Key_Right ? TreemapDirection::kRight
                        : event->key() == Qt::Key_Up    ? TreemapDirection::kUp
                                                        : TreemapDirection::kDown);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!plain) {
                break;
            }
            // Tested first, because m_currentItem is then the folder holding the files and the
            // next branch would zoom into it.
            if (m_currentIsFiles && m_currentTile >= 0) {
                emit FilesTileActivated(m_currentItem);
            } else if (m_currentItem != TreeItem::kNone) {
                ZoomInto(m_currentItem);
            }
            return;
        case Qt::Key_Backspace:
            if (!plain) {
                break;
            }
            ZoomOut();
            return;
        case Qt::Key_F10:
            if (event->modifiers() != Qt::ShiftModifier) {
                break;
            }
            {
                // The positions can stay empty: for a keyboard reason contextMenuEvent works out
                // the place itself.
                QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), QPoint());
                contextMenuEvent(&menu);
            }
            return;
        default:
            break;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace tamrisk
