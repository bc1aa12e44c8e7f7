#pragma once

#include <QAccessible>
#include <QAccessibleObject>
#include <QHash>

#include "platform/TreeCtrl.h"

namespace tamrisk {

class CTamriskView;

// The folder tree as assistive technology reads it: what an item view's own tree exposes, a tree
// whose children are a column header (hidden) and one tree item per listed row, each with its
// name, its place on screen, whether it is selected, current, has sub-folders and is open, and
// the action that selects it. Rows are read from the view's flat model, so that reading one
// costs its depth, not the result's size; a row's interface stays the same while its folder is
// listed.
class FolderTreeAccessible : public QAccessibleTableInterface, public QAccessibleObject {
  public:
    explicit FolderTreeAccessible(CTamriskView* view);
    ~FolderTreeAccessible() override;
    // For QAccessible::installFactory: the interface of a CTamriskView.
    static QAccessibleInterface* Create(const QString& className, QObject* object);
    // The child of a row: the header comes first.
    static int ChildOfRow(int row) { return row + 1; }

    CTamriskView* View() const;

    // QAccessibleInterface
    bool isValid() const override;
    QAccessible::Role role() const override { return QAccessible::Tree; }
    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;
    QRect rect() const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    void* interface_cast(QAccessible::InterfaceType t) override;

    // QAccessibleTableInterface
    QAccessibleInterface* cellAt(int row, int column) const override;
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QString columnDescription(int column) const override;
    QString rowDescription(int) const override { return {}; }
    int columnCount() const override { return 1; }
    int rowCount() const override;
    int selectedCellCount() const override;
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override;
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent* event) override;

    // The interface of the row showing `item`, made once while it is listed.
    QAccessibleInterface* Cell(TreeItem item) const;
    QAccessibleInterface* Header() const;

  private:
    void DropCells(bool all);

    mutable QHash<std::uint32_t, QAccessible::Id> m_cells;
    mutable QAccessible::Id m_header = 0;
};

}  // namespace tamrisk
