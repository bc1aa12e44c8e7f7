// The parallel walk. Every folder is read by one thread. A thread keeps the sub-folders it finds
// on a stack of its own and reads them depth first, newest first, so it holds few descriptors and
// touches no shared state per folder; only when another thread waits for work does it hand over
// the oldest entries of its stack, or chunks of a very large folder's files. Nothing is ordered
// during the walk: each folder's sub-folders get consecutive slots in listing order, and the
// pre-order records, their totals and the deeper tree items are built from the slots at the end,
// so the result equals the one-thread walk's. The root and the first-level folders get their tree
// items while the walk runs, in listing order, so that a window can show them live.
//
// Memory: while the walk runs a folder costs a 32-byte slot and its name. The slots are mapped
// apart from the heap and given back block by block as the final pass turns them into records, so
// the walk needs hardly more at its peak than the records and tree items it leaves.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/PageMemory.h"
#include "platform/PagedArray.h"
#include "platform/StringPool.h"
#include "scan/LargestFiles.h"
#include "scan/ScanResult.h"
#include "scan/ScanSetup.h"
#include "scan/ScanSink.h"
#include "scan/ScanWorker.h"
#include "scan/TextHelpers.h"
#include "scan/WalkSteps.h"

namespace tamrisk {

namespace {

using Handle = FileSystem::Handle;

constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;
// Slot ids stay below 2^31 (see PagedArray), which leaves the top bit of two fields for flags.
constexpr std::uint32_t kFlagBit = 0x80000000u;
// In a slot's `files`: more than fit, and kept apart (m_manyFiles).
constexpr std::uint16_t kManyFiles = std::numeric_limits<std::uint16_t>::max();
// In a slot's `rounding`: its totals do not fit the slot and are kept apart (m_wide).
constexpr std::uint32_t kWideTotals = std::numeric_limits<std::uint32_t>::max();

// A folder of the walk, made when its parent is listed; then written by its own lister only (and,
// for a first-level folder, marked read by whoever settles it, see Commit).
struct Slot {
    const char* name;          // NUL-terminated, in the lister's name pool
    std::uint64_t bytes;       // of the files its lister found directly in it
    std::uint32_t rounding;    // what rounding up to clusters adds to them, or kWideTotals
    std::uint16_t nameLength;  // kept here: the final pass never reads the name's bytes
    std::uint16_t files;       // its lister's and chunks' files, or kManyFiles (m_manyFiles)
    std::uint32_t first;       // its first sub-folder's slot; the top bit: taken for reading
    std::uint32_t count;       // how many sub-folders; the top bit: not read completely
};
static_assert(sizeof(Slot) == 32);

bool IsRead(const Slot& s) {
    return (s.first & kFlagBit) != 0;
}
bool IsIncomplete(const Slot& s) {
    return (s.count & kFlagBit) != 0;
}
std::uint32_t FirstChild(const Slot& s) {
    return s.first & ~kFlagBit;
}
std::uint32_t ChildCount(const Slot& s) {
    return s.count & ~kFlagBit;
}

// Blocks of 256 slots (8 KiB): the final pass gives a block back once it has passed every slot in
// it, and the threads' runs interleave, so a small block is given back sooner.
using SlotArray = PagedArray<Slot, 8>;

// Where a slot's folder sits, for the one comparison the walk needs of the tree while it runs
// (ties among the largest files); kept only when those are wanted.
struct Place {
    std::uint32_t parent;  // kNoSlot for the root
    std::int32_t level;
};
using PlaceArray = PagedArray<Place, 8>;

// Whether folder a comes before folder b in pre-order: the one that is an ancestor of the other
// comes first; else the children of their closest common ancestor that lead to them decide, in
// listing order, which is the order of their slots.
bool PreorderBefore(const PlaceArray& places, std::uint32_t a, std::uint32_t b) {
    const Place* pa = &places[a];
    const Place* pb = &places[b];
    while (pa->level > pb->level) {
        a = pa->parent;
        if (a == b) {
            return false;
        }
        pa = &places[a];
    }
    while (pb->level > pa->level) {
        b = pb->parent;
        if (b == a) {
            return true;
        }
        pb = &places[b];
    }
    while (pa->parent != pb->parent) {
        a = pa->parent;
        b = pb->parent;
        pa = &places[a];
        pb = &places[b];
    }
    return a < b;
}

struct SlotBefore {
    const PlaceArray* places;
    bool operator()(std::uintptr_t a, std::uintptr_t b) const {
        return PreorderBefore(*places, static_cast<std::uint32_t>(a),
                              static_cast<std::uint32_t>(b));
    }
};

// A folder whose sub-folders or file chunks are still being read: what they need of it. It lives
// as long as any of them, so the chain of these from a folder up to the root is always whole.
struct Live {
    Live* parent = nullptr;  // holds one reference on it
    // Tasks of its sub-folders and chunks, live sub-folders, and threads that cache its reopened
    // descriptor.
    std::atomic<int> refs{0};
    // Who still needs `fd`, which is closed when none is left: the lister, its chunks, and, when
    // it is kept for them, its sub-folders until each has been opened.
    std::atomic<int> fdUsers{0};
    Handle fd = FileSystem::kInvalid;
    std::uint32_t slot = 0;
    std::int32_t level = 0;
    FileIdentity id;
    int budgetThread = -1;       // whose descriptor budget the kept descriptor counts against
    bool childrenUseFd = false;  // fixed before any sub-folder task exists
};

struct Task {
    std::uint32_t slot = 0;
    Live* parent = nullptr;  // holds one reference; null for the root

    std::int32_t Level() const { return parent ? parent->level + 1 : 0; }
};

// Some files of a large folder, for an idle thread to examine.
struct StatChunk {
    Live* folder;                         // holds a reference and a use of its descriptor
    std::vector<char> names;              // NUL-terminated names, one after another
    std::vector<std::uint32_t> ordinals;  // each name's place in the folder's listing
};

// What a waiting thread is given: some of another thread's folders, oldest first, or a chunk.
struct SharedTask {
    std::vector<Task> tasks;
    std::unique_ptr<StatChunk> chunk;
};

// What a chunk of a large folder's files added, kept by the thread that examined it.
struct ChunkResult {
    std::uint32_t slot;
    ByteTotals totals;
    std::int64_t files;
    bool incomplete;
};

// A file of several links met while hard links count once. Which of its links counts is settled
// at the end, in pre-order, whichever thread met them first.
struct LinkedFile {
    FileIdentity id;
    std::uint32_t slot;
    std::uint32_t ordinal;
    std::uint64_t size;
    std::uint64_t allocSize;
    std::string name;  // only when the largest files are wanted
};

// What one thread of the parallel walk finds beside the totals; a folder's reference is its slot.
class ThreadFindings {
  public:
    ThreadFindings(std::size_t largest, const PlaceArray* places)
        : m_largest(largest, SlotBefore{places}) {}

