/*
 * Lets the base class fill in the option, then swaps the arrow in it, so only the drawing differs
 * and the sort order stays as set; a section without an arrow stays without one.
 */
#include "views/SortArrowHeader.h"

#include <QStyleOptionHeader>

namespace tamrisk {

SortArrowHeader::SortArrowHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    // As a table's own header.
    setSectionsClickable(true);
    setHighlightSections(true);
}

void SortArrowHeader::initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const {
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    if (option->sortIndicator == QStyleOptionHeader::SortUp) {
        option->sortIndicator = QStyleOptionHeader::SortDown;
    } else if (option->sortIndicator == QStyleOptionHeader::SortDown) {
        option->sortIndicator = QStyleOptionHeader::SortUp;
    }
}

}  // namespace tamrisk
