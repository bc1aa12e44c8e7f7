/*
 * Lists the files of one folder while a job reads them, and compares the outcome with the scan's
 * figures. Refresh() asks the source for the folder and starts a job through the model's List(); a
 * timer then has Poll() take over new entries, the end and finished orderings, and each step emits
 * Progressed, on which the dialog rewrites its texts. The model's rows are indices into the job's
 * listing, so rows and job must be dropped together. Sorting is done by the job too: the model
 * only asks for an order and swaps it in when it arrives.
 */
#include "views/ui/FolderFilesDialog.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "document/TamriskDoc.h"
#include "document/TextReport.h"
#include "resources/FolderFilesTexts.h"
#include "resources/Resources.h"
#include "resources/ui/UiText.h"
#include "scan/FolderFileOrder.h"
#include "scan/TextHelpers.h"
#include "views/ui/CommandMenu.h"
#include "views/ui/FileTable.h"

namespace tamrisk {

namespace {

QString Text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Takes the digits off from the right, because std::to_string has no overload for 128 bits: 1234
// yields 4, 3, 2, 1, each put in front of the last. The loop runs at least once, so that 0 gives
// "0" and not an empty text.
QString Grouped(unsigned __int128 value) {
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    } while (value != 0);
    return Text(InsertThousandsCommas(digits));
}

QString Grouped(std::uint64_t value) {
    return Text(InsertThousandsCommas(std::to_string(value)));
}

QString Percent(double value) {
    std::string s;
    AppendPercent(s, value, 0);
    return Text(s) + '%';
}

// Shown in local time. The format itself goes through the translation, so a language can have its
// own date order.
QString TimeText(std::int64_t sec) {
    return QDateTime::fromSecsSinceEpoch(sec).toString(
        UiText(QT_TRANSLATE_NOOP("Tamrisk", "yyyy/MM/dd HH:mm:ss")));
}

// The file menu of the largest files, less what a list of one folder has no use for.
const std::vector<MenuItem>& ListedFileMenu() {
    // Made once, at the first call, from a copy, so the menu of the largest files keeps its full
    // set of commands.
    static const std::vector<MenuItem> menu = [] {
        std::vector<MenuItem> items = FileContextMenu();
        std::erase_if(items, [](const MenuItem& i) { return i.id == kCmdShowFileFolder; });
        return items;
    }();
    return menu;
}

// How often the window takes what the listing has ready while it runs.
constexpr int kPollMs = 15;

}  // namespace

FolderFilesModel::FolderFilesModel(QObject* parent)
    : QAbstractTableModel(parent), m_poll(new QTimer(this)) {
    m_poll->setInterval(kPollMs);
    connect(m_poll, &QTimer::timeout, this, &FolderFilesModel::Poll);
}

FolderFilesModel::~FolderFilesModel() = default;

// Starts a new listing in place of the old one. On failure the model stays empty, without a job,
// and `why` comes from the job's Start().
bool FolderFilesModel::List(const FolderListingRequest& request, std::string* why) {
    Clear();
    FolderListingRequest ordered = request;
    // The order is remembered as well as sent: the user may choose another column while the job
    // runs, and TakeEnd() must know which order the finished rows are really in.
    ordered.order = m_listedOrder = WantedOrder();
    auto job = std::make_unique<FolderListJob>();
    if (!job->Start(ordered, why)) {
        return false;
    }
    beginResetModel();
    // The job is taken over only once it has started, so Result() stays null after a failed start.
    m_job = std::move(job);
    endResetModel();
    m_poll->start();
    return true;
}

// Rows and job go within one reset, because data() looks up each row in the job's listing and
// would follow a null pointer if rows were left without it. The sort column and order are kept, so
// the next listing starts in the order last chosen.
void FolderFilesModel::Clear() {
    m_poll->stop();
    beginResetModel();
    // The job stops within milliseconds: it looks at the cancel between runs of entries and the
    // steps of an ordering.
    m_job.reset();
    m_rows = {};
    m_removed.clear();
    m_totals = {};
    m_taken = 0;
    m_ended = false;
    m_reordering = false;
    endResetModel();
}

const FolderListing* FolderFilesModel::Result() const {
    return m_job ? &m_job->Listing() : nullptr;
}