    bool WantsLargest(std::uint64_t size) const { return m_largest.Wants(size); }
    void OfferLargest(std::uint64_t size, std::uint64_t allocSize, std::uintptr_t folder,
                      std::uint32_t ordinal, std::string_view name) {
        m_largest.Offer(size, allocSize, folder, ordinal, name);
    }
    bool CountsLinkedFile(const EntryStat& st, std::uint64_t allocSize, std::uintptr_t folder,
                          std::uint32_t ordinal, std::string_view name) {
        links.push_back({FileIdentity{st.device, st.inode}, static_cast<std::uint32_t>(folder),
                         ordinal, st.size, allocSize,
                         m_largest.Wants(st.size) ? std::string(name) : std::string()});
        return false;
    }

    std::vector<FileCandidate>& Largest() { return m_largest.Kept(); }
    std::vector<LinkedFile> links;

  private:
    LargestFiles<SlotBefore> m_largest;
};

// A thread's own stack of folders to read: the owner works at the back; threads that wait for
// work are given the front, which holds the oldest and so the shallowest folders.
class TaskStack {
  public:
    bool empty() const { return m_head == m_tasks.size(); }
    std::size_t size() const { return m_tasks.size() - m_head; }
    void push(const Task& t) { m_tasks.push_back(t); }
    Task pop() {
        Task t = m_tasks.back();
        m_tasks.pop_back();
        if (empty()) {
            m_tasks.clear();
            m_head = 0;
        }
        return t;
    }
    Task popFront() {
        Task t = m_tasks[m_head++];
        if (m_head > 64 && m_head * 2 > m_tasks.size()) {
            m_tasks.erase(m_tasks.begin(), m_tasks.begin() + static_cast<std::ptrdiff_t>(m_head));
            m_head = 0;
        }
        return t;
    }

  private:
    std::vector<Task> m_tasks;
    std::size_t m_head = 0;
};

// What a thread's counters have gained since they were last published.
struct Unpublished {
    std::int64_t folders = 0;
    std::int64_t files = 0;
    std::uint64_t bytes = 0;
    std::uint64_t clusters = 0;
};

constexpr std::size_t kSplitAfterEntries = 2048;
// Folders a thread reads between two publications of its counters.
constexpr int kPublishEvery = 64;

class ParallelWalk {
  public:
    ParallelWalk(ScanSetup& setup, int threads)
        : m_setup(setup),
          m_fs(setup.fs),
          m_sink(*setup.params->pSink),
          m_progress(setup.params->pProgress),
          m_keepPlaces(setup.request.options.largestFiles != 0) {
        DescriptorPlan plan = PlanDescriptors(threads);
        m_threads = plan.threads;
        m_fdQuota = std::max(2L, plan.keep / m_threads);
        m_threadState.reserve(static_cast<std::size_t>(m_threads));
        for (int i = 0; i < m_threads; ++i) {
            m_threadState.push_back(
                std::make_unique<ThreadState>(setup.request.options.largestFiles, &m_places));
        }
    }

    void Run() {
        m_rootName = m_setup.result.m_folders.Names().StoreTerminated(m_setup.request.folder);
        m_rootSlot = m_slots.ClaimBlocks(1);
        m_slots[m_rootSlot].name = m_rootName.data();
        // Never read back: the root's name is m_rootName, which may be longer than the field.
        m_slots[m_rootSlot].nameLength = 0;
        if (m_keepPlaces) {
            m_places.Map(m_rootSlot, 1);
            m_places[m_rootSlot] = {kNoSlot, 0};
        }
        m_pool.push_back({{Task{m_rootSlot, nullptr}}, nullptr});
        UpdateWanted();
        std::vector<std::thread> workers;
        m_busy = 1;
        for (int i = 1; i < m_threads; ++i) {
            {
                std::lock_guard lock(m_poolMutex);
                ++m_busy;
            }
            try {
                workers.emplace_back([this, i] { Work(i); });
            } catch (const std::system_error&) {
                // No more threads to be had (a process limit): walk with those there are.
                std::lock_guard lock(m_poolMutex);
                --m_busy;
                break;
            }
        }
        Work(0);
        for (auto& t : workers) {
            t.join();
        }

        if (m_rootLive) {
            DropFdUser(m_rootLive);
            ReleaseLive(m_rootLive);
        }
        if (m_setup.Failed()) {
            return;  // every thread has given up what it held; a failed walk has no result
        }
        // What the threads needed for walking goes before the records are built, so that the peak
        // at the end of it does not hold it: the threads' stacks and listing buffers, and what
        // their heaps keep free.
        for (auto& ts : m_threadState) {
            ts->ReleaseWalking();
        }
        ReturnFreeHeapMemory();
        Assemble();
    }

    std::int64_t Files() const { return m_files; }
    std::int64_t Folders() const { return m_found; }
    bool Interrupted() const { return m_setup.Cancelled(); }

  private:
    struct alignas(64) ThreadState {
        ThreadState(std::size_t largest, const PlaceArray* places) : findings(largest, places) {}

        void ReleaseWalking() {
            local = TaskStack();
            page.buffer.reset();
            page.entries = {};
            subfolders = {};
            chain = {};
            folderPath = {};
        }

