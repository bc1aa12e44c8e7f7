/*
 * Turns a command table into menu actions in one pass, in table order, and hands back the actions
 * it made. The menu owns every action; `keysOn` only shares those with a key. Separators produce
 * no action, so the result can be shorter than the table and its positions need not match the
 * table's.
 */
#include "views/ui/CommandMenu.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QWidget>

#include "resources/ui/UiText.h"

namespace tamrisk {

namespace {

QString Text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

std::vector<QAction*> FillCommandMenu(QMenu* menu, const std::vector<MenuItem>& items,
                                      QWidget* keysOn, const std::function<void(int)>& run) {
    std::vector<QAction*> actions;
    for (const MenuItem& item : items) {
        if (item.id == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(UiText(item.text));
        action->setData(item.id);
        action->setEnabled((item.flags & kItemGreyed) == 0);
        action->setCheckable((item.flags & kItemCheckable) != 0);
        // The prompt is translated whole: its tip after the line feed belongs to it.
        action->setStatusTip(UiText(item.prompt).section(u'\n', 0, 0));
        if (!item.key.empty()) {
            action->setShortcut(QKeySequence(Text(item.key)));
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            keysOn->addAction(action);
        }
        // The id is copied because `item` is gone by the time the action fires. `run` is copied
        // into each connection too, so whatever it refers to must live as long as the menu.
        const int id = item.id;
        QObject::connect(action, &QAction::triggered, menu, [run, id] { run(id); });
        actions.push_back(action);
    }
    return actions;
}

}  // namespace tamrisk
