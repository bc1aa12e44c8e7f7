#include "scan/LiveFolders.h"

#include <utility>

namespace tamrisk {

namespace {

// Whether `to` lies a few steps up from `from`: then climbing through ".." is cheaper than going
// down by name from an ancestor.
bool ClimbsTo(const LiveFolder* from, const LiveFolder* to) {
    constexpr int kClimbLimit = 64;
    int distance = 0;
    while (from && from != to && distance < kClimbLimit) {
        from = from->parent;
        ++distance;
    }
    return from == to;
}

}  // namespace

LiveFolder* LiveFolders::Make(LiveFolder* parent, std::uint32_t slot, const char* name,
                              FileSystem::Handle fd, const FileIdentity& id) {
    auto* folder = new LiveFolder;
    folder->parent = parent;
    folder->fd = fd;
    folder->name = name;
    folder->slot = slot;
    folder->level = parent ? parent->level + 1 : 0;
    folder->id = id;
    folder->refs.store(1, std::memory_order_relaxed);     // the lister's
    folder->fdUsers.store(1, std::memory_order_relaxed);  // the lister's
    return folder;
}

void LiveFolders::KeepRoot(LiveFolder* root, std::uint32_t subfolders) {
    // Open for the whole walk: folders whose parents kept no descriptor are reached from it.
    root->childrenUseFd = true;
    root->refs.fetch_add(1, std::memory_order_relaxed);
    root->fdUsers.fetch_add(1 + static_cast<int>(subfolders), std::memory_order_relaxed);
    m_root = root;
}

void LiveFolders::KeepForSubfolders(LiveFolder* folder, std::uint32_t subfolders,
                                    std::atomic<long>* budget) {
    folder->childrenUseFd = true;
    folder->budget = budget;
    folder->fdUsers.fetch_add(static_cast<int>(subfolders), std::memory_order_relaxed);
    budget->fetch_add(1, std::memory_order_relaxed);
}

void LiveFolders::EndWalk() {
    if (m_root) {
        DropFdUser(m_root);
        Release(m_root);
        m_root = nullptr;
    }
}

void LiveFolders::DropFdUser(LiveFolder* folder) {
    if (folder->fdUsers.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        m_fs.Close(folder->fd);
        if (folder->budget) {
            folder->budget->fetch_sub(1, std::memory_order_relaxed);
        }
    }
}

bool LiveFolders::TryUseFd(LiveFolder* folder) {
    int users = folder->fdUsers.load(std::memory_order_relaxed);
    while (users > 0) {
        if (folder->fdUsers.compare_exchange_weak(users, users + 1, std::memory_order_acquire,
                                                  std::memory_order_relaxed)) {
            return true;
        }
    }
    return false;
}

void LiveFolders::Release(LiveFolder* folder) {
    while (folder && folder->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        LiveFolder* parent = folder->parent;
        delete folder;
        folder = parent;
    }
}

// The thread's last reopened parent is often a descendant of this one: then ".." reaches it in a
// few steps. Otherwise it is opened by name down from its nearest open ancestor. The result stays
// cached for the thread, so that a deep chain costs a step per folder, not its depth.
FileSystem::Handle LiveFolders::ParentFd(LiveFolder* parent, ReopenCache& cache) {
    if (cache.folder == parent) {
        return cache.fd;
    }
    LiveFolder* old = std::exchange(cache.folder, nullptr);
    const FileSystem::Handle oldFd = std::exchange(cache.fd, FileSystem::kInvalid);
    const bool climb = old && ClimbsTo(old, parent);
    ReopenFrom from;
    if (climb) {
        from.below = oldFd;
        from.belowLevel = old->level;
        from.consumeBelow = true;
    }
    LiveFolder* borrowed = OpenAncestor(parent, climb ? nullptr : old, oldFd, from);
    const FileSystem::Handle fd = Reopen(from, climb ? old : parent, parent->level, cache.chain);
    if (borrowed) {
        DropFdUser(borrowed);
    }
    if (!climb && oldFd != FileSystem::kInvalid) {
        m_fs.Close(oldFd);
    }
    if (fd != FileSystem::kInvalid) {
        parent->refs.fetch_add(1, std::memory_order_relaxed);
        cache.folder = parent;
        cache.fd = fd;
    }
    Release(old);  // only now: the chain may have come from it
    return fd;
}

// Where the way down starts: the nearest ancestor of `parent` below the root that is open, the
// thread's last reopened folder (`old`, whose descriptor `oldFd` the caller still owns) or one kept
// for its sub-folders, which is borrowed (returned, for the caller to give back); else the root.
LiveFolder* LiveFolders::OpenAncestor(LiveFolder* parent, const LiveFolder* old,
                                      FileSystem::Handle oldFd, ReopenFrom& from) {
    from.above = m_root->fd;
    from.aboveLevel = 0;
    for (LiveFolder* a = parent->parent; a && a->parent; a = a->parent) {
        if (a == old) {
            from.above = oldFd;
            from.aboveLevel = a->level;
            return nullptr;
        }
        if (a->childrenUseFd && TryUseFd(a)) {
            from.above = a->fd;
            from.aboveLevel = a->level;
            return a;
        }
    }
    return nullptr;
}

// The chain's folder at `level` through ReopenChainFolder, with the folders below `above` down to
// `start`, by level: the climb checks their identities, the way down takes their names.
FileSystem::Handle LiveFolders::Reopen(const ReopenFrom& from, const LiveFolder* start, int level,
                                       std::vector<const LiveFolder*>& chain) {
    const int base = from.aboveLevel + 1;
    chain.assign(static_cast<std::size_t>(start->level - base + 1), nullptr);
    for (const LiveFolder* n = start; n && n->level >= base; n = n->parent) {
        chain[static_cast<std::size_t>(n->level - base)] = n;
    }
    auto at = [&](int k) { return chain[static_cast<std::size_t>(k - base)]; };
    return ReopenChainFolder(
        m_fs, from, level, [&](int k) { return at(k)->name; }, [&](int k) { return at(k)->id; });
}

void LiveFolders::DropCache(ReopenCache& cache) {
    if (cache.fd != FileSystem::kInvalid) {
        m_fs.Close(cache.fd);
    }
    Release(cache.folder);
    cache.folder = nullptr;
    cache.fd = FileSystem::kInvalid;
}

}  // namespace tamrisk