        TaskStack local;
        // The last parent this thread had to reopen (see ParentFd), with a reference on it.
        Live* cached = nullptr;
        Handle cachedFd = FileSystem::kInvalid;
        std::chrono::steady_clock::time_point lastText{};
        // Reused from folder to folder, so that reading one allocates next to nothing.
        DirPage page;
        std::vector<std::string_view> subfolders;
        std::vector<ChunkResult> chunkResults;
        std::vector<const Live*> chain;  // scratch of ParentFd
        std::string folderPath;          // of the folder being listed, for exclusions by path
        ThreadFindings findings;
        StringPool names;
        // Own totals that passed 64 bits, and own file counts past 16, by slot.
        std::vector<std::pair<std::uint32_t, ByteTotals>> wide;
        std::vector<std::pair<std::uint32_t, std::int64_t>> manyFiles;
        // Slots are carved from blocks this thread claimed; `claims` holds each claim's first
        // slot and how many of its slots are used, `current` the claim being carved.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> claims;
        std::size_t current = 0;
        std::uint32_t nextSlot = 0;
        std::uint32_t slotsLeft = 0;
        // Counters: the totals, and what is not yet published.
        std::int64_t files = 0;
        std::int64_t found = 0;
        Unpublished unpublished;
        int sincePublish = 0;
        // Descriptors this thread keeps for sub-folders; given back by whichever thread ends the
        // folder.
        std::atomic<long> keptFds{0};
    };

    // ---- the threads' loop and the shared tasks

    void Work(int index) {
        ThreadState& ts = *m_threadState[static_cast<std::size_t>(index)];
        for (;;) {
            std::unique_ptr<StatChunk> chunk;
            if (ts.local.empty() && !TakeShared(ts, chunk)) {
                break;
            }
            // A step that throws stops the walk as a cancel does; this thread goes on through
            // what it holds, giving it up.
            try {
                if (chunk) {
                    ChunkHold hold{*this, chunk->folder};
                    StatFiles(*chunk, ts);
                } else {
                    ReadFolder(ts.local.pop(), index);
                }
                ShareIfWanted(ts);
            } catch (const std::exception& e) {
                m_setup.Fail(e);
            }
        }
        EndBlock(ts);
        Publish(ts);
        DropCache(ts);
    }

    // A chunk's claims on its folder, given up however its examination ends.
    struct ChunkHold {
        ParallelWalk& walk;
        Live* folder;
        ~ChunkHold() {
            walk.DropFdUser(folder);
            walk.ReleaseLive(folder);
        }
    };

    // What the lister of a task holds, given up on every way out of ReadFolder: the task's use of
    // its parent's descriptor until the folder is opened (or will not be), then the folder's own
    // descriptor and the task's reference on its parent, both of which pass to the folder's Live
    // once there is one, and then the lister's use and reference of that.
    struct ListerHold {
        ParallelWalk& walk;
        const Task& task;
        bool opened = false;
        Handle fd = FileSystem::kInvalid;
        Live* live = nullptr;

        void Opened() {
            walk.Opened(task);
            opened = true;
        }
        ~ListerHold() {
            if (!opened) {
                walk.Opened(task);
            }
            if (live) {
                walk.DropFdUser(live);
                walk.ReleaseLive(live);
                return;
            }
            if (fd != FileSystem::kInvalid) {
                walk.m_fs.Close(fd);
            }
            walk.ReleaseLive(task.parent);
        }
    };

    // Waits for shared work: folders onto the thread's stack, or a chunk. False when the walk is
    // over: no thread has work and none is shared.
    // Threads run out of work often and for moments only (a subtree of a few folders is soon
    // read), so a thread looks for a while before it sleeps: a sleep and a wake-up cost more than
    // the folders it waits for.
    bool TakeShared(ThreadState& ts, std::unique_ptr<StatChunk>& chunk) {
        Publish(ts);
        std::unique_lock lock(m_poolMutex);
        if (m_pool.empty()) {
            if (--m_busy == 0) {
                m_done.store(true, std::memory_order_relaxed);
                m_wake.notify_all();
                return false;
            }
            ++m_waiting;
            UpdateWanted();
            lock.unlock();
            auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(100);
            for (int i = 1; m_poolSize.load(std::memory_order_relaxed) == 0 &&
                            !m_done.load(std::memory_order_relaxed);
                 ++i) {
                CpuRelax();
                if (i % 64 == 0 && std::chrono::steady_clock::now() > until) {
                    break;
                }
            }
            lock.lock();
            m_wake.wait(lock,
                        [&] { return !m_pool.empty() || m_done.load(std::memory_order_relaxed); });
            --m_waiting;
            if (m_pool.empty()) {
                UpdateWanted();
                return false;
            }
            ++m_busy;
        }
        SharedTask shared = std::move(m_pool.back());
        m_pool.pop_back();
        UpdateWanted();
        lock.unlock();
        chunk = std::move(shared.chunk);
        for (const Task& t : shared.tasks) {
            ts.local.push(t);
        }
        return true;
    }

    static void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }

    // Under m_poolMutex: how many more tasks the waiting threads could take, and how many wait to
    // be taken. Busy threads read them without the lock, so the want drops as soon as tasks are
    // shared, not only when the woken threads come to take them.
    void UpdateWanted() {
        m_wanted.store(std::max(0, m_waiting - static_cast<int>(m_pool.size())),
                       std::memory_order_relaxed);
        m_poolSize.store(m_pool.size(), std::memory_order_relaxed);
    }

    // Hands the oldest of this thread's folders to the threads that wait for work, an even share of
    // them to each: a thread given a single small subtree would soon wait again. When another
    // thread holds the lock it is sharing or taking already: this one goes on reading.
    void ShareIfWanted(ThreadState& ts) {
        if (ts.local.size() < 2 || m_wanted.load(std::memory_order_relaxed) == 0) {
            return;
        }
        std::unique_lock lock(m_poolMutex, std::try_to_lock);
        if (!lock.owns_lock()) {
            return;
        }
        for (int want = m_waiting - static_cast<int>(m_pool.size());
             want > 0 && ts.local.size() > 1; --want) {
            std::size_t n =
                std::max<std::size_t>(1, ts.local.size() / static_cast<std::size_t>(want + 1));
            SharedTask shared;
            shared.tasks.reserve(n);
            for (std::size_t i = 0; i < n; ++i) {
                shared.tasks.push_back(ts.local.popFront());
            }
            m_pool.push_back(std::move(shared));
            m_wake.notify_one();
        }
        UpdateWanted();
    }

    void ShareChunk(std::unique_ptr<StatChunk> chunk) {
        std::lock_guard lock(m_poolMutex);
        m_pool.push_back({{}, std::move(chunk)});
        UpdateWanted();
        m_wake.notify_one();
    }

    // ---- the folders that stay open for their sub-folders

    Live* NewLive(const Task& task, Handle fd, const FileIdentity& id) {
        auto* live = new Live;
        live->parent = task.parent;  // the task's reference passes to it
        live->fd = fd;
        live->slot = task.slot;
        live->level = task.Level();
        live->id = id;
        live->refs.store(1, std::memory_order_relaxed);     // the lister's
        live->fdUsers.store(1, std::memory_order_relaxed);  // the lister's
        return live;
    }

