#pragma once

#include <QAccessibleWidget>
#include <QHash>

#include "platform/TreeCtrl.h"

namespace tamrisk {

class CTamriskList;

// The share graph as assistive technology reads it: a list whose items are the tree's rows, one
// for one and in the same order, each read as its folder's name, size, share and state, at the
// place its line is drawn. An item is made when it is first asked for and stays the same while
// its folder is listed.
class ShareGraphAccessible : public QAccessibleWidget {
  public:
    explicit ShareGraphAccessible(CTamriskList* graph);
    ~ShareGraphAccessible() override;
    // For QAccessible::installFactory: the interface of a CTamriskList.
    static QAccessibleInterface* Create(const QString& className, QObject* object);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

  private:
    CTamriskList* Graph() const;
    QAccessibleInterface* Row(TreeItem item) const;

    mutable QHash<std::uint32_t, QAccessible::Id> m_rows;
};

}  // namespace tamrisk
