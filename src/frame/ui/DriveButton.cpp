/*
 * Draws a drive's button by hand and reports clicks on it as a command. SetImageList picks the
 * image from the drive type, SetCheck sets the state that paintEvent shows as sunken, and
 * OnClicked reads the same state to ignore the drive already selected. A click does not check the
 * button itself: whoever receives Command has to call SetCheck. The palette and polyline helpers
 * are shared with the drive panel, so both draw the same relief.
 */
#include "frame/ui/DriveButton.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include "platform/DiskGeometry.h"
#include "resources/Resources.h"
#include "resources/ui/UiText.h"

namespace tamrisk {

void DrawPolyline(QPainter& painter, std::initializer_list<QPoint> points) {
    const QPoint* p = points.begin();
    for (std::size_t i = 1; i < points.size(); ++i) {
        QPoint from = p[i - 1];
        QPoint to = p[i];
        // Only the last segment is shortened; the others are drawn to their end, which is the next
        // one's start. From (0,0) to (5,0) the step is (1,0) and pixels 0 to 4 are painted.
        if (i + 1 == points.size()) {
            // Stop one pixel short of the end point.
            QPoint step((to.x() > from.x()) - (to.x() < from.x()),
                        (to.y() > from.y()) - (to.y() < from.y()));
            // A last segment without length consists of the excluded point alone, so nothing is
            // drawn.
            if (to == from) {
                continue;
            }
            to -= step;
        }
        painter.drawLine(from, to);
    }
}

CDriveButton::CDriveButton(const QString& caption, const QString& fullName, int driveType,
                           int driveIndex, QWidget* parent)
    : QAbstractButton(parent),
      m_nCommandID(kCmdDriveChosen),
      m_driveType(driveType),
      m_driveIndex(driveIndex) {
    setText(caption);
    setToolTip(fullName + UiText(kStrTipDriveSuffix));
    // Tab reaches the button, but a mouse click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QAbstractButton::clicked, this, &CDriveButton::OnClicked);
}

// The strip is kept by pointer, not copied, so it must outlive its use here. With null no image is
// drawn, yet its 16 pixels of width still count in the layout.
void CDriveButton::SetImageList(const QPixmap* strip) {
    m_pImageList = strip;
    m_cxImage = 16;
    m_cyImage = strip ? strip->height() : 0;
    switch (m_driveType) {
        case kDriveRemovable:
        case kDriveRemote:
        case kDriveCdrom:
        case kDriveRamDisk:
            // The drive type's number is also the image's position in the strip.
            m_nImage = m_driveType;
            break;
        default:
            m_nImage = kDriveFixed;
            break;
    }
    update();
}

void CDriveButton::SetCheck(bool checked) {
    m_bChecked = checked;
    update();
}

void CDriveButton::OnClicked() {
    if (m_bChecked) {
        return;  // already the selected drive
    }
    emit Command(static_cast<int>(m_nCommandID), m_driveIndex);
}

bool IsDarkPalette(const QPalette& palette) {
    // Equal lightness counts as a light palette.
    return palette.color(QPalette::Window).lightness() <
           palette.color(QPalette::WindowText).lightness();
}

QColor ReliefBlack(const QPalette& palette) {
    // The classic relief's outer line is black; on a dark face black shows nothing, the palette's
    // own shadow does.
    return IsDarkPalette(palette) ? palette.color(QPalette::Shadow) : QColor(Qt::black);
}

void CDriveButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    const QColor highlight = pal.color(QPalette::Light);
    const QColor shadow = pal.color(QPalette::Dark);
    const QColor black = ReliefBlack(pal);
    const int w = width();
    const int h = height();
    // A dark face hides the relief's few pixels of difference: the selected drive's face is
    // pressed darker there, as dark themes draw a pressed button.
    p.fillRect(rect(), m_bChecked && IsDarkPalette(pal) ? pal.color(QPalette::Dark)
                                                        : pal.color(QPalette::Button));

    QFontMetrics fm(font());
    const int textW = fm.horizontalAdvance(text());
    const int textH = fm.height();
    // The free width is split evenly before the image, between image and caption, and after the
    // caption. With a width of 80, a caption of 34 and an image of 16 the gap is 10: the image
    // starts at 10 and the caption at 36, ending at 70.
    const int gap = (w - textW - m_cxImage) / 3;
    QPoint image(gap, (h - m_cyImage) / 2);
    QPoint caption(m_cxImage + 2 * gap, (h - textH) / 2);

    if (m_bChecked) {
        p.setPen(black);
        DrawPolyline(p, {{0, h - 1}, {0, 0}, {w - 1, 0}});
        p.setPen(shadow);
        DrawPolyline(p, {{1, h - 2}, {1, 1}, {w - 2, 1}});
        p.setPen(highlight);
        DrawPolyline(p, {{1, h - 1}, {w - 1, h - 1}, {w - 1, 1}});
        // Image and caption move one pixel right and down with the pressed face.
        image += QPoint(1, 1);
        caption += QPoint(1, 1);
    } else {
        p.setPen(black);
        DrawPolyline(p, {{0, h - 1}, {w - 1, h - 1}, {w - 1, 0}});
        p.setPen(shadow);
        DrawPolyline(p, {{1, h - 2}, {w - 2, h - 2}, {w - 2, 1}});
        p.setPen(highlight);
        DrawPolyline(p, {{0, h - 2}, {0, 0}, {w - 2, 0}});
    }
    p.setPen(pal.color(QPalette::ButtonText));
    p.drawText(QRect(caption, QSize(textW, textH)), Qt::AlignLeft | Qt::AlignTop, text());
    if (m_pImageList && m_nImage >= 0) {
        // Images lie side by side in the strip, so image 3 starts at x = 48.
        p.drawPixmap(image, *m_pImageList, QRect(m_nImage * m_cxImage, 0, m_cxImage, m_cyImage));
    }
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // Three pixels in, the focus frame stays clear of the two-pixel relief and of the
        // caption's shift.
        focus.rect = rect().adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}

}  // namespace tamrisk