    void DropFdUser(Live* live) {
        if (live->fdUsers.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            m_fs.Close(live->fd);
            if (live->budgetThread >= 0) {
                m_threadState[static_cast<std::size_t>(live->budgetThread)]->keptFds.fetch_sub(
                    1, std::memory_order_relaxed);
            }
        }
    }

    // Becomes a user of the folder's descriptor if it is still open.
    static bool TryUseFd(Live* live) {
        int users = live->fdUsers.load(std::memory_order_relaxed);
        while (users > 0) {
            if (live->fdUsers.compare_exchange_weak(users, users + 1, std::memory_order_acquire,
                                                    std::memory_order_relaxed)) {
                return true;
            }
        }
        return false;
    }

    // Drops one reference, and ends every folder up the chain that no one needs any more.
    void ReleaseLive(Live* live) {
        while (live && live->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            Live* parent = live->parent;
            delete live;
            live = parent;
        }
    }

    // The task's folder has been opened, or will not be: its parent's descriptor has one user
    // less.
    void Opened(const Task& task) {
        if (task.parent && task.parent->childrenUseFd) {
            DropFdUser(task.parent);
        }
    }

    // The descriptor of a parent that kept none (its thread's budget was spent). The thread's last
    // reopened parent is often a descendant: then ".." reaches this one in a few steps. Otherwise
    // it is opened by name down from its nearest ancestor that is open: the thread's last one, one
    // kept for its sub-folders, or the root. The result stays cached for the thread, so a deep
    // chain costs a step per folder, not its depth.
    Handle ParentFd(Live* parent, ThreadState& ts) {
        constexpr int kClimbLimit = 64;
        if (ts.cached == parent) {
            return ts.cachedFd;
        }
        Live* old = ts.cached;
        Handle oldFd = ts.cachedFd;
        ts.cached = nullptr;
        ts.cachedFd = FileSystem::kInvalid;
        int distance = 0;
        const Live* c = old;
        while (c && c != parent && distance < kClimbLimit) {
            c = c->parent;
            ++distance;
        }
        ReopenFrom from;
        const Live* start = parent;
        const bool climb = old && c == parent;
        if (climb) {
            start = old;
            from.below = oldFd;
            from.belowLevel = old->level;
            from.consumeBelow = true;
        }
        from.above = m_rootLive->fd;
        from.aboveLevel = 0;
        Live* borrowed = nullptr;  // an ancestor whose descriptor this thread uses meanwhile
        for (Live* a = parent->parent; a && a->parent; a = a->parent) {
            if (!climb && a == old) {
                from.above = oldFd;
                from.aboveLevel = a->level;
                break;
            }
            if (a->childrenUseFd && TryUseFd(a)) {
                borrowed = a;
                from.above = a->fd;
                from.aboveLevel = a->level;
                break;
            }
        }
        // The folders below `above` down to `start`, by level: the climb checks their
        // identities, the way down takes their names.
        std::vector<const Live*>& chain = ts.chain;
        const int base = from.aboveLevel + 1;
        chain.assign(static_cast<std::size_t>(start->level - base + 1), nullptr);
        for (const Live* n = start; n && n->level >= base; n = n->parent) {
            chain[static_cast<std::size_t>(n->level - base)] = n;
        }
        Handle fd = ReopenChainFolder(
            m_fs, from, parent->level,
            [&](int k) { return m_slots[chain[static_cast<std::size_t>(k - base)]->slot].name; },
            [&](int k) { return chain[static_cast<std::size_t>(k - base)]->id; });
        if (borrowed) {
            DropFdUser(borrowed);
        }
        if (!climb && oldFd != FileSystem::kInvalid) {
            m_fs.Close(oldFd);
        }
        if (fd != FileSystem::kInvalid) {
            parent->refs.fetch_add(1, std::memory_order_relaxed);
            ts.cached = parent;
            ts.cachedFd = fd;
        }
        if (old) {
            ReleaseLive(old);  // only now: `chain` may have come from it
        }
        return fd;
    }

    void DropCache(ThreadState& ts) {
        if (ts.cachedFd != FileSystem::kInvalid) {
            m_fs.Close(ts.cachedFd);
        }
        if (ts.cached) {
            ReleaseLive(ts.cached);
        }
        ts.cached = nullptr;
        ts.cachedFd = FileSystem::kInvalid;
    }

    // ---- reading one folder

    // Whether the task's folder is read, and so gets a record: settled here, once. The root's
    // sub-folders are settled in listing order, whoever takes them, so that their tree items,
    // made here for the live list, are in listing order too.
    bool Commit(const Task& task, Slot& slot) {
        const std::int32_t level = task.Level();
        if (level > 1) {
            if (m_setup.Cancelled()) {
                return false;
            }
            slot.first |= kFlagBit;
            return true;
        }
        std::lock_guard lock(m_commitMutex);
        if (level == 0) {
            if (m_setup.Cancelled()) {
                return false;
            }
            slot.first |= kFlagBit;
            m_rootItem = m_sink.InsertItem(m_rootName, TreeItem::kNone);
            m_sink.SetItemData(m_rootItem, static_cast<ItemData>(m_rootItem));
            m_sink.SetItemImage(m_rootItem, m_setup.rootImage, m_setup.rootImage);
            return true;
        }
        const std::uint32_t firstLevel = FirstChild(m_slots[m_rootSlot]);
        const std::uint32_t index = task.slot - firstLevel;
        if (index < m_firstLevelItems.size()) {
            return true;
        }
        if (m_setup.Cancelled()) {
            return false;
        }
        while (m_firstLevelItems.size() <= index) {
            Slot& s = m_slots[firstLevel + static_cast<std::uint32_t>(m_firstLevelItems.size())];
            s.first |= kFlagBit;
            TreeItem item = m_sink.InsertItem({s.name, s.nameLength}, m_rootItem);
            m_sink.SetItemData(item, static_cast<ItemData>(item));
            m_sink.EnsureVisible(item);
            m_firstLevelItems.push_back(item);
        }
        return true;
    }

