/*
 * Shows the document's largest files in a window with a sortable table that can be narrowed to one
 * kind. LargestFilesModel reads the document's list directly and in its own order, so a source row
 * is also an index into largestFiles; KindFilter sorts and filters on top of it. FileAt leads from
 * a shown row back to that index, which is what the dialog's signals carry, and the dialog itself
 * changes nothing in the document. As the model keeps no copy, Reload must follow each change of
 * the list.
 */
#include "views/ui/LargestFilesDialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

#include "document/KindsReport.h"
#include "document/TamriskDoc.h"
#include "resources/Resources.h"
#include "resources/ui/UiText.h"
#include "scan/TextHelpers.h"
#include "views/ui/CommandMenu.h"
#include "views/ui/FileTable.h"

namespace tamrisk {

namespace {

// Passes the length explicitly, because a string_view need not end in a null character.
QString Readable(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

// Sorts the files, and when a kind is chosen lets through only its files.
class KindFilter : public QSortFilterProxyModel {
  public:
    KindFilter(const CTamriskDoc* doc, QObject* parent)
        : QSortFilterProxyModel(parent), m_doc(doc) {}

    void SetKind(std::optional<KindKey> kind) {
        // The filter runs again only on invalidateFilter, so the new kind has to be stored first.
        m_kind = kind;
        invalidateFilter();
    }
    const std::optional<KindKey>& Kind() const { return m_kind; }

  protected:
    bool filterAcceptsRow(int row, const QModelIndex&) const override {
        // `row` is a source row. The document's list may have become shorter than the rows the
        // proxy still knows, so a row past its end is let through without being read.
        if (!m_kind || static_cast<std::size_t>(row) >= m_doc->largestFiles.size()) {
            return true;
        }
        const LargeFile& f = m_doc->largestFiles[static_cast<std::size_t>(row)];
        // The document's kinds decide whether the file's kind belongs to the chosen one; the keys
        // are not simply compared here.
        return m_doc->kinds.Counts(*m_kind, KindKey::Of(f.name));
    }

  private:
    const CTamriskDoc* m_doc;
    std::optional<KindKey> m_kind;
};

LargestFilesModel::LargestFilesModel(const CTamriskDoc* doc, QObject* parent)
    : QAbstractTableModel(parent), m_doc(doc) {}

// The empty reset is enough, as the data stays in the document: it makes the proxy and the table
// read everything again. The table's current row and selection do not survive it.
void LargestFilesModel::Reload() {
    beginResetModel();
    endResetModel();
}

int LargestFilesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_doc->largestFiles.size());
}

int LargestFilesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant LargestFilesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const LargeFile& f = m_doc->largestFiles[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
        case kSortRole:
            switch (index.column()) {
                case kSize:
                    // Sorting needs the number itself: as text, "1,000" would come before "999".
                    if (role == kSortRole) {
                        return QVariant::fromValue<qulonglong>(f.size);
                    }
                    return Readable(InsertThousandsCommas(std::to_string(f.size)));
                case kName:
                    return Readable(f.name);
                case kFolder:
                    return Readable(m_doc->m_folders.PathOf(static_cast<std::size_t>(f.folder)));
                default:
                    return {};
            }
        case Qt::TextAlignmentRole:
            return index.column() == kSize ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                           : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
    }
}

QVariant LargestFilesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
        case kSize:
            return UiText(QT_TRANSLATE_NOOP("Tamrisk", "サイズ(バイト)"));
        case kName:
            return UiText(QT_TRANSLATE_NOOP("Tamrisk", "名前"));
        case kFolder:
            return UiText(QT_TRANSLATE_NOOP("Tamrisk", "フォルダ"));
        default:
            return {};
    }
}

CLargestFilesDialog::CLargestFilesDialog(const CTamriskDoc* doc, QWidget* parent)
    : QDialog(parent), m_doc(doc) {
    setWindowTitle(UiText(QT_TRANSLATE_NOOP("Tamrisk", "大きいファイル一覧")));
    setModal(false);
    m_model = new LargestFilesModel(doc, this);
    m_sorted = new KindFilter(doc, this);
    m_sorted->setSourceModel(m_model);
    m_sorted->setSortRole(LargestFilesModel::kSortRole);
    // The table starts with the largest file on top. It is given the proxy, not the model, so its
    // rows must pass through FileAt before they index the document.
    m_table = MakeFileTable(this, m_sorted, LargestFilesModel::kSize, Qt::DescendingOrder);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_summary = new QLabel(this);
    m_showAll = new QPushButton(UiText(kStrShowAllFiles), this);
    m_showAll->hide();
    connect(m_showAll, &QPushButton::clicked, this, [this] { ShowKind(std::nullopt); });
    auto* column = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(m_summary, 1);
    top->addWidget(m_showAll);
    column->addLayout(top);
    column->addWidget(m_table, 1);
    connect(m_table, &QTableView::activated, this, [this](const QModelIndex& index) {
        if (int file = FileAt(index.row()); file >= 0) {
            emit FolderWanted(file);
        }
    });
    m_menu = new QMenu(this);
    m_menu->setObjectName("fileMenu");
    FillCommandMenu(m_menu, FileContextMenu(), m_table, [this](int id) { Run(id); });
    ConnectFileMenu(m_table, [this](const QPoint& global) { ShowMenu(global); });
    resize(720, 420);
    // Comes last because Reload uses the table, the summary label and the button made above.
    Reload();
}

