/*
 * Gives assistive technology a list-like table of the folder tree: one column, a hidden header as
 * child 0, then one child for each listed row. The tree's interface makes the header and the rows
 * on demand, registers them with Qt's accessibility cache and keeps their ids, so that the same
 * folder answers with the same interface while it stays listed. A row holds no index but the item
 * of its folder, and looks up the index at each call, so rows may move without harm. Positions,
 * selection and texts are read live from the view and its model. Model changes must reach
 * modelChange, which drops the interfaces that no longer stand for a row.
 */
#include "views/ui/FolderTreeAccessible.h"

#include <QItemSelectionModel>
#include <QScrollBar>

#include "views/ui/RowTexts.h"
#include "views/ui/TamriskView.h"

namespace tamrisk {

namespace {

QString ToggleAction() {
    return QAccessibleActionInterface::toggleAction();
}

// What the tree's row and its header have alike: no children, no object, the tree as parent.
class LeafOfTree : public QAccessibleInterface {
  public:
    explicit LeafOfTree(CTamriskView* view) : m_view(view) {}
    QObject* object() const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* parent() const override {
        // Qt keeps one interface for each object, so this gives the same pointer each time; the
        // tree's indexOfChild compares against it to recognise its own children.
        return QAccessible::queryAccessibleInterface(m_view);
    }
    QAccessibleInterface* child(int) const override { return nullptr; }

  protected:
    // Clears itself when the view is destroyed, as a client may still hold a row or the header
    // then; Index() and both isValid() methods test it first.
    QPointer<CTamriskView> m_view;
};

// One row of the tree: a folder, found again by its item.
class FolderRowAccessible : public LeafOfTree,
                            public QAccessibleTableCellInterface,
                            public QAccessibleActionInterface {
  public:
    FolderRowAccessible(CTamriskView* view, TreeItem item) : LeafOfTree(view), m_item(item) {}

    // Asks the model anew at each call and keeps nothing, since a stored index would go stale when
    // rows are inserted, removed or reordered. Invalid when the view has gone or the model has no
    // index for the item; the methods below take that as "no such row".
    QModelIndex Index() const { return m_view ? m_view->Model().IndexOf(m_item) : QModelIndex(); }

    // QAccessibleInterface
    bool isValid() const override { return Index().isValid(); }
    QAccessible::Role role() const override { return QAccessible::TreeItem; }
    QAccessible::State state() const override {
        QAccessible::State st;
        const QModelIndex index = Index();
        if (!index.isValid()) {
            return st;
        }
        // Both rectangles are in screen coordinates here. A row scrolled out of the view does not
        // meet the view's area and is reported invisible, though it still exists and can be
        // selected.
        QRect area = m_view->rect();
        area.translate(m_view->mapToGlobal(QPoint(0, 0)));
        if (!area.intersects(rect())) {
            st.invisible = true;
        }
        QItemSelectionModel* selection = m_view->selectionModel();
        st.selected = selection->isSelected(index);
        st.focused = selection->currentIndex() == index;
        st.selectable = true;
        st.focusable = true;
        const TreeCtrl* tree = m_view->Model().Tree();
        st.expandable = tree->ItemHasChildren(m_item);
        st.expanded = m_view->IsOpen(m_item);
        return st;
    }
    QRect rect() const override {
        const QModelIndex index = Index();
        // visualRect counts from the viewport, so two steps lead to the screen: viewport to view,
        // then view to screen. A row at (0, 40), with the viewport at (1, 1) in a view at (100,
        // 200), ends up at (101, 241).
        QRect r = index.isValid() ? m_view->visualRect(index) : QRect();
        if (!r.isNull()) {
            r.translate(m_view->viewport()->mapTo(m_view, QPoint(0, 0)));
            r.translate(m_view->mapToGlobal(QPoint(0, 0)));
        }
        return r;
    }
    // The name is the folder's; the description its size, share and state, as the graph beside
    // it shows them.
    QString text(QAccessible::Text t) const override {
        const QModelIndex index = Index();
        if (!index.isValid()) {
            return {};
        }
        if (t == QAccessible::Name) {
            return index.data().toString();
        }
        if (t == QAccessible::Description && !m_view->ShowsLiveList()) {
            // (A scan's live list has no figures yet.)
            return ItemDetailsText(m_view->Document(), m_item);
        }
        // Other kinds of text are empty, and so is the description during a live list.
        return {};
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TableCellInterface) {
            // The class has several bases, each at its own place in the object. The cast moves the
            // pointer to the right one before it becomes void*; a bare `this` would make the
            // caller use the wrong base.
            return static_cast<QAccessibleTableCellInterface*>(this);
        }
        if (t == QAccessible::ActionInterface) {
            return static_cast<QAccessibleActionInterface*>(this);
        }
        return nullptr;
    }