    void ReadFolder(const Task& task, int thread) {
        ThreadState& ts = *m_threadState[static_cast<std::size_t>(thread)];
        Slot& slot = m_slots[task.slot];
        ListerHold hold{*this, task};
        if (!Commit(task, slot)) {
            return;
        }
        ++ts.unpublished.folders;
        if (++ts.sincePublish >= kPublishEvery) {
            Publish(ts);
        }
        // The clusters this thread has not published yet count too, so that a thread alone in a
        // tree moves the bar as the one-thread walk does.
        if (int position = m_setup.Position(m_countedClusters.load(std::memory_order_relaxed) +
                                            ts.unpublished.clusters);
            position >= 0) {
            m_sink.ShowPosition(position);
        }
        if (m_setup.request.showFolder) {
            // Many threads read thousands of folders a second: a path every few milliseconds
            // per thread is all a display can show, and a deep path costs its depth to build.
            auto now = std::chrono::steady_clock::now();
            if (now - ts.lastText >= std::chrono::milliseconds(5)) {
                ts.lastText = now;
                m_sink.ShowText(PathOf(task.parent, slot));
            }
        }

        DirIdentity id;
        const Handle fd = OpenFolder(task, slot, ts, &id);
        hold.fd = fd;
        hold.Opened();
        if (fd == FileSystem::kInvalid) {
            return;
        }
        Live*& live = hold.live;  // made once a chunk or a sub-folder needs it

        std::vector<std::string_view>& subfolders = ts.subfolders;
        subfolders.clear();
        DirPage& page = ts.page;
        FileTally tally;
        FileTally counted;  // the part of `tally` already added to the thread's counters
        EntryPlace place{fd, task.slot, {}};
        if (m_setup.ExcludesByPath()) {
            ts.folderPath = m_setup.ExclusionPath(PathOf(task.parent, slot));
            place.folderPath = ts.folderPath;
        }
        std::uint32_t ordinal = 0;
        for (;;) {
            if (m_setup.Cancelled()) {
                break;
            }
            int n = m_fs.ReadPage(fd, page);
            if (n <= 0) {
                tally.incomplete = tally.incomplete || n < 0;
                break;
            }
            // Past a few thousand entries, idle threads examine this page's files.
            std::unique_ptr<StatChunk> chunk;
            if (ordinal + page.entries.size() > kSplitAfterEntries &&
                m_wanted.load(std::memory_order_relaxed) > 0) {
                chunk = std::make_unique<StatChunk>();
            }
            auto defer = [&](const DirEntry& e) {
                if (!chunk) {
                    return false;
                }
                chunk->names.insert(chunk->names.end(), e.name, e.name + e.length + 1);
                chunk->ordinals.push_back(ordinal);
                return true;
            };
            bool cancelled = false;
            for (const DirEntry& e : page.entries) {
                if (m_setup.Cancelled()) {
                    cancelled = true;
                    break;
                }
                if (ExamineEntry(m_fs, m_setup.rules, place, e, ordinal, tally, ts.findings,
                                 defer) == EntryStep::kFolder) {
                    subfolders.push_back(ts.names.StoreTerminated({e.name, e.length}));
                }
                ++ordinal;
            }
            if (chunk && !chunk->ordinals.empty()) {
                if (!live) {
                    live = NewLive(task, fd, id.id);
                }
                live->refs.fetch_add(1, std::memory_order_relaxed);
                live->fdUsers.fetch_add(1, std::memory_order_relaxed);
                chunk->folder = live;
                ShareChunk(std::move(chunk));
            }
            CountFiles(ts, tally, counted);
            ShareIfWanted(ts);
            if (cancelled) {
                break;
            }
        }
        StoreTotals(ts, slot, task.slot, tally.totals);
        StoreFiles(ts, slot, task.slot, tally.files);
        if (tally.incomplete) {
            slot.count |= kFlagBit;
        }
        CountFiles(ts, tally, counted);

        auto k = static_cast<std::uint32_t>(subfolders.size());
        ts.found += k;
        if (k > 0) {
            std::uint32_t first = NewSlots(ts, k);
            for (std::uint32_t i = 0; i < k; ++i) {
                Slot& child = m_slots[first + i];
                child.name = subfolders[i].data();
                child.nameLength = static_cast<std::uint16_t>(subfolders[i].size());
            }
            if (m_keepPlaces) {
                m_places.Map(first, k);
                for (std::uint32_t i = 0; i < k; ++i) {
                    m_places[first + i] = {task.slot, task.Level() + 1};
                }
            }
            slot.first |= first;
            slot.count |= k;
            if (!live) {
                live = NewLive(task, fd, id.id);
            }
            if (!task.parent) {
                // The root stays open for the whole walk: folders whose parents kept no
                // descriptor are reopened down from it.
                live->childrenUseFd = true;
                live->refs.fetch_add(1, std::memory_order_relaxed);
                live->fdUsers.fetch_add(1 + static_cast<int>(k), std::memory_order_relaxed);
                m_rootLive = live;
            } else if (ts.keptFds.load(std::memory_order_relaxed) < m_fdQuota) {
                live->childrenUseFd = true;
                live->budgetThread = thread;
                live->fdUsers.fetch_add(static_cast<int>(k), std::memory_order_relaxed);
                ts.keptFds.fetch_add(1, std::memory_order_relaxed);
            }
            live->refs.fetch_add(static_cast<int>(k), std::memory_order_relaxed);
            // The first sub-folder on top, so that it is read first.
            for (std::uint32_t i = k; i-- > 0;) {
                ts.local.push(Task{first + i, live});
            }
        }
    }

    // Whether totals fit a slot: bytes in 64 bits and the rounding in 32 (which a folder of more
    // than a million files can pass).
    static bool FitsSlot(const ByteTotals& totals) {
        return totals.bytes <= std::numeric_limits<std::uint64_t>::max() &&
               totals.allocBytes - totals.bytes < kWideTotals;
    }

    static void StoreTotals(ThreadState& ts, Slot& slot, std::uint32_t id,
                            const ByteTotals& totals) {
        if (FitsSlot(totals)) {
            slot.bytes = static_cast<std::uint64_t>(totals.bytes);
            slot.rounding = static_cast<std::uint32_t>(totals.allocBytes - totals.bytes);
        } else {
            slot.bytes = 0;
            slot.rounding = kWideTotals;
            ts.wide.push_back({id, totals});
        }
    }

    static void StoreFiles(ThreadState& ts, Slot& slot, std::uint32_t id, std::int64_t files) {
        if (files < kManyFiles) {
            slot.files = static_cast<std::uint16_t>(files);
        } else {
            slot.files = kManyFiles;
            ts.manyFiles.push_back({id, files});
        }
    }