// Only stores the flag; ShowMenu and Run read it at the moment of use, so a change takes effect
// with the next command.
void CLargestFilesDialog::SetChangeable(bool changeable) {
    m_changeable = changeable;
}

int CLargestFilesDialog::CurrentFile() const {
    const QModelIndex current = m_table->currentIndex();
    return current.isValid() ? FileAt(current.row()) : -1;
}

void CLargestFilesDialog::ShowMenu(const QPoint& global) {
    // Passes on whether a file is current and whether the result may change, both taken afresh
    // each time the menu opens.
    PopUpFileMenu(m_menu, global, CurrentFile() >= 0, m_changeable);
}

void CLargestFilesDialog::Run(int command) {
    const int file = CurrentFile();
    // Tested here as well as for the menu, so that a command is dropped when no file is current,
    // and the trash command while the result may not change, however it arrived.
    if (file < 0 || (command == kCmdTrashFile && !m_changeable)) {
        return;
    }
    // Showing the folder uses the same signal as activating a row; the other commands go out with
    // their number.
    if (command == kCmdShowFileFolder) {
        emit FolderWanted(file);
    } else {
        emit FileCommand(command, file);
    }
}

void CLargestFilesDialog::Reload() {
    // The model comes first, so that the proxy's row count below already belongs to the new list.
    m_model->Reload();
    const std::size_t n = m_doc->largestFiles.size();
    // Tested first: the last branch reads m_folders[0], which exists only when there is a result.
    if (m_doc->m_folders.empty()) {
        m_summary->setText(UiText(QT_TRANSLATE_NOOP("Tamrisk", "調査の結果がありません。")));
    } else if (m_doc->options.largestFiles == 0) {
        m_summary->setText(UiText(
            QT_TRANSLATE_NOOP("Tamrisk",
                              "大きいファイル一覧は作られていません（オプションの「検索」で件数を"
                              "指定します）。")));
    } else if (const std::optional<KindKey>& kind = m_sorted->Kind()) {
        // Counts the proxy's rows, that is, the files left after filtering; the unfiltered text
        // below uses the full size n. If 200 files are listed and 12 are of the kind, this shows
        // 12.
        m_summary->setText(UiText(kStrLargestOfKind)
                               .arg(UiText(KindLabel(*kind)))
                               .arg(static_cast<qulonglong>(m_sorted->rowCount())));
    } else {
        m_summary->setText(UiText(QT_TRANSLATE_NOOP("Tamrisk", "%1 の中の大きいファイル %2 件"))
                               .arg(Readable(m_doc->m_folders[0].strName))
                               .arg(static_cast<qulonglong>(n)));
    }
    m_showAll->setVisible(m_sorted->Kind().has_value());
    // Only size and name are fitted to their contents; the folder column, being last, stretches
    // over the remaining width.
    m_table->resizeColumnToContents(LargestFilesModel::kSize);
    m_table->resizeColumnToContents(LargestFilesModel::kName);
}

void CLargestFilesDialog::ShowKind(std::optional<KindKey> kind) {
    // The kind is set before Reload, which reads it for the summary and for showing the button.
    // Passing nullopt lists all files again and hides the button.
    m_sorted->SetKind(kind);
    Reload();
}

const std::optional<KindKey>& CLargestFilesDialog::ShownKind() const {
    return m_sorted->Kind();
}

int CLargestFilesDialog::FileAt(int row) const {
    // Undoes sorting and filtering: if the top row shows the document's file 5, FileAt(0) gives 5.
    // A row outside the table yields an invalid index and so -1.
    const QModelIndex source = m_sorted->mapToSource(m_sorted->index(row, 0));
    return source.isValid() ? source.row() : -1;
}

}  // namespace tamrisk