// The order the header asks for, in the job's terms. A share is a size over a total common to all
// rows, so its column sorts by the size it is taken from. Columns not named here, an invalid -1
// among them, fall back to the size.
FileOrder FolderFilesModel::WantedOrder() const {
    FileOrder order;
    order.descending = m_sortOrder == Qt::DescendingOrder;
    switch (m_sortColumn) {
        case kName:
            order.column = FileColumn::kName;
            break;
        case kAllocSize:
            order.column = FileColumn::kAllocSize;
            break;
        case kShare:
            order.column = m_clusterSizes ? FileColumn::kAllocSize : FileColumn::kSize;
            break;
        case kModified:
            order.column = FileColumn::kModified;
            break;
        case kKind:
            order.column = FileColumn::kKind;
            break;
        default:
            order.column = FileColumn::kSize;
            break;
    }
    return order;
}

// Only the share column depends on this setting. Two files of 100 and 300 bytes that both occupy
// 4096 go from 25% and 75% to 50% each. When the table is sorted by share the wanted order changes
// as well, which AskForOrder() finds out by itself.
void FolderFilesModel::SetClusterSizes(bool clusterSizes) {
    if (m_clusterSizes == clusterSizes) {
        return;
    }
    m_clusterSizes = clusterSizes;
    if (!m_rows.empty()) {
        emit dataChanged(index(0, kShare), index(static_cast<int>(m_rows.size()) - 1, kShare));
    }
    AskForOrder();
}

// A linear search, since a file's row changes with every ordering and no map back is kept. `file`
// is an index into the listing, not a row.
int FolderFilesModel::RowOf(std::uint32_t file) const {
    auto it = std::find(m_rows.begin(), m_rows.end(), file);
    return it == m_rows.end() ? -1 : static_cast<int>(it - m_rows.begin());
}

// Takes one file out of the shown rows without touching the listing, whose indices must stay valid
// for the other rows. A file not shown, or removed before, returns false and changes nothing.
bool FolderFilesModel::RemoveFile(std::uint32_t file) {
    const int row = RowOf(file);
    if (row < 0) {
        return false;
    }
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
    // Kept sorted for the binary search in ApplyOrder(): an ordering begun before the removal
    // still contains the file and would bring it back.
    m_removed.insert(std::upper_bound(m_removed.begin(), m_removed.end(), file), file);
    // Before the end there are no totals to correct; TakeEnd() subtracts the removed files then.
    // After it the file is subtracted here, once, and every remaining share grows with the smaller
    // total.
    if (m_ended) {
        const FolderFile& f = m_job->Listing().files[file];
        m_totals.Remove(f, m_job->Listing().AllocSize(f));
        if (!m_rows.empty()) {
            emit dataChanged(index(0, kShare), index(static_cast<int>(m_rows.size()) - 1, kShare));
        }
    }
    emit Progressed();
    return true;
}

// One tick of the timer: new entries first, then the end, then a finished reordering. TakeEnd()
// may itself ask for a reordering, so the test for one comes after it.
void FolderFilesModel::Poll() {
    if (!m_job) {
        m_poll->stop();
        return;
    }
    if (!m_ended) {
        // Looked at first: every entry is ready once the end is seen.
        const bool ended = m_job->Ended();
        TakeReady(m_job->Ready());
        if (ended) {
            TakeEnd();
        }
        emit Progressed();
    }
    if (m_reordering) {
        FileOrder order;
        std::vector<std::uint32_t> rows;
        // An ordering that no longer matches the header is dropped, and the wait goes on for the
        // newer one. After clicks on name and then on size, a late name order is not shown.
        if (m_job->TakeReordered(&order, &rows) && order == WantedOrder()) {
            m_reordering = false;
            ApplyOrder(std::move(rows), order);
            emit Progressed();
        }
    }
    // Nothing is left to wait for, so the timer rests; AskForOrder() starts it again.
    if (m_ended && !m_reordering) {
        m_poll->stop();
    }
}

// Appends the entries from m_taken up to `ready`, in listing order; sorting waits for the end.
// With 100 taken and 250 ready these are entries 100 to 249.
void FolderFilesModel::TakeReady(std::size_t ready) {
    if (ready <= m_taken) {
        return;
    }
    std::vector<std::uint32_t> rows;
    AppendListed(m_job->Listing(), m_taken, ready, rows);
    // Counts entries, not rows, as a run of entries may yield no row. It moves on before the early
    // return so that such a run is not read again.
    m_taken = ready;
    if (rows.empty()) {
        return;
    }
    const int first = static_cast<int>(m_rows.size());
    // The last row is inclusive: 50 new rows after 100 are rows 100 to 149.
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    m_rows.insert(m_rows.end(), rows.begin(), rows.end());
    endInsertRows();
}