    // Leaves the rest of the thread's current block unused.
    static void EndBlock(ThreadState& ts) {
        if (ts.slotsLeft != 0) {
            ts.claims[ts.current].second -= ts.slotsLeft;
            ts.slotsLeft = 0;
        }
    }

    // `k` consecutive slots for one folder's sub-folders.
    std::uint32_t NewSlots(ThreadState& ts, std::uint32_t k) {
        constexpr std::uint32_t kBlock = SlotArray::kBlock;
        if (k > kBlock) {
            // Blocks of their own; the current block goes on being carved.
            std::uint32_t first = m_slots.ClaimBlocks((k + kBlock - 1) / kBlock);
            ts.claims.push_back({first, k});
            return first;
        }
        if (k > ts.slotsLeft) {
            EndBlock(ts);
            ts.nextSlot = m_slots.ClaimBlocks(1);
            ts.slotsLeft = kBlock;
            ts.current = ts.claims.size();
            ts.claims.push_back({ts.nextSlot, kBlock});
        }
        std::uint32_t first = ts.nextSlot;
        ts.nextSlot += k;
        ts.slotsLeft -= k;
        return first;
    }

    // Opens a folder that was taken for reading, relative to its parent; kInvalid when it is
    // gone, is not entered, or cannot be read (which leaves it incomplete).
    Handle OpenFolder(const Task& task, Slot& slot, ThreadState& ts, DirIdentity* id) {
        const Live* parent = task.parent;
        FileSystem::Opened opened;
        if (!parent) {
            opened = m_fs.OpenPath(m_setup.request.folder);
        } else if (parent->childrenUseFd) {
            opened = m_fs.OpenAt(parent->fd, slot.name);
        } else {
            Handle parentFd = ParentFd(task.parent, ts);
            opened = parentFd == FileSystem::kInvalid
                         ? FileSystem::Opened{FileSystem::kInvalid, EBADF}
                         : m_fs.OpenAt(parentFd, slot.name);
        }
        if (opened.handle == FileSystem::kInvalid) {
            if (!OpenFailureMeansGone(opened.error)) {
                slot.count |= kFlagBit;
            }
            return FileSystem::kInvalid;
        }
        if (m_fs.Identify(opened.handle, id) != 0) {
            m_fs.Close(opened.handle);
            slot.count |= kFlagBit;
            return FileSystem::kInvalid;
        }
        if (!parent) {
            m_rootDevice = id->id.device;
        } else if (JudgeFolder(m_fs, *id, parent->id.device, m_rootDevice,
                               m_setup.request.options.crossFileSystems,
                               [&](const FileIdentity& same) {
                                   for (const Live* a = parent; a; a = a->parent) {
                                       if (a->id == same) {
                                           return true;
                                       }
                                   }
                                   return false;
                               }) == FolderVerdict::kNotEntered) {
            m_fs.Close(opened.handle);  // recorded, not entered
            return FileSystem::kInvalid;
        }
        return opened.handle;
    }

    void StatFiles(StatChunk& chunk, ThreadState& ts) {
        Live* folder = chunk.folder;
        FileTally tally;
        FileTally counted;
        // Exclusions were settled when the chunk was made.
        const EntryPlace place{folder->fd, folder->slot, {}};
        const char* name = chunk.names.data();
        for (std::uint32_t ordinal : chunk.ordinals) {
            if (m_setup.Cancelled()) {
                break;
            }
            auto length = static_cast<std::uint32_t>(std::strlen(name));
            CountFileAt(m_fs, m_setup.rules, place, name, length, ordinal, tally, ts.findings);
            name += length + 1;
        }
        ts.chunkResults.push_back({folder->slot, tally.totals, tally.files, tally.incomplete});
        CountFiles(ts, tally, counted);
    }

    // The path of a folder being read, from its parent's chain.
    std::string PathOf(const Live* parent, const Slot& slot) const {
        if (!parent) {
            return m_setup.request.folder;
        }
        std::vector<std::string_view> names{{slot.name, slot.nameLength}};
        for (const Live* l = parent; l->parent; l = l->parent) {
            const Slot& s = m_slots[l->slot];
            names.emplace_back(s.name, s.nameLength);
        }
        std::string path(m_rootName);
        for (auto it = names.rbegin(); it != names.rend(); ++it) {
            AppendPathName(path, *it);
        }
        return path;
    }

    // ---- counters and progress

    // Adds what `tally` gained since `counted` to the thread's counters.
    void CountFiles(ThreadState& ts, const FileTally& tally, FileTally& counted) {
        std::int64_t files = tally.files - counted.files;
        ts.files += files;
        ts.unpublished.files += files;
        ts.unpublished.bytes +=
            static_cast<std::uint64_t>(tally.totals.bytes - counted.totals.bytes);
        ts.unpublished.clusters += tally.clusters - counted.clusters;
        counted = tally;
        if (ts.unpublished.files >= 4096) {
            Publish(ts);
        }
    }

    // Makes the thread's counters visible to the progress display.
    void Publish(ThreadState& ts) {
        Unpublished& u = ts.unpublished;
        ts.sincePublish = 0;
        if (u.folders == 0 && u.files == 0 && u.clusters == 0) {
            return;
        }
        if (m_progress) {
            m_progress->folders.fetch_add(u.folders, std::memory_order_relaxed);
            m_progress->files.fetch_add(u.files, std::memory_order_relaxed);
            m_progress->bytes.fetch_add(u.bytes, std::memory_order_relaxed);
        }
        m_countedClusters.fetch_add(u.clusters, std::memory_order_relaxed);
        u = {};
    }

    // ---- the end: records, totals and tree items in pre-order

    // A slot's own totals, wherever they are kept.
    ByteTotals TotalsOf(const Slot& s, std::uint32_t id) const {
        if (s.rounding == kWideTotals) {
            return m_wide.at(id);
        }
        return {s.bytes, WideBytes{s.bytes} + s.rounding};
    }

    std::int64_t FilesOf(const Slot& s, std::uint32_t id) const {
        return s.files == kManyFiles ? m_manyFiles.at(id) : s.files;
    }

