#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <optional>

#include "scan/FileKinds.h"

class QLabel;
class QSortFilterProxyModel;
class QTableView;

namespace tamrisk {

class CTamriskDoc;

// The document's kinds of files as a table: kind, files, bytes as the display shows them
// (cluster-rounded or exact) and their share of all the kinds' bytes. Reads the document only;
// Reload after its result or its display rule changed.
class FileKindsModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { kKind, kFiles, kBytes, kShare, kColumns };
    // What the proxy sorts by: the numbers as numbers, the kind as it shows.
    static constexpr int kSortRole = Qt::UserRole;

    explicit FileKindsModel(const CTamriskDoc* doc, QObject* parent = nullptr);
    void Reload();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    const CTamriskDoc* m_doc;
    double m_all = 0.0;  // the bytes of all kinds, as shown
};

// The window of the kinds of files (表示 → ファイルの種類): modeless, beside the main window.
// Columns sort by a click on their header; a double click (or Enter) on a kind asks for the
// largest files of that kind.
class CFileKindsDialog : public QDialog {
    Q_OBJECT
  public:
    explicit CFileKindsDialog(const CTamriskDoc* doc, QWidget* parent = nullptr);

    // Shows the document's table as it now is.
    void Reload();
    QTableView* Table() const { return m_table; }
    // The kind on a row as it is shown now.
    std::optional<KindKey> KindAt(int row) const;

  signals:
    void KindChosen(KindKey kind);

  private:
    const CTamriskDoc* m_doc;
    FileKindsModel* m_model;
    QSortFilterProxyModel* m_sorted;
    QTableView* m_table;
    QLabel* m_summary;
};

}  // namespace tamrisk
