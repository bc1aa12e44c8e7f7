#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <optional>

#include "scan/FileKinds.h"

class QLabel;
class QMenu;
class QPushButton;
class QTableView;

namespace tamrisk {

class CTamriskDoc;

// The document's largest files as a table: size, name and the folder's path. Reads the document
// only; Reload after its result changed.
class LargestFilesModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { kSize, kName, kFolder, kColumns };
    // What the proxy sorts by: the size as a number, the texts as they show.
    static constexpr int kSortRole = Qt::UserRole;

    explicit LargestFilesModel(const CTamriskDoc* doc, QObject* parent = nullptr);
    void Reload();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    const CTamriskDoc* m_doc;
};

// The window of the largest files (表示 → 大きいファイル一覧): modeless, beside the main window.
// Columns sort by a click on their header; a double click (or Enter) on a file shows its folder
// in the tree. Its context menu (right click, the Menu key, Shift+F10) and keys ask for the
// actions on the file; the frame carries them out.
class CLargestFilesDialog : public QDialog {
    Q_OBJECT
  public:
    explicit CLargestFilesDialog(const CTamriskDoc* doc, QWidget* parent = nullptr);

    // Shows the document's list as it now is.
    void Reload();
    // Shows only the files of `kind` (a row of the document's kinds), or all of them.
    void ShowKind(std::optional<KindKey> kind);
    const std::optional<KindKey>& ShownKind() const;
    QTableView* Table() const { return m_table; }
    // The index in the document's list of the file on a row as it is shown now, or -1.
    int FileAt(int row) const;

    // Whether the actions that change the result (the trash) may run: not while a scan or a
    // rescan changes it.
    void SetChangeable(bool changeable);

  signals:
    // The user asked to see the folder of the document's file `file` (its index in largestFiles).
    void FolderWanted(int file);
    // The user chose `command` (kCmdOpenFile, kCmdCopyFilePath, kCmdTrashFile) for `file`.
    void FileCommand(int command, int file);

  private:
    const CTamriskDoc* m_doc;
    LargestFilesModel* m_model;
    class KindFilter* m_sorted;
    QTableView* m_table;
    QLabel* m_summary;
    QPushButton* m_showAll;
    QMenu* m_menu;
    bool m_changeable = true;

    void ShowMenu(const QPoint& global);
    void Run(int command);
    int CurrentFile() const;
};

}  // namespace tamrisk