    void AddFiles(std::uint32_t id, std::int64_t more) {
        Slot& s = m_slots[id];
        const std::int64_t files = FilesOf(s, id) + more;
        if (files < kManyFiles) {
            s.files = static_cast<std::uint16_t>(files);
            m_manyFiles.erase(id);
        } else {
            s.files = kManyFiles;
            m_manyFiles[id] = files;
        }
    }

    void AddTotals(std::uint32_t id, const ByteTotals& more) {
        Slot& s = m_slots[id];
        ByteTotals t = TotalsOf(s, id);
        t.Add(more);
        if (FitsSlot(t)) {
            s.bytes = static_cast<std::uint64_t>(t.bytes);
            s.rounding = static_cast<std::uint32_t>(t.allocBytes - t.bytes);
            m_wide.erase(id);
        } else {
            s.rounding = kWideTotals;
            m_wide[id] = t;
        }
    }

    void Assemble() {
        ScanResult& result = m_setup.result;
        FolderArray& folders = result.m_folders;
        for (auto& ts : m_threadState) {
            m_files += ts->files;
            m_found += ts->found;
            folders.Names().Adopt(std::move(ts->names));
            for (const auto& [id, totals] : ts->wide) {
                m_wide[id] = totals;
            }
            for (const auto& [id, files] : ts->manyFiles) {
                m_manyFiles[id] = files;
            }
        }
        for (auto& ts : m_threadState) {
            for (const ChunkResult& c : ts->chunkResults) {
                AddTotals(c.slot, c.totals);
                AddFiles(c.slot, c.files);
                if (c.incomplete) {
                    m_slots[c.slot].count |= kFlagBit;
                }
            }
        }
        if (!IsRead(m_slots[m_rootSlot])) {
            return;
        }
        std::vector<FileCandidate> largest;
        std::vector<std::int32_t> recordOf;
        if (m_setup.request.options.hardLinksOnce || m_setup.request.options.largestFiles != 0) {
            recordOf = NumberRecords();
            largest = ResolveLinkedFiles(result, recordOf);
        }
        BuildRecords(folders);
        StoreLargest(std::move(largest), recordOf, result);
    }

    // How many slots of each block the final pass has still to pass; a block is given back once
    // none is left.
    std::vector<std::uint16_t> BlockUses() const {
        std::vector<std::uint16_t> uses(m_slots.ClaimedBlocks(), 0);
        auto add = [&](std::uint32_t first, std::uint32_t count) {
            for (std::uint32_t done = 0; done < count;) {
                std::uint32_t id = first + done;
                std::uint32_t in =
                    std::min(count - done, SlotArray::kBlock - id % SlotArray::kBlock);
                std::uint16_t& u = uses[id / SlotArray::kBlock];
                u = static_cast<std::uint16_t>(u + in);
                done += in;
            }
        };
        add(m_rootSlot, 1);
        for (const auto& ts : m_threadState) {
            for (const auto& [first, count] : ts->claims) {
                add(first, count);
            }
        }
        return uses;
    }

    // The record index of every slot that was read, in pre-order, by slot.
    std::vector<std::int32_t> NumberRecords() const {
        std::vector<std::int32_t> recordOf(
            static_cast<std::size_t>(m_slots.ClaimedBlocks()) * SlotArray::kBlock, -1);
        std::int32_t next = 0;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> stack{{m_rootSlot, 0}};
        recordOf[m_rootSlot] = next++;
        while (!stack.empty()) {
            auto& [id, child] = stack.back();
            const Slot& s = m_slots[id];
            if (child == ChildCount(s)) {
                stack.pop_back();
                continue;
            }
            std::uint32_t c = FirstChild(s) + child++;
            if (IsRead(m_slots[c])) {
                recordOf[c] = next++;
                stack.push_back({c, 0});
            }
        }
        return recordOf;
    }

    // One pass in pre-order: each read folder's record and tree item, and, as the pass leaves a
    // folder, its totals. A folder's sub-folder slots are copied onto the pass's own stack when it
    // is visited, so each block of slots is given back as soon as the pass has visited the parents
    // of its slots, about in the order the threads filled it.
    void BuildRecords(FolderArray& folders) {
        struct Frame {
            std::size_t first;  // its sub-folders' copies in `children`
            std::size_t next;   // the next one to visit
            std::size_t end;
            std::uint32_t firstSlot;  // the slot of its first sub-folder
            ByteTotals own;
            std::int32_t record;
            TreeItem item;
            ByteTotals below;  // of the sub-folders left so far
        };
        std::vector<std::uint16_t> uses = BlockUses();
        std::vector<Slot> children;
        // Copies slots `first` .. `first + count - 1` onto `children` and gives them up.
        auto copy = [&](std::uint32_t first, std::uint32_t count) {
            for (std::uint32_t id = first; id < first + count; ++id) {
                children.push_back(m_slots[id]);
                if (--uses[id / SlotArray::kBlock] == 0) {
                    m_slots.ReleaseBlock(id / SlotArray::kBlock);
                }
            }
        };
        std::vector<std::int32_t> incomplete;
        const Slot root = m_slots[m_rootSlot];
        FolderInfo& rootRecord = folders.AppendStored(m_rootName, 0, -1);
        rootRecord.hItem = m_rootItem;
        rootRecord.nFiles =
            FolderInfo::OwnFiles(static_cast<std::uint64_t>(FilesOf(root, m_rootSlot)));
        if (IsIncomplete(root)) {
            incomplete.push_back(0);
        }
        copy(m_rootSlot, 1);
        children.clear();
        copy(FirstChild(root), ChildCount(root));
        std::vector<Frame> frames{{0,
                                   0,
                                   children.size(),
                                   FirstChild(root),
                                   TotalsOf(root, m_rootSlot),
                                   0,
                                   m_rootItem,
                                   {}}};
        while (!frames.empty()) {
            Frame& f = frames.back();
            if (f.next < f.end) {
                const std::size_t at = f.next++;
                const Slot c = children[at];
                if (!IsRead(c)) {
                    continue;
                }
                const auto level = static_cast<std::int32_t>(frames.size());
                const auto record = static_cast<std::int32_t>(folders.size());
                FolderInfo& rec = folders.AppendStored({c.name, c.nameLength}, level, f.record);
                if (level == 1) {
                    rec.hItem = m_firstLevelItems[at - f.first];
                } else {
                    rec.hItem = m_sink.InsertItem(rec.strName, f.item);
                    m_sink.SetItemData(rec.hItem, static_cast<ItemData>(rec.hItem));
                }
                if (IsIncomplete(c)) {
                    incomplete.push_back(record);
                }
                const std::uint32_t id = f.firstSlot + static_cast<std::uint32_t>(at - f.first);
                rec.nFiles = FolderInfo::OwnFiles(static_cast<std::uint64_t>(FilesOf(c, id)));
                const TreeItem item = rec.hItem;
                const std::size_t first = children.size();
                copy(FirstChild(c), ChildCount(c));  // `f` is not used after: frames grow
                frames.push_back({first,
                                  first,
                                  children.size(),
                                  FirstChild(c),
                                  TotalsOf(c, id),
                                  record,
                                  item,
                                  {}});
                continue;
            }
            ByteTotals total = f.own;
            total.Add(f.below);
            FolderInfo& rec = folders[static_cast<std::size_t>(f.record)];
            rec.dSize = static_cast<double>(total.bytes);
            rec.dAllocSize = static_cast<double>(total.allocBytes);
            children.resize(f.first);
            frames.pop_back();
            if (!frames.empty()) {
                frames.back().below.Add(total);
            }
        }
        ScanResult& result = m_setup.result;
        for (std::int32_t record : incomplete) {
            const FolderInfo& rec = folders[static_cast<std::size_t>(record)];
            result.unreadable.push_back(folders.PathOf(static_cast<std::size_t>(record)));
            m_sink.SetItemImage(rec.hItem, kImageIncompleteFolder, kImageIncompleteFolder);
        }
    }

