#pragma once

// The folders of the parallel walk that stay alive while their sub-folders or file chunks are
// still to be read, and their descriptors.
//
// Who opens, who borrows and who closes a folder's descriptor, in the order a folder meets them:
//
//   1. The thread that reads the folder (its lister) opens it, relative to its parent's
//      descriptor, and holds one use of it. A folder that turns out to need nobody else's help
//      (no chunk, no sub-folder) is closed by its lister and never becomes a LiveFolder; the
//      others do (Make), the lister's use counted.
//   2. A chunk of its files handed to an idle thread takes one more use (AddChunk); that thread
//      drops it when it has examined the chunk (DropFdUser).
//   3. Once the lister has found the sub-folders, it keeps the descriptor for them when its
//      thread's budget of kept descriptors allows (KeepForSubfolders), and always for the root
//      (KeepRoot, with one more use, the walk's, dropped at its end by EndWalk): one use per
//      sub-folder, which the sub-folder's reader drops as soon as it has opened it or given it up
//      (Opened). A kept descriptor counts against the lister thread's budget until it closes.
//   4. A sub-folder whose parent kept no descriptor reaches the parent again itself (ParentFd):
//      it climbs through ".." from the folder its thread reopened last, when that lies below, or
//      goes down by name from the nearest ancestor that is open: that thread's last one, one kept
//      for its sub-folders, which it borrows for the while (one more use, dropped at once), or
//      the root. The reopened descriptor is the thread's own (its ReopenCache), closed when the
//      thread needs another one or ends (DropCache).
//   5. The lister drops its own use once it has listed the folder and queued its sub-folders.
//   6. Whoever drops the last use closes the descriptor and gives the budget back.
//
// The LiveFolder itself, apart from its descriptor, lives while any task, chunk, live sub-folder
// or cache refers to it (`refs`): the last Release deletes it and releases its parent, so the
// chain from a live folder up to the root is always whole, with the names and identities that a
// reopen needs.

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/FileSystem.h"
#include "scan/WalkSteps.h"

namespace tamrisk {

struct LiveFolder {
    LiveFolder* parent = nullptr;  // holds one reference on it
    std::atomic<int> refs{0};
    std::atomic<int> fdUsers{0};  // see above: the descriptor closes when none is left
    FileSystem::Handle fd = FileSystem::kInvalid;
    const char* name = nullptr;  // NUL-terminated, the walk's own copy; not read for the root
    std::uint32_t slot = 0;      // the walk's reference to it
    std::int32_t level = 0;
    FileIdentity id;
    std::atomic<long>* budget = nullptr;  // the lister thread's kept descriptors, while kept
    bool childrenUseFd = false;           // fixed before any sub-folder's task exists
};

// The thread's last reopened parent (step 4), with a reference on it, and its descriptor.
struct ReopenCache {
    LiveFolder* folder = nullptr;
    FileSystem::Handle fd = FileSystem::kInvalid;
    std::vector<const LiveFolder*> chain;  // scratch of ParentFd
};

// Threading: any member may be called from any of the walk's threads; a LiveFolder's fields
// other than the two counts are written only by its lister, before any other thread learns of it.
class LiveFolders {
  public:
    explicit LiveFolders(FileSystem& fs) : m_fs(fs) {}

    // Step 1: the folder of a task being read, whose descriptor `fd` its lister holds. The task's
    // reference on `parent` passes to it; it holds the lister's reference and use.
    static LiveFolder* Make(LiveFolder* parent, std::uint32_t slot, const char* name,
                            FileSystem::Handle fd, const FileIdentity& id);
    // Step 2.
    static void AddChunk(LiveFolder* folder) {
        folder->refs.fetch_add(1, std::memory_order_relaxed);
        folder->fdUsers.fetch_add(1, std::memory_order_relaxed);
    }
    // Step 3, and a reference for each of the `subfolders` tasks about to be made.
    void KeepRoot(LiveFolder* root, std::uint32_t subfolders);
    static void KeepForSubfolders(LiveFolder* folder, std::uint32_t subfolders,
                                  std::atomic<long>* budget);
    static void AddSubfolders(LiveFolder* folder, std::uint32_t subfolders) {
        folder->refs.fetch_add(static_cast<int>(subfolders), std::memory_order_relaxed);
    }
    // The walk is over: the root's own use and reference go.
    void EndWalk();

    // A sub-folder of `parent` (null: the root) has been opened, or will not be.
    void Opened(LiveFolder* parent) {
        if (parent && parent->childrenUseFd) {
            DropFdUser(parent);
        }
    }
    // Step 4: the descriptor of a parent that kept none, or kInvalid when it cannot be reached
    // again (gone, or another folder in its place). It stays the cache's.
    FileSystem::Handle ParentFd(LiveFolder* parent, ReopenCache& cache);
    void DropCache(ReopenCache& cache);

    // Step 6, for every use.
    void DropFdUser(LiveFolder* folder);
    // Drops one reference, and ends every folder up the chain that no one needs any more.
    static void Release(LiveFolder* folder);

    const LiveFolder* Root() const { return m_root; }

  private:
    static bool TryUseFd(LiveFolder* folder);
    LiveFolder* OpenAncestor(LiveFolder* parent, const LiveFolder* old, FileSystem::Handle oldFd,
                             ReopenFrom& from);
    FileSystem::Handle Reopen(const ReopenFrom& from, const LiveFolder* start, int level,
                              std::vector<const LiveFolder*>& chain);

    FileSystem& m_fs;
    LiveFolder* m_root = nullptr;
};

}  // namespace tamrisk
