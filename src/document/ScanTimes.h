#pragma once

#include <unordered_map>

#include "platform/TreeCtrl.h"
#include "scan/FolderListing.h"

namespace tamrisk {

// When the result's figures of each folder were taken, for telling whether a folder changed on
// the disk since: the start of the scan, the start of a later rescan of the folder or of one above
// it, or the moment after the program itself last changed the folder (a file or a sub-folder of
// it moved to the trash). Keeps an entry per change in place only, each by the item of a folder
// that is still in the result: the calls below are made before the items they name go.
class ScanTimes {
  public:
    // A new result, whose scan started at `start`; nothing of the last one is kept.
    void NewScan(Timestamp start);
    // Folder `folder` of `tree` is scanned again from `start`, and its subtree is about to be
    // replaced: what was kept below it goes, and its figures and those below are from `start`.
    void Rescanned(const TreeCtrl& tree, TreeItem folder, Timestamp start);
    // The subtree of `item` is about to leave the result: what was kept of it goes.
    void Removing(const TreeCtrl& tree, TreeItem item);
    // The program changed folder `folder` itself, ending at `at`: its own figures are the disk's
    // as of then.
    void Changed(TreeItem folder, Timestamp at);

    // When the figures of `folder` were taken: the latest of the scan's start, a rescan of it or
    // of a folder above it, and its own last change. Costs the folder's depth.
    Timestamp Of(const TreeCtrl& tree, TreeItem folder) const;

    // The moment a scan or a rescan starts, as a folder's modified time is compared with it: the
    // coarse clock the kernel stamps changes with (which lags the clock a program reads by up to
    // a tick or so), so that a change made while the walk runs, even at once, is later than it.
    // (The moment after a change the program made is the program's clock: that change itself is
    // not later than it.)
    static Timestamp StartNow();

  private:
    void ForgetAtOrBelow(const TreeCtrl& tree, TreeItem item);

    Timestamp m_scan;
    // By item handle: rescans (for the folder and all below it) and own changes (the folder
    // only).
    std::unordered_map<std::uint32_t, Timestamp> m_rescans;
    std::unordered_map<std::uint32_t, Timestamp> m_changes;
};

}  // namespace tamrisk
