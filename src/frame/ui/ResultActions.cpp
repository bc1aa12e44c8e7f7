#include "frame/ui/ResultActions.h"

#include <QString>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "document/LargestFilesList.h"
#include "document/ScanTimes.h"
#include "document/TamriskDoc.h"
#include "document/TreeOrdering.h"
#include "frame/FrameRules.h"
#include "frame/ui/PathActions.h"
#include "platform/FileSystem.h"
#include "resources/Resources.h"
#include "resources/ui/UiText.h"
#include "scan/ui/ProgressDialog.h"
#include "views/ui/TamriskView.h"

namespace tamrisk {

namespace {

QString Text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Whether `path` is still a folder: false when it is missing, or a file or a symbolic link now
// (the scanned folder itself may be reached through a link: its user named it). `device` gets
// the device it is on, 0 when it cannot be examined (but is there).
bool FolderStillThere(FileSystem& fs, const std::string& path, bool isRoot, std::uint64_t* device) {
    *device = 0;
    EntryStat st;
    const int error = fs.StatPath(path, isRoot, &st);
    if (error == ENOENT || error == ENOTDIR || error == ELOOP) {
        return false;
    }
    if (error != 0) {
        return true;
    }
    *device = st.device;
    return st.isDirectory;
}

// Whether `item` is `ancestor` or lies below it.
bool IsAtOrBelow(const TreeCtrl& tree, TreeItem item, TreeItem ancestor) {
    for (TreeItem at = item; at != TreeItem::kNone; at = tree.GetParentItem(at)) {
        if (at == ancestor) {
            return true;
        }
    }
    return false;
}

// Where the current row goes when `item` leaves the tree: to its next sibling, else the one
// before it, else its parent.
TreeItem NeighbourOf(const TreeCtrl& tree, TreeItem item) {
    TreeItem next = tree.GetNextSiblingItem(item);
    if (next == TreeItem::kNone) {
        next = tree.GetPrevSiblingItem(item);
    }
    if (next == TreeItem::kNone) {
        next = tree.GetParentItem(item);
    }
    return next;
}

}  // namespace

CResultActions::CResultActions(ResultActionsHost host) : m_host(std::move(host)) {
    m_poll.setInterval(20);
    QObject::connect(&m_poll, &QTimer::timeout, &m_poll, [this] { PollRescan(); });
}

CResultActions::~CResultActions() = default;

FileSystem& CResultActions::Fs() const {
    return m_host.fileSystem ? *m_host.fileSystem : RealFileSystem();
}

void CResultActions::Notice(std::string_view text, const std::string& detail, bool warning) {
    m_host.notice(UiText(text) + "\n" + Text(detail), warning);
}

int CResultActions::CurrentRecord() const {
    if (m_host.view->ShowsLiveList() || m_host.scan->Running()) {
        return -1;
    }
    return m_host.doc->FindFolder(0, m_host.view->CurrentItem());
}

bool CResultActions::CanTrash(int record) const {
    if (record <= 0) {
        return false;  // the scanned folder itself
    }
    return !m_host.isDrive(m_host.doc->m_folders.PathOf(static_cast<std::size_t>(record)));
}

bool CResultActions::MayChange() const {
    return !m_host.scan->Running() && !Rescanning();
}

// ---- A rescan of the current folder.

bool CResultActions::MayRescan(int record, const std::string& path) {
    FileSystem& fs = Fs();
    std::uint64_t device = 0;
    if (!FolderStillThere(fs, path, record == 0, &device)) {
        Notice(kStrFolderGone, path, true);
        return false;
    }
    // A folder on another file system was recorded but not read: so would a fresh scan leave it.
    const CTamriskDoc& doc = *m_host.doc;
    std::uint64_t rootDevice = 0;
    if (record > 0 && !doc.options.crossFileSystems &&
        FolderStillThere(fs, doc.m_folders.PathOf(0), true, &rootDevice) && device != 0 &&
        rootDevice != 0 && device != rootDevice) {
        Notice(kStrOtherFileSystem, path, false);
        return false;
    }
    return true;
}

void CResultActions::RescanCurrent() {
    const int record = CurrentRecord();
    if (record < 0 || !MayChange()) {
        return;
    }
    CTamriskDoc& doc = *m_host.doc;
    const std::string path = doc.m_folders.PathOf(static_cast<std::size_t>(record));
    if (!MayRescan(record, path)) {
        return;
    }
    ScanRequest request = doc.RescanRequest(record);
    m_host.scanSettings(request);
    // The new tree comes ordered as the result is shown; should the order change meanwhile,
    // the document orders it again.
    request.levelOrder = LevelOrderFor(doc, m_host.sortType());
    std::string why;
    const Timestamp start = ScanTimes::StartNow();
    if (!m_job.Start(request, &why)) {
        Notice(kStrScanNotStarted, why, true);
        return;
    }
    m_item = doc.m_folders[static_cast<std::size_t>(record)].hItem;
    m_path = path;
    m_start = start;
    m_progress = m_host.showProgress(&m_job, path);
    // The result stays on screen and may be read; nothing changes it until the rescan ends.
    m_host.holdChanges(true);
    m_poll.start();
}

void CResultActions::PollRescan() {
    if (Rescanning() && m_job.Ended()) {
        FinishRescan();
    }
}

void CResultActions::CancelRescan() {
    if (Rescanning()) {
        m_job.Cancel();
        FinishRescan();
    }
}

void CResultActions::CloseProgress() {
    if (m_progress) {
        m_progress->close();
        m_progress.reset();
    }
}

void CResultActions::FinishRescan() {
    if (!Rescanning()) {
        return;
    }
    m_poll.stop();
    CloseProgress();
    TreeCtrl tree;
    ScanResult result = m_job.TakeResult(&tree);  // waits for the walk's last step
    ApplyRescan(std::move(result), std::move(tree));
}

void CResultActions::ApplyRescan(ScanResult&& result, TreeCtrl&& tree) {
    CTamriskDoc& doc = *m_host.doc;
    const int record = doc.FindFolder(0, m_item);
    // A cancelled or failed rescan, or one of a folder that went meanwhile, leaves the records as
    // they were.
    if (result.cancelled || record < 0 || result.m_folders.empty()) {
        m_host.holdChanges(false);
        if (!result.error.empty()) {
            Notice(kStrScanFailed, result.error, true);
        }
        return;
    }
    std::uint64_t device = 0;
    if (!FolderStillThere(Fs(), m_path, record == 0, &device)) {
        m_host.holdChanges(false);
        Notice(kStrFolderGone, m_path, true);
        return;
    }
    CTamriskView& view = *m_host.view;
    std::vector<TreeItem> follow = {view.TopItem(), view.CurrentItem()};
    const std::vector<TreeItem> kept = m_host.keptItems();
    follow.insert(follow.end(), kept.begin(), kept.end());
    m_host.times->Rescanned(doc.GetTreeCtrl(), m_item, m_start);
    doc.ReplaceSubtree(record, std::move(result), std::move(tree), m_host.sortType(), &view.Model(),
                       &follow);
    view.Model().ItemChanged(m_item);
    // The rows below the folder were counted as they came, open as they are now.
    view.ShowEdit(TreeItem::kNone, follow[0], follow[1]);
    m_host.resultChanged(std::vector<TreeItem>(follow.begin() + 2, follow.end()));
    m_host.holdChanges(false);
}

// ---- A new scan of the current folder, and the trash.

void CResultActions::ScanCurrentAsNew() {
    const int record = CurrentRecord();
    if (record < 0 || !MayChange()) {
        return;
    }
    const std::string path = m_host.doc->m_folders.PathOf(static_cast<std::size_t>(record));
    // As the user would: the folder chosen in the chooser, then START.
    const std::string selected = m_host.selectFolder(path);
    if (selected != ResolvedPath(path)) {
        Notice(kStrCannotSelect, path, true);
        return;
    }
    m_host.startScan();
}

void CResultActions::TrashCurrent() {
    const int record = CurrentRecord();
    if (record < 0 || !MayChange()) {
        return;
    }
    if (!CanTrash(record)) {
        m_host.notice(UiText(kStrNotTrashable), false);
        return;
    }
    CTamriskDoc& doc = *m_host.doc;
    const FolderInfo& folder = doc.m_folders[static_cast<std::size_t>(record)];
    const std::string path = doc.m_folders.PathOf(static_cast<std::size_t>(record));
    if (!m_host.pathActions->AskAndMoveToTrash(path, true, doc.DisplayedSize(folder),
                                               doc.m_nDispByCluster == 1)) {
        return;
    }
    // The folder's parent changed on the disk: its figures are the disk's once the move is done.
    const Timestamp moved = TimestampNow();
    CTamriskView& view = *m_host.view;
    const TreeCtrl& tree = doc.GetTreeCtrl();
    const TreeItem item = folder.hItem;
    const TreeItem parent = tree.GetParentItem(item);
    const TreeItem current = NeighbourOf(tree, item);
    // The view stays where it was, unless its first row goes too; so does what the window keeps.
    TreeItem top = view.TopItem();
    if (IsAtOrBelow(tree, top, item)) {
        top = parent;
    }
    std::vector<TreeItem> kept = m_host.keptItems();
    for (TreeItem& k : kept) {
        if (k != TreeItem::kNone && IsAtOrBelow(tree, k, item)) {
            k = parent;
        }
    }
    m_host.times->Removing(tree, item);
    m_host.times->Changed(parent, moved);
    doc.RemoveSubtree(record, m_host.sortType(), &view.Model());
    view.ShowEdit(TreeItem::kNone, top, current);
    m_host.resultChanged(kept);
}

bool CResultActions::TrashFile(const LargeFile& file) {
    const CTamriskDoc& doc = *m_host.doc;
    if (file.folder < 0 || static_cast<std::size_t>(file.folder) >= doc.m_folders.size() ||
        FolderArray::IsFree(doc.m_folders[static_cast<std::size_t>(file.folder)])) {
        return false;
    }
    const LargeFile gone = file;  // `file` may be an entry of the list that is about to change
    return TrashFileOf(gone.folder, LargeFilePath(doc, gone), gone.size, gone.allocSize, gone.name,
                       true);
}

bool CResultActions::TrashFileOf(int record, const std::string& path, std::uint64_t size,
                                 std::uint64_t allocSize, const std::string& name, bool inResult) {
    CTamriskDoc& doc = *m_host.doc;
    if (!MayChange() || record < 0 || static_cast<std::size_t>(record) >= doc.m_folders.size() ||
        FolderArray::IsFree(doc.m_folders[static_cast<std::size_t>(record)])) {
        return false;
    }
    const bool clusters = doc.m_nDispByCluster == 1;
    const double shown = clusters ? static_cast<double>(allocSize) : static_cast<double>(size);
    if (!m_host.pathActions->AskAndMoveToTrash(path, false, shown, clusters)) {
        return false;
    }
    if (!inResult) {
        return true;  // the result never counted it: nothing of it changes
    }
    const Timestamp moved = TimestampNow();
    m_host.times->Changed(doc.m_folders[static_cast<std::size_t>(record)].hItem, moved);
    const std::vector<TreeItem> kept = m_host.keptItems();
    CTamriskView& view = *m_host.view;
    const TreeItem top = view.TopItem();
    const TreeItem current = view.CurrentItem();
    doc.RemoveFile(record, size, allocSize, name, m_host.sortType(), &view.Model());
    view.ShowEdit(TreeItem::kNone, top, current);
    m_host.resultChanged(kept);
    return true;
}

}  // namespace tamrisk
