// The main frame's saved results: a result saved to a file and opened again (read on a worker,
// with its dialog), what the window shows of a result that came from a file, and the comparison
// with an earlier result.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QSpinBox>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "Version.h"
#include "app/Settings.h"
#include "document/EarlierResult.h"
#include "document/ResultFile.h"
#include "document/TamriskDoc.h"
#include "document/TreeOrdering.h"
#include "frame/FrameRules.h"
#include "frame/ui/MainFrame.h"
#include "frame/ui/ResultOpenDialog.h"
#include "resources/Resources.h"
#include "resources/ui/UiText.h"
#include "scan/TextHelpers.h"
#include "views/ui/FolderFilesDialog.h"
#include "views/ui/LargestFilesDialog.h"
#include "views/ui/TamriskList.h"
#include "views/ui/TamriskView.h"
#include "views/ui/TreemapView.h"

namespace tamrisk {

std::string g_strOpenFile;
std::uint32_t g_nOpenCluster = kDefaultExportCluster;

namespace {

QString Text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}

QString PathText(const std::string& path) {
    return QString::fromUtf8(path.data(), static_cast<int>(path.size()));
}

QString Grouped(double value) {
    std::string s;
    AppendGroupedWhole(s, value);
    return QString::fromStdString(s);
}

// A result file, or a pipe (`tamrisk --open=<(ssh HOST tamrisk-report --save=- /)`), read so that
// a cancel ends a wait for bytes that do not come: a pipe's writer may hold a read as long as it
// likes, and the window must not wait for it to close.
class CancellableSource : public ByteSource {
  public:
    CancellableSource(std::string path, const std::atomic<int>& cancel)
        : m_path(std::move(path)), m_cancel(cancel) {}
    ~CancellableSource() override {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    CancellableSource(const CancellableSource&) = delete;
    CancellableSource& operator=(const CancellableSource&) = delete;

    bool Read(char* buffer, std::size_t size, std::size_t* got, std::string* why) override {
        if (!m_opened && !Open(why)) {
            return false;
        }
        for (;;) {
            if (!m_regular) {
                pollfd p{m_fd, POLLIN, 0};
                const int ready = poll(&p, 1, 100);
                if (m_cancel != 0) {
                    *why = "cancelled";
                    return false;
                }
                if (ready <= 0) {
                    continue;  // nothing yet (or a signal)
                }
            }
            const ssize_t n = read(m_fd, buffer, size);
            if (n >= 0) {
                *got = static_cast<std::size_t>(n);
                return true;
            }
            if (errno != EINTR && errno != EAGAIN) {
                *why = std::strerror(errno);
                return false;
            }
        }
    }
    bool IsRegularFile() const override { return m_regular; }

  private:
    bool Open(std::string* why) {
        m_opened = true;
        // Without a wait for a pipe's writer to come.
        m_fd = open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat st;
        if (m_fd < 0 || fstat(m_fd, &st) != 0) {
            *why = std::strerror(errno);
            return false;
        }
        if (S_ISDIR(st.st_mode)) {
            *why = "is a folder";
            return false;
        }
        m_regular = S_ISREG(st.st_mode);
        return true;
    }

    std::string m_path;
    const std::atomic<int>& m_cancel;
    int m_fd = -1;
    bool m_opened = false;
    bool m_regular = false;
};

// Reads `path` as OpenResultFile does, its failure named the same way.
bool ReadResultFile(const std::string& path, const NcduImportOptions& options,
                    const std::atomic<int>& cancel, LoadedResult* out, std::string* message) {
    CancellableSource source(path, cancel);
    InputFault fault;
    if (ReadResult(source, options, out, &fault)) {
        return true;
    }
    *message = fault.reason.starts_with("cannot be read") ? path + ": " + fault.reason
                                                          : DescribeFault(path, fault);
    return false;
}

QString TimeText(std::int64_t scanTime) {
    const std::string text = ScanTimeText(scanTime);
    return text.empty() ? UiText(kStrTimeUnknown) : QString::fromStdString(text);
}

}  // namespace

// A read on the worker: it writes `loaded`, `ok` and `message`, then raises `done` and asks the
// frame to take them; the frame reads them only after `done`, and joins the thread.
struct CMainFrame::ResultRead {
    std::string path;
    bool compare = false;
    NcduImportOptions options;
    std::atomic<int> cancel{0};
    std::atomic<bool> done{false};
    LoadedResult loaded;
    bool ok = false;
    std::string message;
    // For a comparison: the earlier result, its folders matched on the worker with the shown
    // ones (which nothing changes while the file is read).
    const FolderArray* current = nullptr;
    std::unique_ptr<EarlierResult> earlier;
    std::thread thread;
};

void CMainFrame::ResultReadDeleter::operator()(ResultRead* read) const {
    delete read;
}

bool CMainFrame::ReadingResult() const {
    return m_read != nullptr;
}

bool CMainFrame::OpenResult(const std::string& path, std::uint32_t clusterBytes, bool compare) {
    if (Scanning() || Rescanning() || ReadingResult()) {
        return false;
    }
    if (compare && m_doc->m_folders.empty()) {
        Notice(UiText(kStrCompareNoRoot), false);
        return false;
    }
    std::unique_ptr<ResultRead, ResultReadDeleter> read(new ResultRead);
    read->path = path;
    read->compare = compare;
    read->options.clusterBytes = clusterBytes;
    read->options.largestFiles = static_cast<std::size_t>(std::max(g_nLargestFiles, 0));
    if (compare) {
        // The earlier result counts links as the one it is set beside.
        read->options.hardLinksOnce = m_doc->options.hardLinksOnce;
    } else {
        read->options.hardLinksOnce = g_bHardLinksOnce != 0;
        read->options.hardLinksAsWritten = true;
    }
    read->options.cancel = &read->cancel;
    if (compare) {
        read->current = &m_doc->m_folders;
    }

    m_readProgress = new QProgressDialog(this);
    m_readProgress->setObjectName("readProgress");
    m_readProgress->setWindowTitle(UiText(kStrAppName));
    m_readProgress->setLabelText(UiText(kStrReadingResult).arg(PathText(path)));
    m_readProgress->setCancelButtonText(UiText(kStrCancel));
    m_readProgress->setRange(0, 0);  // no measure of how far: a moving bar
    m_readProgress->setMinimumDuration(0);
    m_readProgress->setAutoClose(false);
    m_readProgress->setAutoReset(false);
    // 中断, Escape and the close box.
    auto cancel = [this] {
        if (m_read) {
            m_read->cancel = 1;  // an export stops at once; a saved scan's result is dropped
        }
    };
    connect(m_readProgress, &QProgressDialog::canceled, this, cancel);
    connect(m_readProgress, &QDialog::rejected, this, cancel);
    m_readProgress->show();

    ResultRead* r = read.get();
    m_read = std::move(read);
    // Nothing changes the result while the file is read: it may replace it.
    HoldChanges(true);
    r->thread = std::thread([this, r] {
        r->ok = ReadResultFile(r->path, r->options, r->cancel, &r->loaded, &r->message);
        if (r->ok && r->current && !r->loaded.result.m_folders.empty() && r->cancel == 0) {
            r->earlier = std::make_unique<EarlierResult>(std::move(r->loaded), r->path);
            r->earlier->Recompare(*r->current);
        }
        r->done = true;
        QMetaObject::invokeMethod(this, &CMainFrame::FinishResultRead, Qt::QueuedConnection);
    });
    return true;
}

void CMainFrame::FinishResultRead() {
    if (!m_read || !m_read->done) {
        return;
    }
    std::unique_ptr<ResultRead, ResultReadDeleter> read = std::move(m_read);
    read->thread.join();
    if (m_readProgress) {
        m_readProgress->close();
        delete m_readProgress;
        m_readProgress = nullptr;
    }
    HoldChanges(false);
    if (read->cancel != 0) {
        return;  // cancelled: what was shown stays
    }
    if (!read->ok) {
        Notice(UiText(kStrResultNotRead) + "\n" + PathText(read->message), true);
        return;
    }
    if (read->compare ? !read->earlier : read->loaded.result.m_folders.empty()) {
        Notice(UiText(kStrResultNotRead) + "\n" + PathText(read->path), true);
        return;
    }
    m_assumedCluster = 0;
    if (read->compare) {
        CompareWith(std::move(read->earlier));
    } else {
        if (read->loaded.clusterAssumed) {
            m_assumedCluster = read->options.clusterBytes;
        }
        AdoptLoaded(std::move(read->loaded));
    }
}

void CMainFrame::AbandonResultRead() {
    if (!m_read) {
        return;
    }
    m_read->cancel = 1;
    m_read->thread.join();
    m_read.reset();
    delete m_readProgress;
    m_readProgress = nullptr;
}

void CMainFrame::AdoptLoaded(LoadedResult&& loaded) {
    // As a scan's end, without a scan: the views let go of the tree before it is replaced.
    ReleaseShownResult();
    m_doc->AdoptScan(std::move(loaded.result), std::move(loaded.tree));
    // The figures are the scan's of then: a folder's files listed now are compared with them.
    m_scanTimes.NewScan(Timestamp{m_doc->scanTime, 0});
    m_savedResult = true;
    m_savedTime = m_doc->scanTime;
    m_resultEnabled = true;
    HoldChanges(false);
    tamrisk::SortTree(*m_doc, m_nSortType == kSortByGrowth ? kSortBySize : m_nSortType);
    m_view->ShowResult();
    m_treemap->ShowResult();
    m_treemap->SetCurrentItem(m_view->CurrentItem());
    FollowComparison();  // a comparison goes on with the new result, matched again
    FollowResult();
    setWindowTitle(SavedResultTitle());
}

void CMainFrame::CompareWith(std::unique_ptr<EarlierResult> earlier) {
    m_earlier = std::move(earlier);
    FollowComparison(false);
    double gone = 0.0;
    const bool byCluster = m_doc->m_nDispByCluster == 1;
    const std::vector<EarlierResult::Gone> largest =
        m_earlier->LargestVanished(20, byCluster, &gone);
    const ScanComparison& c = m_earlier->Comparison();
    QString text = UiText(kStrCompareSummary)
                       .arg(TimeText(m_earlier->Info().scanTime))
                       .arg(Grouped(static_cast<double>(c.NewCount())))
                       .arg(Grouped(static_cast<double>(c.VanishedCount())))
                       .arg(Grouped(gone));
    // What went is nowhere in the tree: the largest of it is named here.
    if (!largest.empty()) {
        text += "\n\n" + UiText(kStrVanishedHeading);
        for (const EarlierResult::Gone& g : largest) {
            text += "\n" + Grouped(g.size) + " Bytes  " + PathText(g.path);
        }
        if (c.VanishedTops().size() > largest.size()) {
            text +=
                "\n" +
                UiText(kStrVanishedMore)
                    .arg(Grouped(static_cast<double>(c.VanishedTops().size() - largest.size())));
        }
    }
    Notice(text, false);
}

void CMainFrame::FollowComparison(bool rematch) {
    if (m_earlier && rematch) {
        m_earlier->Recompare(m_doc->m_folders);
    }
    m_graph->SetComparison(m_earlier.get());
    for (int id : {kCmdEndCompare, kCmdChangeColumn, kCmdSortByGrowth}) {
        if (QAction* a = Action(id)) {
            a->setEnabled(m_earlier != nullptr);
        }
    }
    if (!m_earlier && m_nSortType == kSortByGrowth) {
        m_nSortType = m_sortBeforeGrowth;
        SortTree(m_nSortType);
    } else if (m_nSortType == kSortByGrowth) {
        SortTree(kSortByGrowth);
    }
    m_graph->RepaintAll();
    m_panes[0]->setText(FirstPaneText());
}

void CMainFrame::OnEndCompare() {
    if (!m_earlier || Scanning()) {
        return;
    }
    m_earlier.reset();
    m_changeColumn = false;
    FollowComparison();
}

void CMainFrame::OnToggleChangeColumn() {
    m_changeColumn = m_earlier && !m_changeColumn;
}

bool CMainFrame::WantsChangeColumn() const {
    return m_changeColumn && m_earlier;
}

QString CMainFrame::FirstPaneText() const {
    QString text = Text(ReadyPaneText(*m_doc, UiLookup()));
    QStringList parts;
    if (m_savedResult) {
        parts << UiText(kStrSavedResult).arg(TimeText(m_savedTime));
        if (m_assumedCluster != 0) {
            parts << UiText(kStrClusterAssumed).arg(m_assumedCluster);
        }
    }
    if (m_earlier) {
        const ScanComparison& c = m_earlier->Comparison();
        parts << UiText(kStrComparing)
                     .arg(TimeText(m_earlier->Info().scanTime))
                     .arg(Grouped(static_cast<double>(c.NewCount())))
                     .arg(Grouped(static_cast<double>(c.VanishedCount())));
    }
    if (parts.isEmpty()) {
        return text;
    }
    if (text != UiText(kStrReady)) {
        parts << text;
    }
    return parts.join(UiText(kStrListSeparator));
}

QString CMainFrame::SavedResultTitle() const {
    const std::string root = m_doc->m_folders.empty() ? std::string() : m_doc->m_folders.PathOf(0);
    return UiText(kStrAppName) + " - " + PathText(root) + " - " +
           UiText(kStrSavedResult).arg(TimeText(m_savedTime));
}

bool CMainFrame::MayTouchDisk(const std::string& path, bool change) {
    if (!m_savedResult) {
        return true;
    }
    // The file holds no identity of the folder beyond its path: the path must name a folder now.
    if (!IsExistingFolder(path)) {
        Notice(UiText(kStrSavedFolderGone).arg(PathText(path)), true);
        return false;
    }
    if (!change) {
        return true;
    }
    const QString text = UiText(kStrAskSavedResult).arg(TimeText(m_savedTime)).arg(PathText(path));
    if (m_services.pathActions.confirm) {
        return m_services.pathActions.confirm(text, UiText(kStrNotice));
    }
    return QMessageBox::question(this, UiText(kStrNotice), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void CMainFrame::OnSaveResult() {
    if (Scanning() || m_doc->m_folders.empty()) {
        return;
    }
    std::string proposed = ProposedSaveName(*m_doc);
    if (const std::size_t dot = proposed.rfind('.'); dot != std::string::npos && dot > 0) {
        proposed.resize(dot);
    }
    const QString chosen = m_services.chooseSaveFile(
        UiText(kStrSaveResultTitle), UiText(kStrSavedScanFilter), PathText(proposed + ".tamrisk"));
    if (chosen.isEmpty()) {
        return;
    }
    const std::string path = QFile::encodeName(chosen).toStdString();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const FileWriteResult result =
        SaveScanFile(path, *m_doc, m_doc->GetTreeCtrl(),
                     SavedScanInfoOf(*m_doc, "Tamrisk " TAMRISK_VERSION_TEXT));
    QApplication::restoreOverrideCursor();
    if (!result.ok) {
        m_services.notice(UiText(kStrResultNotSaved) + "\n" + PathText(path) + "\n" +
                              QString::fromLocal8Bit(result.message.c_str()),
                          UiText(kStrAppName), true);
    }
}

void CMainFrame::OnOpenResult(bool compare) {
    if (Scanning() || Rescanning() || ReadingResult()) {
        return;
    }
    if (compare && m_doc->m_folders.empty()) {
        return;
    }
    CResultOpenDialog dialog(this, UiText(compare ? kStrCompareTitle : kStrOpenResultTitle));
    const bool chosen = m_services.runResultDialog ? m_services.runResultDialog(dialog)
                                                   : dialog.exec() == QDialog::Accepted;
    const std::string path = dialog.ChosenPath();
    if (!chosen || path.empty()) {
        return;
    }
    OpenResult(path, dialog.ClusterBytes(), compare);
}

}  // namespace tamrisk
