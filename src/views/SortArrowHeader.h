#pragma once

#include <QHeaderView>

namespace tamrisk {

// A table's header whose sort arrow points as a file manager's does: down for the largest first
// (and for Z to A). Qt's header asks the style for an arrow pointing up when it sorts in
// descending order, as for a list whose values grow downwards, and the styles draw it so.
class SortArrowHeader : public QHeaderView {
  public:
    explicit SortArrowHeader(QWidget* parent);

  protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override;
};

}  // namespace tamrisk
