#pragma once

#include <Qt>
#include <functional>

class QAbstractItemModel;
class QMenu;
class QPoint;
class QTableView;
class QWidget;

namespace tamrisk {

// The look and the keys that the program's lists of files share (the largest files, a folder's
// files).

// A table over `model`, first sorted by `column` in `order`: whole rows chosen one at a time, not
// editable, texts cut in the middle, no row numbers, rows as high as the font wants, and the sort
// arrow pointing as a file manager's does: down for the largest first (and for Z to A). (Qt's
// header asks the style for an arrow pointing up when it sorts in descending order, as for a list
// whose values grow downwards, and the styles draw it so.)
QTableView* MakeFileTable(QWidget* parent, QAbstractItemModel* model, int column,
                          Qt::SortOrder order);

// Asks for the context menu of the table's current row: `show(global position)` on a right click
// (which first makes the row under the mouse current), the Menu key, or Shift+F10 (at the current
// row).
void ConnectFileMenu(QTableView* table, std::function<void(const QPoint&)> show);
// Pops up a file menu (made by FillCommandMenu) at `global` when a file is current (`onFile`),
// its actions enabled but for the trash while the result must not change (`changeable` false).
void PopUpFileMenu(QMenu* menu, const QPoint& global, bool onFile, bool changeable);

}  // namespace tamrisk
