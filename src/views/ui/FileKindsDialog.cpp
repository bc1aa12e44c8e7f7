/*
 * Shows the document's rows of file kinds in a table sorted by a proxy, with a summary above it.
 * The model copies no rows: it reads them from the document on each request and holds only their
 * byte total, so a change of the document must be followed by the dialog's Reload(), which resets
 * the model first and then rewrites the summary and column widths. Row numbers that come from the
 * table are the proxy's and are mapped back before they index the document's rows.
 */
#include "views/ui/FileKindsDialog.h"

#include <QHeaderView>
#include <QLabel>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

#include "document/KindsReport.h"
#include "document/TamriskDoc.h"
#include "document/TextReport.h"
#include "resources/Resources.h"
#include "resources/ui/UiText.h"
#include "views/ui/FileTable.h"

namespace tamrisk {

namespace {

QString Readable(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString Grouped(double value) {
    std::string s;
    AppendGroupedWhole(s, value);
    return QString::fromStdString(s);
}

}  // namespace

FileKindsModel::FileKindsModel(const CTamriskDoc* doc, QObject* parent)
    : QAbstractTableModel(parent), m_doc(doc) {}

// The total is summed inside the reset, so when the views ask again after endResetModel() each
// share is taken of the new total. It uses the same byte rule as data(); with two different rules
// the shares would not add up to the whole.
void FileKindsModel::Reload() {
    beginResetModel();
    m_all = 0.0;
    for (const KindRow& r : m_doc->kinds.rows) {
        m_all += KindBytes(r, m_doc->m_nDispByCluster == 1);
    }
    endResetModel();
}

int FileKindsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_doc->kinds.rows.size());
}

int FileKindsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant FileKindsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const KindRow& r = m_doc->kinds.rows[static_cast<std::size_t>(index.row())];
    const double bytes = KindBytes(r, m_doc->m_nDispByCluster == 1);
    switch (role) {
        // Numbers go to the proxy as numbers. The grouped texts would sort wrongly: as text
        // "1,000" comes before "20".
        case kSortRole:
            switch (index.column()) {
                case kKind:
                    // The words for no kind and for the rest after every extension.
                    return (r.key.IsNone() || r.key.IsRest() ? QStringLiteral("\U0010FFFF")
                                                             : QString()) +
                           UiText(KindLabel(r.key));
                case kFiles:
                    return QVariant::fromValue<qlonglong>(r.totals.files);
                // Every share is a row's bytes over the same total, so the bytes order both
                // columns alike and the percentage need not be worked out for sorting.
                case kBytes:
                case kShare:
                    return bytes;
                default:
                    return {};
            }
        case Qt::DisplayRole:
            switch (index.column()) {
                case kKind:
                    return UiText(KindLabel(r.key));
                case kFiles:
                    return Grouped(static_cast<double>(r.totals.files));
                case kBytes:
                    return Grouped(bytes);
                case kShare: {
                    std::string pct;
                    AppendPercent(pct, CTamriskDoc::Percentage(bytes, m_all), 5);
                    return QString::fromStdString(pct + "%");
                }
                default:
                    return {};
            }
        case Qt::TextAlignmentRole:
            return index.column() == kKind ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                           : QVariant(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return {};
    }
}

QVariant FileKindsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
        case kKind:
            return UiText(kStrKindColumn);
        case kFiles:
            return UiText(kStrKindFiles);
        case kBytes:
            return UiText(kStrKindBytes);
        case kShare:
            return UiText(kStrKindShare);
        default:
            return {};
    }
}

// `doc` is kept as a pointer and read for as long as the dialog lives, so it must outlive the
// dialog. Reload() comes last because it writes to the summary label and resizes the table's
// columns.
CFileKindsDialog::CFileKindsDialog(const CTamriskDoc* doc, QWidget* parent)
    : QDialog(parent), m_doc(doc) {
    setWindowTitle(UiText(kStrKindsTitle));
    setModal(false);
    m_model = new FileKindsModel(doc, this);
    m_sorted = new QSortFilterProxyModel(this);
    m_sorted->setSourceModel(m_model);
    // Set before the table is made, since MakeFileTable() sorts at once and would otherwise have
    // the proxy compare the displayed texts.
    m_sorted->setSortRole(FileKindsModel::kSortRole);
    m_table = MakeFileTable(this, m_sorted, FileKindsModel::kBytes, Qt::DescendingOrder);
    m_summary = new QLabel(this);
    m_summary->setWordWrap(true);
    auto* hint = new QLabel(UiText(kStrKindsHint), this);
    hint->setWordWrap(true);
    auto* column = new QVBoxLayout(this);
    column->addWidget(m_summary);
    column->addWidget(m_table, 1);
    column->addWidget(hint);
    // The activated index belongs to the proxy, so its row goes through KindAt() and not straight
    // to the document.
    connect(m_table, &QTableView::activated, this, [this](const QModelIndex& index) {
        if (std::optional<KindKey> kind = KindAt(index.row())) {
            emit KindChosen(*kind);
        }
    });
    resize(460, 420);
    Reload();
}

void CFileKindsDialog::Reload() {
    m_model->Reload();
    // Without folders there is no root whose name could head the summary: m_folders[0] is read
    // only in the other branch.
    if (m_doc->m_folders.empty()) {
        m_summary->setText(UiText(QT_TRANSLATE_NOOP("Tamrisk", "調査の結果がありません。")));
    } else {
        // The file count is the sum over all kinds, so rows of 3 and 4 files give 7 in the
        // summary.
        std::int64_t files = 0;
        for (const KindRow& r : m_doc->kinds.rows) {
            files += r.totals.files;
        }
        QString text = UiText(kStrKindsSummary)
                           .arg(Readable(m_doc->m_folders[0].strName))
                           .arg(Grouped(static_cast<double>(files)));
        if (m_doc->kinds.asOfScan) {
            text += '\n' + UiText(kStrKindsAsOfScan);
        }
        m_summary->setText(text);
    }
    // Measured again at each reload, as the new figures may have more or fewer digits. This
    // overrides a width the user has dragged.
    for (int c = FileKindsModel::kKind; c < FileKindsModel::kColumns; ++c) {
        m_table->resizeColumnToContents(c);
    }
}

// Translates a shown row to the document's: with the table sorted by size, shown row 0 may be
// source row 5. A row outside the table gives an invalid index, which maps to an invalid one and
// so to no kind.
std::optional<KindKey> CFileKindsDialog::KindAt(int row) const {
    const QModelIndex source = m_sorted->mapToSource(m_sorted->index(row, 0));
    if (!source.isValid()) {
        return std::nullopt;
    }
    return m_doc->kinds.rows[static_cast<std::size_t>(source.row())].key;
}

}  // namespace tamrisk