    // With hard links counted once, each linked file counts in the folder where it comes first
    // in pre-order (then in listing order); the rest are told apart. Returns the candidates of the
    // largest-files list: every thread's and the linked files that count.
    std::vector<FileCandidate> ResolveLinkedFiles(ScanResult& result,
                                                  const std::vector<std::int32_t>& recordOf) {
        std::vector<FileCandidate> candidates;
        std::vector<LinkedFile> links;
        for (auto& ts : m_threadState) {
            std::vector<FileCandidate>& kept = ts->findings.Largest();
            std::move(kept.begin(), kept.end(), std::back_inserter(candidates));
            std::move(ts->findings.links.begin(), ts->findings.links.end(),
                      std::back_inserter(links));
        }
        std::sort(links.begin(), links.end(), [&](const LinkedFile& a, const LinkedFile& b) {
            if (a.id.device != b.id.device || a.id.inode != b.id.inode) {
                return a.id.device != b.id.device ? a.id.device < b.id.device
                                                  : a.id.inode < b.id.inode;
            }
            if (a.slot != b.slot) {
                return recordOf[a.slot] < recordOf[b.slot];
            }
            return a.ordinal < b.ordinal;
        });
        for (std::size_t i = 0; i < links.size(); ++i) {
            LinkedFile& l = links[i];
            if (i > 0 && links[i - 1].id == l.id) {
                result.hardLinkBytes += l.size;
                ++result.hardLinkFiles;
                continue;
            }
            ByteTotals add;
            add.bytes = l.size;
            add.allocBytes = l.allocSize;
            AddTotals(l.slot, add);
            AddFiles(l.slot, 1);
            ++m_files;
            if (m_setup.request.options.largestFiles != 0) {
                candidates.push_back({l.size, l.allocSize, l.slot, l.ordinal, std::move(l.name)});
            }
        }
        return candidates;
    }

    void StoreLargest(std::vector<FileCandidate> candidates,
                      const std::vector<std::int32_t>& recordOf, ScanResult& result) const {
        auto recordOfSlot = [&](std::uintptr_t folder) {
            return recordOf[static_cast<std::size_t>(folder)];
        };
        std::sort(candidates.begin(), candidates.end(),
                  [&](const FileCandidate& a, const FileCandidate& b) {
                      return RanksBefore(a, b, [&](std::uintptr_t x, std::uintptr_t y) {
                          return recordOfSlot(x) < recordOfSlot(y);
                      });
                  });
        if (candidates.size() > m_setup.request.options.largestFiles) {
            candidates.resize(m_setup.request.options.largestFiles);
        }
        for (FileCandidate& c : candidates) {
            result.largestFiles.push_back(
                {c.size, c.allocSize, recordOfSlot(c.folder), std::move(c.name)});
        }
    }

    ScanSetup& m_setup;
    FileSystem& m_fs;
    ScanSink& m_sink;
    ScanProgress* m_progress;
    const bool m_keepPlaces;
    int m_threads = 1;
    long m_fdQuota = 2;

    SlotArray m_slots;
    PlaceArray m_places;
    std::unordered_map<std::uint32_t, ByteTotals> m_wide;  // own totals past 64 bits, by slot
    std::unordered_map<std::uint32_t, std::int64_t> m_manyFiles;  // own files past 16 bits
    std::uint32_t m_rootSlot = 0;
    std::string_view m_rootName;
    std::uint64_t m_rootDevice = 0;
    Live* m_rootLive = nullptr;
    std::vector<std::unique_ptr<ThreadState>> m_threadState;

    // The tree items made while the walk runs.
    std::mutex m_commitMutex;
    TreeItem m_rootItem = TreeItem::kNone;
    std::vector<TreeItem> m_firstLevelItems;  // of the root's sub-folders, in listing order

    // Tasks shared with threads that wait for work.
    std::mutex m_poolMutex;
    std::condition_variable m_wake;
    std::vector<SharedTask> m_pool;
    int m_busy = 0;     // threads not waiting for a shared task
    int m_waiting = 0;  // threads waiting for one
    alignas(64) std::atomic<bool> m_done{false};
    std::atomic<int> m_wanted{0};  // see UpdateWanted
    std::atomic<std::size_t> m_poolSize{0};
    alignas(64) std::atomic<std::uint64_t> m_countedClusters{0};

    std::int64_t m_files = 0;
    std::int64_t m_found = 0;
};

}  // namespace

unsigned ScanFolderTreeParallel(ScanParams* params, int threads) {
    ScanSetup setup(params);
    bool cancelled = false;
    std::int64_t files = 0;
    std::int64_t folders = 0;
    try {
        ParallelWalk walk(setup, threads);
        walk.Run();
        files = walk.Files();
        folders = walk.Folders();
        cancelled = walk.Interrupted();
    } catch (const std::exception& e) {
        setup.Fail(e);
    }
    setup.Finish(files, folders, cancelled);
    return 0;
}

}  // namespace tamrisk
