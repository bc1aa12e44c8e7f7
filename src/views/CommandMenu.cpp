/*
 * Fills a menu from a list of items and sends every triggered action to one callback with the
 * item's id.
 */
#include "views/CommandMenu.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QWidget>

namespace tamrisk {

namespace {

QString Text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

std::vector<QAction*> FillCommandMenu(QMenu* menu, const std::vector<FolderMenuItem>& items,
                                      QWidget* keysOn, const std::function<void(int)>& run) {
    std::vector<QAction*> actions;
    for (const FolderMenuItem& item : items) {
        // Id 0 becomes a separator and adds nothing to the returned actions.
        if (item.id == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(Text(item.text));
        action->setData(item.id);
        action->setStatusTip(Text(item.prompt));
        if (!item.key.empty()) {
            action->setShortcut(QKeySequence(Text(item.key)));
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            // The shortcut's context follows the widgets holding the action, so the key works
            // while keysOn or a child has focus.
            keysOn->addAction(action);
        }
        const int id = item.id;
        // Copies run and id, because the connection outlives this call.
        QObject::connect(action, &QAction::triggered, menu, [run, id] { run(id); });
        actions.push_back(action);
    }
    return actions;
}

}  // namespace tamrisk
