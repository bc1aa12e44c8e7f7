#pragma once

#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/TreeCtrl.h"
#include "scan/FolderListing.h"
#include "scan/ScanJob.h"

class QString;

namespace tamrisk {

class CPathActions;
class CProgressDialog;
class CTamriskDoc;
class CTamriskView;
class FileSystem;
class ScanTimes;
struct LargeFile;

// What the result actions ask of the window around them. The pointers are not owned and outlive
// the actions; every part must be given.
struct ResultActionsHost {
    CTamriskDoc* doc = nullptr;
    // The tree: its current folder and first row on screen, and it shows each change.
    CTamriskView* view = nullptr;
    // The window's scan: while it runs, nothing here changes the result.
    const ScanJob* scan = nullptr;
    // The question before the trash, and the move.
    CPathActions* pathActions = nullptr;
    FileSystem* fileSystem = nullptr;  // where a folder is looked at again; null: the real one
    std::function<int()> sortType;     // the window's order (kSortByName, kSortBySize)
    std::function<bool(const std::string&)> isDrive;  // whether a path is a whole drive's
    // The window's settings for a scan (threads, the folder being read shown, the file system).
    std::function<void(ScanRequest&)> scanSettings;
    // The progress dialog of `job`, shown, for a scan of `folder`.
    std::function<std::unique_ptr<CProgressDialog>(ScanJob* job, const std::string& folder)>
        showProgress;
    std::function<void(const QString& text, bool warning)> notice;
    // A rescan starts (true) or has ended (false): meanwhile the commands that change the result
    // wait, START among them.
    std::function<void(bool hold)> holdChanges;
    // When the result's figures of each folder were taken: the rescans and the trash tell it.
    ScanTimes* times = nullptr;
    // Folders the window keeps beside the tree's (the one the treemap shows, the one whose files
    // are listed; kNone: none), asked for before a change in place.
    std::function<std::vector<TreeItem>()> keptItems;
    // The result changed in place and the tree shows it: the rest of the window follows. `kept`:
    // each of keptItems as the same folder after the change, or the nearest folder above it that
    // stayed.
    std::function<void(const std::vector<TreeItem>& kept)> resultChanged;
    // Selects a folder in the folder chooser as the user would; gives the chooser's selection.
    std::function<std::string(const std::string&)> selectFolder;
    std::function<void()> startScan;  // START
};

// The actions that change the result in place, on the tree's current folder or on a file (one
// of the largest files, or one listed of a folder's own): a rescan of the folder (F5) with its
// progress dialog, the move of the folder or the file to the trash (Del), and a new scan of the
// folder; each with its refusals (a folder that went or lies on another file system, the scanned
// folder itself or a drive, a folder the chooser cannot select). One change at a time: while the
// window's scan or a rescan runs, the result is shown and read but not changed, and these actions
// do nothing.
class CResultActions {
  public:
    explicit CResultActions(ResultActionsHost host);
    ~CResultActions();  // a running rescan is cancelled; the result stays as it was
    CResultActions(const CResultActions&) = delete;
    CResultActions& operator=(const CResultActions&) = delete;

    // The record of the tree's current folder; -1 when there is none, and while a scan runs or
    // the tree shows a scan's live list.
    int CurrentRecord() const;
    // Whether record `record` may go to the trash: neither the scanned folder nor a drive.
    bool CanTrash(int record) const;
    // No scan and no rescan runs.
    bool MayChange() const;

    bool Rescanning() const { return m_job.Running(); }
    const ScanJob& RescanJob() const { return m_job; }
    // The running rescan's dialog; null when none runs.
    CProgressDialog* ProgressDialog() const { return m_progress.get(); }

    // Scans the current folder again in the background; when that ends, its records are replaced
    // and the tree keeps what was open, current and on screen.
    void RescanCurrent();
    // Stops a running rescan; the result stays as it was.
    void CancelRescan();
    // The current folder selected in the folder chooser and scanned as a new result.
    void ScanCurrentAsNew();
    // The current folder to the trash, after asking: its records go, the ancestors' totals and
    // the counts drop, and its place in the tree goes to a neighbour.
    void TrashCurrent();
    // One of the result's largest files to the trash, after asking: its bytes leave its folder
    // and the ancestors, the file count drops, it leaves the largest files. False when it did not
    // go (refused, failed, or the result may not change now).
    bool TrashFile(const LargeFile& file);
    // The file `name` at `path`, directly in folder `record`, to the trash, after asking (with its
    // size as the window shows sizes). `inResult`: the result counts the file there, so its bytes
    // and its count leave the folder and the ancestors (else the result stays as it is). False
    // when it did not go.
    bool TrashFileOf(int record, const std::string& path, std::uint64_t size,
                     std::uint64_t allocSize, const std::string& name, bool inResult);

  private:
    // Whether the folder of `record` at `path` can be read again as the result's scan read it;
    // if not, the user has been told why.
    bool MayRescan(int record, const std::string& path);
    void PollRescan();
    void FinishRescan();
    // A finished rescan of `m_item` into the result, when the folder is still there.
    void ApplyRescan(ScanResult&& result, TreeCtrl&& tree);
    void CloseProgress();
    // `text`, then on a line of its own `detail` (a path, the system's reason).
    void Notice(std::string_view text, const std::string& detail, bool warning);
    FileSystem& Fs() const;

    ResultActionsHost m_host;
    ScanJob m_job;
    // The rescanned folder's item (which stays while the rescan runs), its path, and when the
    // rescan started.
    TreeItem m_item = TreeItem::kNone;
    std::string m_path;
    Timestamp m_start;
    std::unique_ptr<CProgressDialog> m_progress;
    QTimer m_poll;  // for the rescan's end
};

}  // namespace tamrisk