    // QAccessibleTableCellInterface
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {Table()->Header()}; }
    // A folder no longer listed gives -1 for both column and row, and the tree's indexOfChild
    // passes that on.
    int columnIndex() const override { return isValid() ? 0 : -1; }
    int rowIndex() const override { return isValid() ? Index().row() : -1; }
    bool isSelected() const override {
        const QModelIndex index = Index();
        return index.isValid() && m_view->selectionModel()->isSelected(index);
    }
    QAccessibleInterface* table() const override {
        return QAccessible::queryAccessibleInterface(m_view);
    }

    // QAccessibleActionInterface: the toggle selects the row (a row stays selected: there is
    // always one in a tree).
    QStringList actionNames() const override { return {ToggleAction()}; }
    void doAction(const QString& name) override {
        const QModelIndex index = Index();
        // A row already selected is left alone, so repeating the action never deselects it.
        if (name == ToggleAction() && index.isValid() && !isSelected()) {
            Table()->selectRow(index.row());
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

  private:
    FolderTreeAccessible* Table() const {
        // The cast relies on Create having made the view's interface; another factory answering
        // for the view would break it.
        return static_cast<FolderTreeAccessible*>(QAccessible::queryAccessibleInterface(m_view));
    }

    TreeItem m_item;
};

// The column header of an item view's tree, hidden: what assistive technology met there before.
class FolderHeaderAccessible : public LeafOfTree {
  public:
    explicit FolderHeaderAccessible(CTamriskView* view) : LeafOfTree(view) {}
    bool isValid() const override { return m_view != nullptr; }
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }
    QAccessible::State state() const override {
        QAccessible::State st;
        // The header stays in the child list, where it takes index 0, but is marked invisible and
        // has an empty rectangle.
        st.invisible = true;
        return st;
    }
    QRect rect() const override { return {}; }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name && m_view
                   ? m_view->model()->headerData(0, Qt::Horizontal).toString()
                   : QString();
    }
};

}  // namespace

FolderTreeAccessible::FolderTreeAccessible(CTamriskView* view) : QAccessibleObject(view) {}

FolderTreeAccessible::~FolderTreeAccessible() {
    // The cache owns the registered interfaces, not this object, so they must be deleted through
    // it here or they would outlive the tree's interface.
    DropCells(true);
}

QAccessibleInterface* FolderTreeAccessible::Create(const QString& className, QObject* object) {
    // Qt calls a factory with the class names of an object from the most derived upwards. Null for
    // other names lets it go on looking; the widget test comes before the cast to a view.
    if (className == QLatin1String(CTamriskView::staticMetaObject.className()) && object &&
        object->isWidgetType()) {
        return new FolderTreeAccessible(static_cast<CTamriskView*>(object));
    }
    return nullptr;
}

CTamriskView* FolderTreeAccessible::View() const {
    return static_cast<CTamriskView*>(object());
}

bool FolderTreeAccessible::isValid() const {
    return QAccessibleObject::isValid() && View();
}

