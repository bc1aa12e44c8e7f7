/*
 * Builds the table view shared by the file lists and routes their context menu. MakeFileTable()
 * puts in its own header, sets the model and sorts it at once, so a model passed in must already
 * be able to take sort(). ConnectFileMenu() turns mouse and keyboard requests into one call with a
 * global position, whose receiver can use PopUpFileMenu() to set the actions' states and open the
 * menu.
 */
#include "views/ui/FileTable.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QShortcut>
#include <QStyleOptionHeader>
#include <QTableView>

#include "resources/Resources.h"

namespace tamrisk {

namespace {

// Swaps the arrow only in the option handed to the style; the header's real sort order stays as it
// is, so clicks and sorting are unaffected. For a descending sort the base class sets SortUp and
// this makes it SortDown. Columns without an arrow pass through unchanged.
class SortArrowHeader : public QHeaderView {
  public:
    explicit SortArrowHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
        // As a table's own header.
        setSectionsClickable(true);
        setHighlightSections(true);
    }

  protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override {
        QHeaderView::initStyleOptionForIndex(option, logicalIndex);
        if (option->sortIndicator == QStyleOptionHeader::SortUp) {
            option->sortIndicator = QStyleOptionHeader::SortDown;
        } else if (option->sortIndicator == QStyleOptionHeader::SortDown) {
            option->sortIndicator = QStyleOptionHeader::SortUp;
        }
    }
};

}  // namespace

QTableView* MakeFileTable(QWidget* parent, QAbstractItemModel* model, int column,
                          Qt::SortOrder order) {
    auto* table = new QTableView(parent);
    table->setHorizontalHeader(new SortArrowHeader(table));
    table->setModel(model);
    // Enabling sorting sorts at once by whatever the header currently indicates, so the call that
    // follows sets the wanted column and order.
    table->setSortingEnabled(true);
    table->sortByColumn(column, order);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideMiddle);
    table->verticalHeader()->hide();
    // Rows of a fixed height spare the view from measuring them, which matters for long lists. A
    // font height of 16 gives rows of 20 pixels.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 4);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    return table;
}

void ConnectFileMenu(QTableView* table, std::function<void(const QPoint&)> show) {
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(table, &QWidget::customContextMenuRequested, table,
                     [table, show](const QPoint& at) {
                         // A click below the last row gives an invalid index: the current row then
                         // stays, and `show` is still called. The position is in the viewport's
                         // coordinates, as both indexAt() and the mapping need.
                         const QModelIndex index = table->indexAt(at);
                         if (index.isValid()) {
                             table->setCurrentIndex(index);
                         }
                         show(table->viewport()->mapToGlobal(at));
                     });
    // Shift+F10 asks for the menu as the Menu key does, at the current row.
    auto* menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), table);
    menuKey->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(menuKey, &QShortcut::activated, table, [table, show] {
        // Without a current index the rectangle is invalid, and the menu is asked for at the
        // viewport's top left corner.
        const QRect row = table->visualRect(table->currentIndex());
        show(table->viewport()->mapToGlobal(row.isValid() ? row.center() : QPoint(0, 0)));
    });
}

void PopUpFileMenu(QMenu* menu, const QPoint& global, bool onFile, bool changeable) {
    // The states are set on the actions themselves, which the table may share for its keys, so
    // they hold after the menu closes, until the next call.
    for (QAction* action : menu->actions()) {
        const int id = action->data().toInt();
        action->setEnabled(onFile && (id != kCmdTrashFile || changeable));
    }
    if (onFile) {
        menu->popup(global);
    }
}

}  // namespace tamrisk
