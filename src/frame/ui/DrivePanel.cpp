/*
 * Draws a sunken frame two pixels wide just outside the rectangle given to SetFramedRect, in the
 * panel's own coordinates. Until a rectangle is set, nothing is painted.
 */
#include "frame/ui/DrivePanel.h"

#include <QPainter>

#include "frame/ui/DriveButton.h"

namespace tamrisk {

CDrivePanel::CDrivePanel(QWidget* parent) : QWidget(parent) {}

void CDrivePanel::SetFramedRect(const QRect& rect) {
    m_framed = rect;
    update();
}

void CDrivePanel::paintEvent(QPaintEvent*) {
    if (m_framed.isNull()) {
        return;
    }
    QPainter p(this);
    const QPalette& pal = palette();
    // Right and bottom one past the last pixel, as a window rectangle counts them.
    const int L2 = m_framed.left() - 2;
    const int T2 = m_framed.top() - 2;
    // For a left edge of 10 and a width of 100, the chooser covers columns 10 to 109 and the frame
    // columns 8, 9, 110 and 111.
    const int R2 = m_framed.left() + m_framed.width() + 1;
    const int B2 = m_framed.top() + m_framed.height() + 1;
    p.setPen(pal.color(QPalette::Dark));
    DrawPolyline(p, {{L2, B2 - 1}, {L2, T2}, {R2 - 1, T2}});
    p.setPen(ReliefBlack(pal));
    DrawPolyline(p, {{L2 + 1, B2 - 2}, {L2 + 1, T2 + 1}, {R2 - 2, T2 + 1}});
    p.setPen(pal.color(QPalette::Light));
    DrawPolyline(p, {{L2, B2}, {R2, B2}, {R2, T2}});
    p.setPen(pal.color(QPalette::Button));
    DrawPolyline(p, {{L2 + 1, B2 - 1}, {R2 - 1, B2 - 1}, {R2 - 1, T2 + 1}});
}

}  // namespace tamrisk