// Fixes the totals and puts the rows in order. m_ended is set first because data() shows shares,
// and AskForOrder() works, only once it is true.
void FolderFilesModel::TakeEnd() {
    m_ended = true;
    const FolderListing& listing = m_job->Listing();
    m_totals = listing.totals;
    for (std::uint32_t file : m_removed) {
        m_totals.Remove(listing.files[file], listing.AllocSize(listing.files[file]));
    }
    // A listing that failed or was cancelled has no order to take: the rows read so far stay as
    // they came.
    if (listing.status != ListingStatus::kListed) {
        return;
    }
    // In the order asked for when the listing started; a header clicked since asks again.
    ApplyOrder(m_job->TakeOrder(), m_listedOrder);
    // The share cells were empty until now, so they are announced as changed besides the new
    // layout.
    if (!m_rows.empty()) {
        emit dataChanged(index(0, kShare), index(static_cast<int>(m_rows.size()) - 1, kShare));
    }
    AskForOrder();
}

// Replaces the rows by the same files in another order. The steps follow Qt's protocol for a
// layout change: announce it, map the persistent indexes, swap the rows, announce the end. This
// keeps the selection and the current row on their files instead of on their old positions.
void FolderFilesModel::ApplyOrder(std::vector<std::uint32_t> rows, FileOrder order) {
    if (!m_removed.empty()) {
        std::erase_if(rows, [&](std::uint32_t file) {
            return std::binary_search(m_removed.begin(), m_removed.end(), file);
        });
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    if (!before.isEmpty()) {
        // The new row of each file, so that each index is mapped without a search. New rows {5, 2,
        // 9} give file 9 the row 2, and an index that stood on file 9 in old row 0 moves there.
        // Files without a new row keep -1, and their indexes become invalid.
        std::vector<int> rowOf(m_job->Listing().files.size(), -1);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            rowOf[rows[r]] = static_cast<int>(r);
        }
        for (const QModelIndex& i : before) {
            const int row = rowOf[m_rows[static_cast<std::size_t>(i.row())]];
            after.push_back(row < 0 ? QModelIndex() : index(row, i.column()));
        }
    }
    // Only after the loop above, which still reads the old rows to learn which file each index
    // stood on.
    m_rows = std::move(rows);
    m_shown = order;
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Has the job sort again when the order wanted is not the one shown. Does nothing while the
// listing runs: TakeEnd() calls it again.
void FolderFilesModel::AskForOrder() {
    if (!m_job || !m_ended || m_job->Listing().status != ListingStatus::kListed) {
        return;
    }
    const FileOrder wanted = WantedOrder();
    // With a reordering under way even the shown order is asked for anew. Otherwise, after clicks
    // on name and back on size, Poll() would discard the name order and wait for a size order that
    // nobody requested.
    if (wanted == m_shown && !m_reordering) {
        return;
    }
    m_job->Reorder(wanted, m_rows);
    m_reordering = true;
    m_poll->start();
}

// Only records the choice; the rows move later, from Poll(). The table calls this while the dialog
// is being built, before there is any job, which sets the order of the first listing.
void FolderFilesModel::sort(int column, Qt::SortOrder order) {
    m_sortColumn = column;
    m_sortOrder = order;
    AskForOrder();
}

int FolderFilesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int FolderFilesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QString FolderFilesModel::Kind(const FolderFile& f) const {
    // No default case, so a compiler that checks enum switches can point out a new type. The
    // return after the switch serves values outside the enum.
    switch (f.type) {
        case FileType::kRegular: {
            const std::string_view ext = ExtensionOf(m_job->Listing().Name(f));
            return ext.empty() ? UiText(kStrKindFile) : Text(ext).toLower();
        }
        case FileType::kSymlink:
            return UiText(kStrKindSymlink);
        case FileType::kFifo:
            return UiText(kStrKindFifo);
        case FileType::kSocket:
            return UiText(kStrKindSocket);
        case FileType::kCharDevice:
            return UiText(kStrKindCharDevice);
        case FileType::kBlockDevice:
            return UiText(kStrKindBlockDevice);
        case FileType::kDirectory:
        case FileType::kOther:
            return UiText(kStrKindOther);
    }
    return UiText(kStrKindOther);
}

QVariant FolderFilesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    // A valid row implies a job, since Clear() drops both together, so m_job needs no test here.
    const FolderListing& listing = m_job->Listing();
    const FolderFile& f = listing.files[m_rows[static_cast<std::size_t>(index.row())]];
    const auto column = static_cast<Column>(index.column());
    if (role == Qt::TextAlignmentRole) {
        const bool number = column == kSize || column == kAllocSize || column == kShare;
        return QVariant(number ? Qt::AlignRight | Qt::AlignVCenter
                               : Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (role == Qt::ToolTipRole && column == kName) {
        return Text(listing.Name(f));
    }
    if (role != Qt::DisplayRole && role != kSortRole) {
        return {};
    }
    const bool sortKey = role == kSortRole;
    // The total and the file's own size must be of the same kind, both allocated or both exact, or
    // the shares would not add up to 100%.
    const double total = static_cast<double>(m_clusterSizes ? m_totals.allocBytes : m_totals.bytes);
    const double shown = static_cast<double>(m_clusterSizes ? listing.AllocSize(f) : f.size);
    switch (column) {
        case kName:
            return Text(listing.Name(f));
        case kSize:
            return sortKey ? QVariant::fromValue<qulonglong>(f.size) : Grouped(f.size);
        case kAllocSize:
            return sortKey ? QVariant::fromValue<qulonglong>(listing.AllocSize(f))
                           : Grouped(listing.AllocSize(f));
        case kShare:
            // Of the folder's files, once they are all counted.
            if (!m_ended) {
                return {};
            }
            return sortKey ? QVariant(shown) : Percent(CTamriskDoc::Percentage(shown, total));
        case kModified:
            return sortKey ? QVariant::fromValue<qlonglong>(f.mtime) : TimeText(f.mtime);
        case kKind:
            return Kind(f);
        case kColumns:
            break;
    }
    return {};
}

QVariant FolderFilesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
        case kName:
            return UiText(kStrColName);
        case kSize:
            return UiText(kStrColSize);
        case kAllocSize:
            return UiText(kStrColAllocSize);
        case kShare:
            return UiText(kStrColShare);
        case kModified:
            return UiText(kStrColModified);
        case kKind:
            return UiText(kStrColKind);
        default:
            return {};
    }
}