QAccessible::State FolderTreeAccessible::state() const {
    QAccessible::State st;
    const CTamriskView* w = View();
    st.invisible = !w->testAttribute(Qt::WA_WState_Visible);
    st.focusable = w->focusPolicy() != Qt::NoFocus;
    st.focused = w->hasFocus();
    st.disabled = !w->isEnabled();
    return st;
}

QString FolderTreeAccessible::text(QAccessible::Text t) const {
    // Every kind of text but the description gets the name.
    return t == QAccessible::Description ? View()->accessibleDescription()
                                         : View()->accessibleName();
}

QRect FolderTreeAccessible::rect() const {
    const CTamriskView* w = View();
    if (!w->isVisible()) {
        return {};
    }
    return {w->mapToGlobal(QPoint(0, 0)), w->size()};
}

QAccessibleInterface* FolderTreeAccessible::parent() const {
    return View()->parentWidget() ? QAccessible::queryAccessibleInterface(View()->parentWidget())
                                  : nullptr;
}

int FolderTreeAccessible::rowCount() const {
    return View()->model()->rowCount();
}

int FolderTreeAccessible::childCount() const {
    // The header counts as a child: 5 rows make 6 children.
    return rowCount() + 1;
}

QAccessibleInterface* FolderTreeAccessible::Header() const {
    // An id of 0 means no header is registered, either not yet or not since a model reset; the
    // next request makes one.
    if (m_header == 0) {
        auto* header = new FolderHeaderAccessible(View());
        m_header = QAccessible::registerAccessibleInterface(header);
    }
    return QAccessible::accessibleInterface(m_header);
}

QAccessibleInterface* FolderTreeAccessible::Cell(TreeItem item) const {
    if (item == TreeItem::kNone) {
        return nullptr;
    }
    const auto key = static_cast<std::uint32_t>(item);
    // The id is stored, not the pointer, and the item is the key, not the row number, so a folder
    // keeps its interface when its row moves.
    if (auto found = m_cells.constFind(key); found != m_cells.constEnd()) {
        return QAccessible::accessibleInterface(found.value());
    }
    auto* cell = new FolderRowAccessible(View(), item);
    // From here on the cache owns the cell; DropCells must delete it by this id.
    const QAccessible::Id id = QAccessible::registerAccessibleInterface(cell);
    m_cells.insert(key, id);
    return cell;
}

QAccessibleInterface* FolderTreeAccessible::child(int index) const {
    if (index == 0) {
        return Header();
    }
    // Equal to the row count is still valid because the header shifts the rows by one: with 5
    // rows, index 5 is row 4 and index 6 gives null.
    if (index < 0 || index > rowCount()) {
        return nullptr;
    }
    return Cell(View()->Model().ItemOf(View()->model()->index(index - 1, 0)));
}

QAccessibleInterface* FolderTreeAccessible::cellAt(int row, int column) const {
    return column == 0 ? child(ChildOfRow(row)) : nullptr;
}

int FolderTreeAccessible::indexOfChild(const QAccessibleInterface* child) const {
    // Interfaces of other widgets end here, so the role and cell tests below see only the tree's
    // own header and rows.
    if (!child || child->parent() != this) {
        return -1;
    }
    if (child->role() == QAccessible::ColumnHeader) {
        return 0;
    }
    // The cast drops const only because tableCellInterface() is not a const method; nothing is
    // changed.
    if (auto* cell = const_cast<QAccessibleInterface*>(child)->tableCellInterface()) {
        const int row = cell->rowIndex();
        return row < 0 ? -1 : ChildOfRow(row);
    }
    return -1;
}

QAccessibleInterface* FolderTreeAccessible::childAt(int x, int y) const {
    const CTamriskView* w = View();
    const QPoint offset = w->viewport()->mapTo(w, QPoint(0, 0));
    // indexAt expects viewport coordinates, so the viewport's offset in the view is taken off
    // along with the view's place on the screen, the reverse of a row's rect().
    const QModelIndex index = w->indexAt(w->mapFromGlobal(QPoint(x, y) - offset));
    return index.isValid() ? child(ChildOfRow(index.row())) : nullptr;
}

