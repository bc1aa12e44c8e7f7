/*
 * Places five sunken labels in a row by hand, with no layout object. Each pane's current width is
 * the only state: Place and sizeHint both add it up, so a new width must be followed by both a new
 * placing and a new size hint.
 */
#include "frame/ui/StatusPaneStrip.h"

#include <QLabel>

namespace tamrisk {

CStatusPaneStrip::CStatusPaneStrip(QWidget* parent) : QWidget(parent) {
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        auto* pane = new QLabel(this);
        pane->setObjectName(QString("pane%1").arg(i + 1));
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        pane->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_panes[i] = pane;
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void CStatusPaneStrip::SetPaneWidth(int index, int width) {
    Pane(index)->setFixedWidth(width);
    Place();
    updateGeometry();
}

QSize CStatusPaneStrip::sizeHint() const {
    int w = 0;
    int h = 0;
    for (QLabel* pane : m_panes) {
        // The gap of 2 follows the last pane too: five panes of 50 give 260.
        w += pane->width() + 2;
        h = std::max(h, pane->sizeHint().height());
    }
    return {w, h};
}

QSize CStatusPaneStrip::minimumSizeHint() const {
    // A minimum width of 0 lets the window become narrower than the panes together.
    return {0, sizeHint().height()};
}

void CStatusPaneStrip::resizeEvent(QResizeEvent*) {
    Place();
}

void CStatusPaneStrip::Place() {
    int x = 0;
    for (QLabel* pane : m_panes) {
        pane->setGeometry(x, 0, pane->width(), height());
        x += pane->width() + 2;
    }
}

}  // namespace tamrisk
