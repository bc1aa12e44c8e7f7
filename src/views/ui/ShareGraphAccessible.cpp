/*
 * Presents the share graph to Qt's accessibility layer as a flat list whose lines are made on
 * demand. Requests by index or by screen point end in Row, which keeps one registered interface
 * per tree item in m_rows. A line stores only the graph and its item and looks up its row at each
 * call, so sorting, opening or closing folders does not leave it with a wrong position.
 * QAccessible owns the registered lines; this class keeps their ids and deletes them through
 * those.
 */
#include "views/ui/ShareGraphAccessible.h"

#include <QItemSelectionModel>
#include <QPointer>

#include "views/ui/RowTexts.h"
#include "views/ui/TamriskList.h"
#include "views/ui/TamriskView.h"

namespace tamrisk {

namespace {

// One line of the graph: the folder of a tree row, found again by its item.
class GraphLineAccessible : public QAccessibleInterface {
  public:
    GraphLineAccessible(CTamriskList* graph, TreeItem item) : m_graph(graph), m_item(item) {}

    // The one test of whether the line still exists: the index is invalid once the graph is gone
    // or the item is not listed, and the other methods then answer with empty values.
    QModelIndex Index() const {
        return m_graph ? m_graph->Tree()->Model().IndexOf(m_item) : QModelIndex();
    }

    bool isValid() const override { return Index().isValid(); }
    QObject* object() const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QString text(QAccessible::Text t) const override {
        const QModelIndex index = Index();
        if (t != QAccessible::Name || !index.isValid()) {
            return {};
        }
        const CTamriskView* tree = m_graph->Tree();
        if (tree->ShowsLiveList()) {
            return index.data().toString();  // a scan's live list has no figures yet
        }
        return RowFullText(index.data().toString(), ItemDetailsText(tree->Document(), m_item));
    }
    void setText(QAccessible::Text, const QString&) override {}
    // The line beside the tree's row, across the graph.
    QRect rect() const override {
        const QModelIndex index = Index();
        if (!index.isValid()) {
            return {};
        }
        // Only the top and height are used, because the tree's rectangle starts at the row's
        // indentation. The heights carry over as the tops of both viewports line up.
        const QRect row = m_graph->Tree()->visualRect(index);
        QWidget* viewport = m_graph->viewport();
        return {viewport->mapToGlobal(QPoint(0, row.top())),
                QSize(viewport->width(), row.height())};
    }
    QAccessible::State state() const override {
        QAccessible::State st;
        const QModelIndex index = Index();
        if (!index.isValid()) {
            return st;
        }
        // A row scrolled out of view keeps a valid index and a rectangle outside the viewport, so
        // it is reported as invisible and not as gone.
        const QRect area(m_graph->viewport()->mapToGlobal(QPoint(0, 0)),
                         m_graph->viewport()->size());
        st.invisible = !area.intersects(rect());
        st.selectable = true;
        st.selected = m_graph->Tree()->selectionModel()->isSelected(index);
        return st;
    }
    QAccessibleInterface* parent() const override {
        // Qt caches one interface per object, so this gives the same pointer at each call;
        // indexOfChild compares it with itself.
        return QAccessible::queryAccessibleInterface(m_graph);
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

  private:
    // Becomes null when the graph is destroyed, so a line still held by a client turns invalid
    // instead of reaching a dead widget.
    QPointer<CTamriskList> m_graph;
    TreeItem m_item;
};

}  // namespace

ShareGraphAccessible::ShareGraphAccessible(CTamriskList* graph)
    : QAccessibleWidget(graph, QAccessible::List) {}

ShareGraphAccessible::~ShareGraphAccessible() {
    for (QAccessible::Id id : std::as_const(m_rows)) {
        QAccessible::deleteAccessibleInterface(id);
    }
}

QAccessibleInterface* ShareGraphAccessible::Create(const QString& className, QObject* object) {
    // Qt tries the factories with the class names of an object, from its own class up to its
    // bases. Null for other names lets the search go on, and the matching name is what makes the
    // static_cast below valid.
    if (className == QLatin1String(CTamriskList::staticMetaObject.className()) && object &&
        object->isWidgetType()) {
        return new ShareGraphAccessible(static_cast<CTamriskList*>(object));
    }
    return nullptr;
}

CTamriskList* ShareGraphAccessible::Graph() const {
    return static_cast<CTamriskList*>(widget());
}

int ShareGraphAccessible::childCount() const {
    return Graph()->Tree()->model()->rowCount();
}

QAccessibleInterface* ShareGraphAccessible::Row(TreeItem item) const {
    if (item == TreeItem::kNone) {
        return nullptr;
    }
    const auto key = static_cast<std::uint32_t>(item);
    // The same item must give the same interface, since clients keep lines and compare them.
    if (auto found = m_rows.constFind(key); found != m_rows.constEnd()) {
        return QAccessible::accessibleInterface(found.value());
    }
    // Lines of folders no longer listed go once they are many.
    if (m_rows.size() >= 4096) {
        // The loop steps forward itself only past lines it keeps, as erase already returns the
        // next entry. An id without an interface is just dropped. The limit is no cap: lines still
        // listed stay, however many there are.
        for (auto it = m_rows.begin(); it != m_rows.end();) {
            QAccessibleInterface* line = QAccessible::accessibleInterface(it.value());
            if (!line || !line->isValid()) {
                if (line) {
                    QAccessible::deleteAccessibleInterface(it.value());
                }
                it = m_rows.erase(it);
            } else {
                ++it;
            }
        }
    }
    auto* line = new GraphLineAccessible(Graph(), item);
    // Registering hands the line to QAccessible, so it must be freed by its id and not with
    // delete.
    m_rows.insert(key, QAccessible::registerAccessibleInterface(line));
    return line;
}

QAccessibleInterface* ShareGraphAccessible::child(int index) const {
    const CTamriskView* tree = Graph()->Tree();
    if (index < 0 || index >= tree->model()->rowCount()) {
        return nullptr;
    }
    return Row(tree->Model().ItemOf(tree->model()->index(index, 0)));
}

int ShareGraphAccessible::indexOfChild(const QAccessibleInterface* child) const {
    // These checks stand in for a type test before the static_cast: a list item whose parent is
    // this interface is one of the lines made in Row.
    if (!child || child->role() != QAccessible::ListItem || child->parent() != this) {
        return -1;
    }
    const auto* line = static_cast<const GraphLineAccessible*>(child);
    const QModelIndex index = line->Index();
    return index.isValid() ? index.row() : -1;
}

QAccessibleInterface* ShareGraphAccessible::childAt(int x, int y) const {
    const CTamriskList* graph = Graph();
    const QPoint at = graph->viewport()->mapFromGlobal(QPoint(x, y));
    if (!graph->viewport()->rect().contains(at)) {
        return nullptr;
    }
    const CTamriskView* tree = graph->Tree();
    // Only the height matters. The point's x belongs to the graph, so a fixed x at the tree's left
    // edge is used instead.
    const QModelIndex index = tree->indexAt(QPoint(0, at.y()));
    return index.isValid() ? child(index.row()) : nullptr;
}

}  // namespace tamrisk
