#pragma once

#include <functional>
#include <vector>

#include "resources/Resources.h"

class QAction;
class QMenu;
class QWidget;

namespace tamrisk {

// The one builder of the program's menus, the main menu's pop-ups and the context menus alike:
// fills `menu` from a table of commands (id 0: a separator). Each action carries its id as data,
// shows the first line of its prompt in the status bar, starts greyed or checkable as its flags
// say, and calls `run(id)`; one with a key is added to `keysOn` as well, so that the key works
// wherever that widget or one of its children has the focus. Returns the actions in order.
std::vector<QAction*> FillCommandMenu(QMenu* menu, const std::vector<MenuItem>& items,
                                      QWidget* keysOn, const std::function<void(int)>& run);

}  // namespace tamrisk