// The model comes before the table, which sorts it while being made; the table comes before the
// menu, whose keys are put on it. The closing UpdateTexts() finds no source yet and leaves the
// texts empty.
CFolderFilesDialog::CFolderFilesDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(UiText(kStrFolderFilesCaption));
    setModal(false);
    m_model = new FolderFilesModel(this);
    m_table = MakeFileTable(this, m_model, FolderFilesModel::kSize, Qt::DescendingOrder);
    // Widths from the texts they hold, not from the rows: a million rows are never measured.
    // The name takes what the others leave.
    QHeaderView* header = m_table->horizontalHeader();
    header->setSectionResizeMode(FolderFilesModel::kName, QHeaderView::Stretch);
    const QFontMetrics fm = m_table->fontMetrics();
    // The width is that of the widest sample or of the heading plus two letters, whichever is
    // more, with two average characters added. A heading of 80 pixels, a sample of 105 and an
    // average of 7 give 105 + 14 = 119.
    auto fit = [&](int column, std::initializer_list<QString> texts) {
        int width = fm.horizontalAdvance(
            m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString() + "WW");
        for (const QString& text : texts) {
            width = std::max(width, fm.horizontalAdvance(text));
        }
        header->resizeSection(column, width + 2 * fm.averageCharWidth());
    };
    fit(FolderFilesModel::kSize, {QStringLiteral("000,000,000,000")});
    fit(FolderFilesModel::kAllocSize, {QStringLiteral("000,000,000,000")});
    fit(FolderFilesModel::kShare, {QStringLiteral("100.0%")});
    // Any moment would serve as the sample: it is measured for its length, not its value.
    fit(FolderFilesModel::kModified, {TimeText(0)});
    fit(FolderFilesModel::kKind,
        {UiText(kStrKindSymlink), UiText(kStrKindCharDevice), UiText(kStrKindBlockDevice)});

    m_summary = new QLabel(this);
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_note = new QLabel(this);
    m_note->setWordWrap(true);
    m_note->hide();
    m_refresh = new QPushButton(UiText(kStrFolderFilesRefresh), this);
    m_refresh->setToolTip(UiText(kStrFolderFilesRefreshTip));
    // Buttons in a dialog are auto-default, so Enter could press this one and start a new listing
    // while the user means to open a file.
    m_refresh->setAutoDefault(false);
    auto* top = new QHBoxLayout;
    top->addWidget(m_summary, 1);
    top->addWidget(m_refresh);
    auto* column = new QVBoxLayout(this);
    column->addLayout(top);
    column->addWidget(m_note);
    column->addWidget(m_table, 1);

    connect(m_refresh, &QPushButton::clicked, this, &CFolderFilesDialog::Refresh);
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    f5->setContext(Qt::WindowShortcut);
    connect(f5, &QShortcut::activated, this, &CFolderFilesDialog::Refresh);
    connect(m_model, &FolderFilesModel::Progressed, this, &CFolderFilesDialog::UpdateTexts);
    connect(m_table, &QTableView::activated, this, [this] { Run(kCmdOpenFile); });

    m_menu = new QMenu(this);
    m_menu->setObjectName("fileMenu");
    FillCommandMenu(m_menu, ListedFileMenu(), m_table, [this](int id) { Run(id); });
    ConnectFileMenu(m_table, [this](const QPoint& global) { ShowMenu(global); });
    resize(900, 480);
    UpdateTexts();
}