QAccessibleInterface* FolderTreeAccessible::focusChild() const {
    const QModelIndex index = View()->currentIndex();
    return index.isValid() ? child(ChildOfRow(index.row())) : nullptr;
}

void* FolderTreeAccessible::interface_cast(QAccessible::InterfaceType t) {
    return t == QAccessible::TableInterface ? static_cast<QAccessibleTableInterface*>(this)
                                            : nullptr;
}

QString FolderTreeAccessible::columnDescription(int column) const {
    return View()->model()->headerData(column, Qt::Horizontal).toString();
}

int FolderTreeAccessible::selectedCellCount() const {
    return static_cast<int>(View()->selectionModel()->selectedIndexes().size());
}

int FolderTreeAccessible::selectedRowCount() const {
    return static_cast<int>(View()->selectionModel()->selectedRows().size());
}

QList<QAccessibleInterface*> FolderTreeAccessible::selectedCells() const {
    QList<QAccessibleInterface*> cells;
    for (const QModelIndex& index : View()->selectionModel()->selectedIndexes()) {
        // Goes through child(), so a selected row comes back as the same interface that navigation
        // gives.
        cells.append(child(ChildOfRow(index.row())));
    }
    return cells;
}

QList<int> FolderTreeAccessible::selectedRows() const {
    QList<int> rows;
    for (const QModelIndex& index : View()->selectionModel()->selectedRows()) {
        rows.append(index.row());
    }
    return rows;
}

bool FolderTreeAccessible::isRowSelected(int row) const {
    return View()->selectionModel()->isRowSelected(row, QModelIndex());
}

bool FolderTreeAccessible::selectRow(int row) {
    const QModelIndex index = View()->model()->index(row, 0);
    if (!index.isValid()) {
        return false;
    }
    // Select adds to what is selected, so the old selection is cleared first. An invalid row has
    // returned by then and leaves the selection as it was.
    View()->clearSelection();
    View()->selectionModel()->select(index,
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    return true;
}

bool FolderTreeAccessible::unselectRow(int) {
    return false;  // one row stays selected, as in any tree with one selection
}

// Deletes registered cells and forgets their ids: all of them and the header, or just the cells
// whose folder the model can no longer find. The header survives a partial drop.
void FolderTreeAccessible::DropCells(bool all) {
    for (auto it = m_cells.begin(); it != m_cells.end();) {
        QAccessibleInterface* cell = QAccessible::accessibleInterface(it.value());
        // `all` is tested first, so a full drop, as in the destructor, asks neither the view nor
        // the model about a cell.
        if (all || !cell || !cell->isValid()) {
            if (cell) {
                QAccessible::deleteAccessibleInterface(it.value());
            }
            // The interface is deleted before this, while the iterator still holds its id; erase
            // then returns the next entry, so the loop must not advance it again.
            it = m_cells.erase(it);
        } else {
            ++it;
        }
    }
    if (all && m_header != 0) {
        QAccessible::deleteAccessibleInterface(m_header);
        m_header = 0;
    }
}

void FolderTreeAccessible::modelChange(QAccessibleTableModelChangeEvent* event) {
    switch (event->modelChangeType()) {
        case QAccessibleTableModelChangeEvent::ModelReset:
            // After a reset the items may stand for other folders, so no cell is kept, even if its
            // item can still be found.
            DropCells(true);
            break;
        case QAccessibleTableModelChangeEvent::RowsRemoved:
            // The rows of folders no longer listed go; the others stay the same interfaces.
            DropCells(false);
            break;
        default:
            // Insertions and other changes need nothing here: new rows get a cell when first asked
            // for, and existing cells look up their index at each call.
            break;
    }
}

}  // namespace tamrisk
