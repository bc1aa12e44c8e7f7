#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "scan/FolderListJob.h"

class QLabel;
class QMenu;
class QPushButton;
class QTableView;
class QTimer;

namespace tamrisk {

// The listed files of one folder as rows, in the order asked for. The listing runs on the job's
// thread; the model takes the finished entries in batches on a timer, so that the window never
// waits for it, and hands every ordering to the job as well.
class FolderFilesModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { kName, kSize, kAllocSize, kShare, kModified, kKind, kColumns };
    // What the proxy of a test or a copy reads: numbers as numbers.
    static constexpr int kSortRole = Qt::UserRole;

    explicit FolderFilesModel(QObject* parent = nullptr);
    ~FolderFilesModel() override;

    // Lists a folder anew (the rows of an earlier one go). False, with the system's reason, when
    // no thread could be had.
    bool List(const FolderListingRequest& request, std::string* why = nullptr);
    // Drops the rows and the listing.
    void Clear();

    // The listing being read or read; null before the first List and after Clear. Entries that
    // no row shows yet may still be examined: read those of rows only.
    const FolderListing* Result() const;
    bool Ended() const { return m_ended; }
    // Reading or ordering still under way.
    bool Busy() const { return m_job && (!m_ended || m_reordering); }
    // What the rows add up to: the listing's totals less the files removed since.
    const ListedTotals& Totals() const { return m_totals; }
    // The order the rows stand in now (once ended), and the one asked for.
    FileOrder ShownOrder() const { return m_shown; }
    FileOrder WantedOrder() const;

    // The share's rule: a file's rounded size of the rounded total, or its exact size.
    void SetClusterSizes(bool clusterSizes);

    // The listing's index of the file on `row`.
    std::uint32_t FileAt(int row) const { return m_rows[static_cast<std::size_t>(row)]; }
    // The row of file `file`, or -1.
    int RowOf(std::uint32_t file) const;
    // A file of the listing has gone: its row goes, and the totals drop by it. False when no row
    // shows it.
    bool RemoveFile(std::uint32_t file);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Asks for the order; the rows follow when the job has it.
    void sort(int column, Qt::SortOrder order) override;

  signals:
    // Rows came, the listing ended, or the rows were put in a new order.
    void Progressed();

  private:
    void Poll();
    void TakeReady(std::size_t ready);
    void TakeEnd();
    void ApplyOrder(std::vector<std::uint32_t> rows, FileOrder order);
    void AskForOrder();
    QString Kind(const FolderFile& f) const;

    std::unique_ptr<FolderListJob> m_job;
    std::vector<std::uint32_t> m_rows;     // the listing's indices of the files shown
    std::vector<std::uint32_t> m_removed;  // files gone since, in order of index
    ListedTotals m_totals;
    std::size_t m_taken = 0;  // entries of the listing looked at for rows
    bool m_ended = false;
    bool m_reordering = false;
    FileOrder m_shown;
    FileOrder m_listedOrder;  // asked of the listing when it started
    int m_sortColumn = kSize;
    Qt::SortOrder m_sortOrder = Qt::DescendingOrder;
    bool m_clusterSizes = true;
    QTimer* m_poll;
};

// A file of the list, as the actions on it need it.
struct ListedFile {
    std::uint32_t index = 0;  // in the listing, for CFolderFilesDialog::FileRemoved
    std::string path;
    std::string name;
    std::uint64_t size = 0;
    std::uint64_t allocSize = 0;
    // The listing agreed with the result when the action was asked for: the result counts it.
    bool inResult = false;
};

// The window of a folder's own files, read from the disk when it is shown: modeless, beside the
// main window, in the look of the largest files' window. Columns sort by a click on their header;
// a double click (or Enter) shows a file in the file manager; its context menu (right click, the
// Menu key, Shift+F10) and keys ask for the actions on a file, which the frame carries out.
// A note says when the folder changed since the result's figures of it were taken; F5 or the
// button reads it again.
class CFolderFilesDialog : public QDialog {
    Q_OBJECT
  public:
    // Where the folder comes from: asked at each listing and at each change of the result, so
    // that the figures it is compared with are the result's as they are then; empty when the
    // folder is no longer in the result.
    using Source = std::function<std::optional<ResultFolderFiles>()>;

    explicit CFolderFilesDialog(QWidget* parent = nullptr);

    // Lists the folder of `source` now.
    void ShowFolder(Source source);
    // Lists it again.
    void Refresh();
    // The result changed: its figures of the folder are read again (the listing stays).
    void ResultChanged();
    // Whether the actions that change the result (the trash) may run: not while a scan or a
    // rescan changes it.
    void SetChangeable(bool changeable);
    void SetClusterSizes(bool clusterSizes);
    // The frame moved file `file` (ListedFile::index) to the trash: its row goes.
    void FileRemoved(std::uint32_t file);

    QTableView* Table() const { return m_table; }
    FolderFilesModel* Model() const { return m_model; }
    QLabel* Summary() const { return m_summary; }
    QLabel* Note() const { return m_note; }
    QPushButton* RefreshButton() const { return m_refresh; }

  signals:
    // The user chose `command` (kCmdOpenFile, kCmdCopyFilePath, kCmdTrashFile) for `file`.
    void FileCommand(int command, const tamrisk::ListedFile& file);

  protected:
    // Closed (not minimized): the listing is given up, and its memory with it.
    void hideEvent(QHideEvent* event) override;

  private:
    void UpdateTexts();
    QString SummaryText() const;
    QString NoteText() const;
    void ShowMenu(const QPoint& global);
    void Run(int command);
    std::optional<ListedFile> CurrentFile() const;

    Source m_source;
    std::optional<ResultFolderFiles> m_files;  // as the source last gave them
    FolderFilesModel* m_model;
    QTableView* m_table;
    QLabel* m_summary;
    QLabel* m_note;
    QPushButton* m_refresh;
    QMenu* m_menu;
    bool m_changeable = true;
};

}  // namespace tamrisk