// Keeps the source and not just its answer, so that Refresh() and ResultChanged() can ask it again
// after the result has changed.
void CFolderFilesDialog::ShowFolder(Source source) {
    m_source = std::move(source);
    Refresh();
}

// Asks for the folder and reads it from the disk again. If the source has no answer the list is
// emptied, and the summary says that the folder is not in the result.
void CFolderFilesDialog::Refresh() {
    m_files = m_source ? m_source() : std::nullopt;
    if (!m_files) {
        m_model->Clear();
    } else if (std::string why; !m_model->List(m_files->request, &why)) {
        // Returns before UpdateTexts(), which would find no listing and overwrite the reason with
        // the text for a folder not in the result.
        m_model->Clear();
        m_summary->setText(UiText(kStrFilesUnreadable).arg(Text(why)));
        return;
    }
    UpdateTexts();
}

// Fetches only the scan's figures anew; the listing and its rows stay, and the note is worked out
// against the new figures.
void CFolderFilesDialog::ResultChanged() {
    m_files = m_source ? m_source() : std::nullopt;
    UpdateTexts();
}

void CFolderFilesDialog::SetChangeable(bool changeable) {
    m_changeable = changeable;
}

void CFolderFilesDialog::SetClusterSizes(bool clusterSizes) {
    m_model->SetClusterSizes(clusterSizes);
}

// `file` is the listing's index, as ListedFile::index carries it, not a row of the table.
void CFolderFilesDialog::FileRemoved(std::uint32_t file) {
    m_model->RemoveFile(file);
    // The frame took the file from the result too: compare with its figures as they now are.
    ResultChanged();
}

void CFolderFilesDialog::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // A spontaneous hide comes from the window system, as on minimising, and keeps the list. When
    // the program or the user closes the window, the job is stopped and its memory freed; the
    // source stays for a later Refresh().
    if (!event->spontaneous()) {
        m_model->Clear();
    }
}

// Tests from the least known to the most: no folder, still reading, failed, listed. The listing's
// status is looked at only after the end, and the further lines are added just when they apply.
QString CFolderFilesDialog::SummaryText() const {
    const FolderListing* listing = m_model->Result();
    if (!m_files || !listing) {
        return m_source ? UiText(kStrFolderNotInResult) : QString();
    }
    const QString path = Text(listing->path);
    if (!m_model->Ended()) {
        // The cast picks an overload: a plain int converts equally well to both integer versions
        // of Grouped() and would not compile.
        return UiText(kStrFilesReading).arg(path, Grouped(std::uint64_t(m_model->rowCount())));
    }
    switch (listing->status) {
        case ListingStatus::kGone:
            return UiText(kStrFolderGone) + '\n' + path;
        case ListingStatus::kUnreadable:
            return UiText(kStrFilesUnreadable).arg(Text(std::strerror(listing->error))) + '\n' +
                   path;
        case ListingStatus::kListed:
        case ListingStatus::kCancelled:
            break;
    }
    // The model's totals, not the listing's own, because they leave out files removed since.
    const ListedTotals& t = m_model->Totals();
    // All values go in by one arg() call, so a "%2" within the path is not taken for a place to
    // fill.
    QString text = UiText(kStrFilesSummary)
                       .arg(path, Grouped(t.count), Grouped(t.bytes), Grouped(t.allocBytes));
    if (listing->readError) {
        text += '\n' + UiText(kStrFilesReadError);
    }
    if (listing->tooLarge) {
        text += '\n' + UiText(kStrFilesTooMany);
    }
    if (listing->notExamined > 0) {
        text += '\n' + UiText(kStrFilesNotExamined).arg(Grouped(listing->notExamined));
    }
    if (listing->excluded > 0) {
        text += '\n' + UiText(kStrFilesExcluded).arg(Grouped(listing->excluded));
    }
    return text;
}

// Empty until the listing has ended, as a partial count would differ from the scan's every time.
QString CFolderFilesDialog::NoteText() const {
    const FolderListing* listing = m_model->Result();
    if (!m_files || !listing || !m_model->Ended()) {
        return {};
    }
    switch (ChangeSinceScan(*listing, m_model->Totals(), m_files->scanned, m_files->scannedAt)) {
        case FolderChange::kSame:
            return {};
        case FolderChange::kFilesDiffer: {
            const ScannedFiles& s = m_files->scanned;
            const QString files = s.filesKnown ? Grouped(s.files) : QStringLiteral("?");
            return UiText(kStrFilesDiffer)
                       .arg(files, Text(InsertThousandsCommas(FormatWhole(s.bytes)))) +
                   UiText(kStrRescanHint);
        }
        case FolderChange::kModified:
            return UiText(kStrFolderModified).arg(TimeText(listing->folderModified.sec)) +
                   UiText(kStrRescanHint);
        case FolderChange::kUnknown:
            // If the folder could not be listed the summary already says so, and a second message
            // about comparing would add nothing.
            return listing->status == ListingStatus::kListed ? UiText(kStrFilesCannotCompare)
                                                             : QString();
        case FolderChange::kNotScanned:
            return UiText(kStrFilesNotScanned);
    }
    return {};
}

// Runs on each Progressed, thus at nearly every timer tick during a listing. An empty note is
// hidden so that it takes no room above the table.
void CFolderFilesDialog::UpdateTexts() {
    m_summary->setText(SummaryText());
    const QString note = NoteText();
    m_note->setText(note);
    m_note->setVisible(!note.isEmpty());
}

// Copies all it returns, so the file can still be used after the listing is gone. `index` is the
// place in the listing, which a later sort does not change.
std::optional<ListedFile> CFolderFilesDialog::CurrentFile() const {
    const QModelIndex current = m_table->currentIndex();
    const FolderListing* listing = m_model->Result();
    if (!current.isValid() || !listing || !m_files) {
        return std::nullopt;
    }
    ListedFile file;
    file.index = m_model->FileAt(current.row());
    const FolderFile& f = listing->files[file.index];
    file.name = std::string(listing->Name(f));
    file.path = listing->path;
    // The root already ends in a slash: "/" and "a" give "/a", while "/home" and "a" give
    // "/home/a".
    if (!file.path.ends_with('/')) {
        file.path += '/';
    }
    file.path += file.name;
    file.size = f.size;
    file.allocSize = listing->AllocSize(f);
    // True only for a complete listing that agrees with the scan; while files are still being read
    // it is false.
    file.inResult =
        m_model->Ended() && ChangeSinceScan(*listing, m_model->Totals(), m_files->scanned,
                                            m_files->scannedAt) == FolderChange::kSame;
    return file;
}

void CFolderFilesDialog::ShowMenu(const QPoint& global) {
    PopUpFileMenu(m_menu, global, CurrentFile().has_value(), m_changeable);
}

// Menu, keys and activation all end here. The trash is tested again because a key reaches this
// without ShowMenu() having updated the actions. `file` is a copy of its own, so a receiver may
// call FileRemoved() while handling the signal.
void CFolderFilesDialog::Run(int command) {
    const std::optional<ListedFile> file = CurrentFile();
    if (!file || (command == kCmdTrashFile && !m_changeable)) {
        return;
    }
    emit FileCommand(command, *file);
}

}  // namespace tamrisk
