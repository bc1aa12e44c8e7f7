// The parallel walk. Every folder is read by one thread. A thread keeps the sub-folders it finds
// on a stack of its own and reads them depth first, newest first, so it holds few descriptors and
// touches no shared state per folder; only when another thread waits for work does it hand over
// the oldest entries of its stack, or chunks of a very large folder's files (WorkPool.h). Nothing
// is ordered during the walk: each folder's sub-folders get consecutive slots in listing order
// (SlotStore.h), and the pre-order records, their totals and the deeper tree items are built from
// the slots at the end (WalkAssembly.h), so the result equals the one-thread walk's. The root and
// the first-level folders get their tree items while the walk runs, in listing order, so that a
// window can show them live. A folder whose sub-folders are still being read stays alive with its
// descriptor as LiveFolders.h tells.
//
// Memory: while the walk runs a folder costs a 32-byte slot and its name. The slots are mapped
// apart from the heap and given back block by block as the final pass turns them into records, so
// the walk needs hardly more at its peak than the records and tree items it leaves.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/PageMemory.h"
#include "platform/StringPool.h"
#include "scan/LiveFolders.h"
#include "scan/ScanResult.h"
#include "scan/ScanSetup.h"
#include "scan/ScanSink.h"
#include "scan/ScanWorker.h"
#include "scan/SlotStore.h"
#include "scan/TextHelpers.h"
#include "scan/WalkAssembly.h"
#include "scan/WalkSteps.h"
#include "scan/WorkPool.h"

namespace tamrisk {

namespace {

using Handle = FileSystem::Handle;

struct Task {
    std::uint32_t slot = 0;
    LiveFolder* parent = nullptr;  // holds one reference; null for the root

    std::int32_t Level() const { return parent ? parent->level + 1 : 0; }
};

// Some files of a large folder, for an idle thread to examine. It holds a reference and a use of
// its folder's descriptor, given up when it goes (examined, or never shared).
struct StatChunk {
    StatChunk(LiveFolders& folders, LiveFolder* f) : live(folders), folder(f) {
        LiveFolders::AddChunk(folder);
    }
    ~StatChunk() {
        live.DropFdUser(folder);
        LiveFolders::Release(folder);
    }
    StatChunk(const StatChunk&) = delete;
    StatChunk& operator=(const StatChunk&) = delete;

    LiveFolders& live;
    LiveFolder* folder;
    std::vector<char> names;              // NUL-terminated names, one after another
    std::vector<std::uint32_t> ordinals;  // each name's place in the folder's listing
    // For an export: where the page begins in the listing, and the text of the entries of the
    // page that its lister told, each after its ordinal and length (see TaggedEntry), so that
    // the chunk puts the page's entries together in listing order.
    std::uint32_t firstOrdinal = 0;
    std::string listerText;
};

// The head of an entry's text in StatChunk::listerText.
struct TaggedEntry {
    std::uint32_t ordinal;
    std::uint32_t length;
};

// Appends to `out` the text of the tagged entries of `tagged` that come before `ordinal` in
// their listing, untagged; returns what is left.
std::string_view AppendTaggedBefore(std::string& out, std::string_view tagged,
                                    std::uint32_t ordinal) {
    while (tagged.size() >= sizeof(TaggedEntry)) {
        TaggedEntry head;
        std::memcpy(&head, tagged.data(), sizeof head);
        if (head.ordinal >= ordinal) {
            break;
        }
        out.append(tagged.data() + sizeof head, head.length);
        tagged.remove_prefix(sizeof head + head.length);
    }
    return tagged;
}

using Pool = WorkPool<Task, StatChunk>;

// What a thread's counters have gained since they were last published.
struct Unpublished {
    std::int64_t folders = 0;
    std::int64_t files = 0;
    std::uint64_t bytes = 0;
    std::uint64_t clusters = 0;
};

// Past this many entries of one folder, idle threads examine its files in chunks.
constexpr std::size_t kSplitAfterEntries = 2048;
// Folders a thread reads between two publications of its counters.
constexpr int kPublishEvery = 64;
// Past every entry's place in a listing.
constexpr std::uint32_t kNoOrdinal = 0xFFFFFFFFu;

// What one thread of the walk keeps for itself.
struct alignas(64) ThreadState {
    ThreadState(std::size_t largest, const PlaceArray* places) : findings(largest, places) {}

    // What only walking needs goes before the records are built.
    void ReleaseWalking() {
        local = TaskStack<Task>();
        page.buffer.reset();
        page.entries = {};
        subfolders = {};
        cache.chain = {};
        folderPath = {};
    }

    int index = 0;

    TaskStack<Task> local;
    ReopenCache cache;
    FolderTextPace textPace;
    // Reused from folder to folder, so that reading one allocates next to nothing.
    DirPage page;
    std::vector<std::string_view> subfolders;
    std::vector<ChunkResult> chunkResults;
    std::string folderPath;  // of the folder being listed, for exclusions by path
    ThreadFindings findings;
    StringPool names;
    SlotCarver carver;
    // Counters: the totals, and what is not yet published.
    std::int64_t files = 0;
    std::int64_t found = 0;
    Unpublished unpublished;
    int sincePublish = 0;
    // Descriptors this thread keeps for sub-folders; given back by whichever thread ends the
    // folder.
    std::atomic<long> keptFds{0};
    // For an export: the text of the entries it listed or examined, and its pieces.
    std::string exportText;
    std::vector<ExportPiece> exportPieces;
};

class ParallelWalk {
  public:
    ParallelWalk(ScanSetup& setup, int threads)
        : m_setup(setup),
          m_fs(setup.fs),
          m_sink(*setup.params->pSink),
          m_progress(setup.params->pProgress),
          m_slots(setup.request.options.largestFiles != 0),
          m_live(setup.fs),
          m_export(setup.request.exportTo) {
        DescriptorPlan plan = PlanDescriptors(threads);
        m_threads = plan.threads;
        m_fdQuota = std::max(2L, plan.keep / m_threads);
        m_threadState.reserve(static_cast<std::size_t>(m_threads));
        for (int i = 0; i < m_threads; ++i) {
            m_threadState.push_back(std::make_unique<ThreadState>(
                setup.request.options.largestFiles, &m_slots.Places()));
            m_threadState.back()->index = i;
        }
    }

    void Run() {
        m_rootName = m_setup.result.m_folders.Names().StoreTerminated(m_setup.request.folder);
        m_rootSlot = m_slots.NewRoot(m_rootName.data());
        m_pool = std::make_unique<Pool>(Task{m_rootSlot, nullptr});
        RunThreads();
        m_live.EndWalk();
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
    bool Partial() const { return m_setup.Cancelled(); }

  private:
    // ---- the threads

    // Walks on this thread and as many more as are wanted and can be had.
    void RunThreads() {
        std::vector<std::thread> workers;
        for (int i = 1; i < m_threads; ++i) {
            m_pool->AddThread();
            try {
                workers.emplace_back([this, i] { Work(i); });
            } catch (const std::system_error&) {
                // No more threads to be had (a process limit): walk with those there are.
                m_pool->RemoveThread();
                break;
            }
        }
        Work(0);
        for (auto& t : workers) {
            t.join();
        }
    }

    void Work(int index) {
        ThreadState& ts = *m_threadState[static_cast<std::size_t>(index)];
        for (;;) {
            std::unique_ptr<StatChunk> chunk;
            if (ts.local.empty()) {
                Publish(ts);
                if (!m_pool->Take(ts.local, chunk)) {
                    break;
                }
            }
            // A step that throws stops the walk as a cancel does; this thread goes on through
            // what it holds, giving it up.
            try {
                if (chunk) {
                    StatFiles(*chunk, ts);
                } else {
                    ReadFolder(ts.local.pop(), ts);
                }
                m_pool->ShareIfWanted(ts.local);
            } catch (const std::exception& e) {
                m_setup.Fail(e);
            }
        }
        SlotStore::EndBlock(ts.carver);
        Publish(ts);
        m_live.DropCache(ts.cache);
    }

    // ---- reading one folder

    // What the lister of a task holds, given up on every way out of ReadFolder: the task's use of
    // its parent's descriptor until the folder is opened (or will not be), then the folder's own
    // descriptor and the task's reference on its parent, both of which pass to the folder's
    // LiveFolder once there is one, and then the lister's use and reference of that.
    struct ListerHold {
        ListerHold(ParallelWalk& w, const Task& t) : walk(w), task(t) {}
        ListerHold(const ListerHold&) = delete;
        ListerHold& operator=(const ListerHold&) = delete;

        ParallelWalk& walk;
        const Task& task;
        bool opened = false;
        Handle fd = FileSystem::kInvalid;
        LiveFolder* live = nullptr;
        FileIdentity id;

        void Opened() {
            walk.m_live.Opened(task.parent);
            opened = true;
        }
        // The folder as a LiveFolder, made when a chunk or a sub-folder first needs it.
        LiveFolder* Live() {
            if (!live) {
                live =
                    LiveFolders::Make(task.parent, task.slot, walk.m_slots[task.slot].name, fd, id);
            }
            return live;
        }
        ~ListerHold() {
            if (!opened) {
                walk.m_live.Opened(task.parent);
            }
            if (live) {
                walk.m_live.DropFdUser(live);
                LiveFolders::Release(live);
                return;
            }
            if (fd != FileSystem::kInvalid) {
                walk.m_fs.Close(fd);
            }
            LiveFolders::Release(task.parent);
        }
    };

    // The listing of one folder as it goes.
    struct Listing {
        Listing(ListerHold& h, const EntryPlace& p) : hold(h), place(p) {}

        ListerHold& hold;
        EntryPlace place;
        std::uint32_t ordinal = 0;
        FileTally tally;
        FileTally counted;      // the part of `tally` already added to the thread's counters
        std::size_t piece = 0;  // the export's piece that takes the lister's entries
    };

    void ReadFolder(const Task& task, ThreadState& ts) {
        Slot& slot = m_slots[task.slot];
        ListerHold hold{*this, task};
        if (!Commit(task, slot)) {
            return;
        }
        ShowProgress(task, slot, ts);
        if (m_export) {
            // Not opened, it is told on its parent's device.
            ts.exportPieces.push_back({task.slot, 0, task.parent ? task.parent->id.device : 0,
                                       ts.exportText.size(), 0, ExportPiece::kFolder});
        }
        DirIdentity id;
        hold.fd = OpenFolder(task, slot, ts, &id);
        hold.id = id.id;
        hold.Opened();
        if (hold.fd == FileSystem::kInvalid) {
            return;
        }
        if (m_export) {
            ts.exportPieces.back().device = id.id.device;
        }
        ListFolder(hold, ts);
        QueueSubfolders(hold, ts);
    }

    // Whether the task's folder is read, and so gets a record: settled here, once. The root's
    // sub-folders are settled in listing order, whoever takes them, so that their tree items,
    // made here for the live list, are in listing order too.
    bool Commit(const Task& task, Slot& slot) {
        const std::int32_t level = task.Level();
        if (level > 1) {
            if (m_setup.Cancelled()) {
                return false;
            }
            slot.first |= kSlotFlag;
            return true;
        }
        std::lock_guard lock(m_commitMutex);
        if (m_setup.Cancelled() && (level == 0 || task.slot - FirstChild(m_slots[m_rootSlot]) >=
                                                      m_firstLevelItems.size())) {
            return false;
        }
        if (level == 0) {
            slot.first |= kSlotFlag;
            m_rootItem = m_sink.InsertItem(m_rootName, TreeItem::kNone);
            m_sink.SetItemData(m_rootItem, static_cast<ItemData>(m_rootItem));
            m_sink.SetItemImage(m_rootItem, m_setup.rootImage, m_setup.rootImage);
        } else {
            CommitFirstLevelUpTo(task.slot);
        }
        return true;
    }

    // Under m_commitMutex: the root's sub-folders up to the one in `slot` are read, with their
    // items.
    void CommitFirstLevelUpTo(std::uint32_t slot) {
        const std::uint32_t firstLevel = FirstChild(m_slots[m_rootSlot]);
        while (m_firstLevelItems.size() <= slot - firstLevel) {
            Slot& s = m_slots[firstLevel + static_cast<std::uint32_t>(m_firstLevelItems.size())];
            s.first |= kSlotFlag;
            TreeItem item = m_sink.InsertItem(NameOf(s), m_rootItem);
            m_sink.SetItemData(item, static_cast<ItemData>(item));
            m_sink.EnsureVisible(item);
            m_firstLevelItems.push_back(item);
        }
    }

    void ShowProgress(const Task& task, const Slot& slot, ThreadState& ts) {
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
            // The path is built from the chain of live folders: it costs the depth.
            const auto now = FolderTextPace::Clock::now();
            if (ts.textPace.Due(now)) {
                const std::string path = PathOf(task.parent, slot);
                ts.textPace.Told(now, FolderTextPace::Clock::now());
                m_sink.ShowText(path);
            }
        }
    }

    // Opens a folder that was taken for reading, relative to its parent; kInvalid when it is
    // gone, is not entered, or cannot be read (which leaves it incomplete).
    Handle OpenFolder(const Task& task, Slot& slot, ThreadState& ts, DirIdentity* id) {
        const LiveFolder* parent = task.parent;
        FileSystem::Opened opened;
        if (!parent) {
            opened = m_fs.OpenPath(m_setup.request.folder);
        } else if (parent->childrenUseFd) {
            opened = m_fs.OpenAt(parent->fd, slot.name);
        } else {
            Handle parentFd = m_live.ParentFd(task.parent, ts.cache);
            opened = parentFd == FileSystem::kInvalid
                         ? FileSystem::Opened{FileSystem::kInvalid, EBADF}
                         : m_fs.OpenAt(parentFd, slot.name);
        }
        if (opened.handle == FileSystem::kInvalid) {
            if (!OpenFailureMeansGone(opened.error)) {
                slot.count |= kSlotFlag;
            }
            return FileSystem::kInvalid;
        }
        if (m_fs.Identify(opened.handle, id) != 0) {
            m_fs.Close(opened.handle);
            slot.count |= kSlotFlag;
            return FileSystem::kInvalid;
        }
        if (!parent) {
            m_rootDevice = id->id.device;
        } else if (Judge(*id, parent) == FolderVerdict::kNotEntered) {
            m_fs.Close(opened.handle);  // recorded, not entered
            if (m_export) {
                ts.exportPieces.back().kind =
                    id->id.device != m_rootDevice && m_fs.IsPseudoFileSystem(id->id.device)
                        ? ExportPiece::kKernel
                        : ExportPiece::kNotEntered;
            }
            return FileSystem::kInvalid;
        }
        return opened.handle;
    }

    FolderVerdict Judge(const DirIdentity& id, const LiveFolder* parent) {
        return JudgeFolder(m_fs, id, parent->id.device, m_rootDevice,
                           m_setup.request.options.crossFileSystems, [&](const FileIdentity& same) {
                               for (const LiveFolder* a = parent; a; a = a->parent) {
                                   if (a->id == same) {
                                       return true;
                                   }
                               }
                               return false;
                           });
    }

    // Lists the open folder page by page: its files counted (or handed out in chunks), its
    // sub-folders' names kept in ts.subfolders; its own totals go into its slot.
    void ListFolder(ListerHold& hold, ThreadState& ts) {
        const Task& task = hold.task;
        Slot& slot = m_slots[task.slot];
        ts.subfolders.clear();
        Listing listing{hold, EntryPlace{hold.fd, task.slot, {}}};
        if (m_setup.ExcludesByPath()) {
            ts.folderPath = m_setup.ExclusionPath(PathOf(task.parent, slot));
            listing.place.folderPath = ts.folderPath;
        }
        if (m_export) {
            listing.place.exported = &ts.exportText;
            listing.place.device = hold.id.device;
            listing.piece = ts.exportPieces.size() - 1;
        }
        while (!m_setup.Cancelled() && ListPage(listing, ts)) {
        }
        if (m_export) {
            EndPiece(listing, ts);
        }
        const FileTally& tally = listing.tally;
        SlotStore::StoreTotals(ts.carver, slot, task.slot, tally.totals);
        SlotStore::StoreFiles(ts.carver, slot, task.slot, tally.files);
        slot.newest = tally.newest;
        if (tally.incomplete) {
            slot.count |= kSlotFlag;
        }
        CountFiles(ts, listing.tally, listing.counted);
    }

    // Reads and examines one page of the listing; false at its end, at a read error (which leaves
    // the folder incomplete) or when a cancel stopped it.
    bool ListPage(Listing& l, ThreadState& ts) {
        int n = m_fs.ReadPage(l.place.dir, ts.page);
        if (n <= 0) {
            l.tally.incomplete = l.tally.incomplete || n < 0;
            return false;
        }
        // Past a few thousand entries, idle threads examine this page's files.
        std::unique_ptr<StatChunk> chunk;
        if (l.ordinal + ts.page.entries.size() > kSplitAfterEntries && m_pool->Wanted()) {
            chunk = std::make_unique<StatChunk>(m_live, l.hold.Live());
        }
        if (chunk && m_export) {
            // The page's entries reach the export with the chunk's, the lister's among them.
            EndPiece(l, ts);
            chunk->firstOrdinal = l.ordinal;
            l.place.exported = &chunk->listerText;
        }
        const bool whole = ExaminePage(l, ts, chunk.get());
        if (chunk && m_export) {
            l.place.exported = &ts.exportText;
            ts.exportPieces.push_back({l.hold.task.slot,
                                       chunk->ordinals.empty() ? chunk->firstOrdinal : l.ordinal, 0,
                                       ts.exportText.size(), 0, ExportPiece::kMore});
            l.piece = ts.exportPieces.size() - 1;
            if (chunk->ordinals.empty()) {
                // Nothing for another thread: the lister's entries of the page are its own.
                AppendTaggedBefore(ts.exportText, chunk->listerText, kNoOrdinal);
            }
        }
        if (chunk && !chunk->ordinals.empty()) {
            m_pool->Share(std::move(chunk));
        }
        CountFiles(ts, l.tally, l.counted);
        m_pool->ShareIfWanted(ts.local);
        return whole;
    }

    // Every entry of the page, a file put into `chunk` when there is one; false when a cancel
    // stopped it.
    bool ExaminePage(Listing& l, ThreadState& ts, StatChunk* chunk) {
        auto defer = [&](const DirEntry& e) {
            if (!chunk) {
                return false;
            }
            chunk->names.insert(chunk->names.end(), e.name, e.name + e.length + 1);
            chunk->ordinals.push_back(l.ordinal);
            return true;
        };
        // The lister's entries of a page shared out, tagged with their places for the chunk.
        std::string* tagged = chunk && m_export ? &chunk->listerText : nullptr;
        for (const DirEntry& e : ts.page.entries) {
            if (m_setup.Cancelled()) {
                return false;
            }
            const std::size_t at = tagged ? tagged->size() : 0;
            if (tagged) {
                tagged->append(sizeof(TaggedEntry), '\0');
            }
            const EntryStep step = ExamineEntry(m_fs, m_setup.rules, l.place, e, l.ordinal, l.tally,
                                                ts.findings, defer);
            if (tagged) {
                Tag(*tagged, at, l.ordinal);
            }
            if (step == EntryStep::kFolder) {
                ts.subfolders.push_back(ts.names.StoreTerminated({e.name, e.length}));
            }
            ++l.ordinal;
        }
        return true;
    }

    // The head of the entry whose text was appended to `tagged` after `at`, or none when it
    // left no text.
    static void Tag(std::string& tagged, std::size_t at, std::uint32_t ordinal) {
        const std::size_t length = tagged.size() - at - sizeof(TaggedEntry);
        if (length == 0) {
            tagged.resize(at);
            return;
        }
        const TaggedEntry head{ordinal, static_cast<std::uint32_t>(length)};
        std::memcpy(tagged.data() + at, &head, sizeof head);
    }

    // The lister's current piece of the export ends here.
    static void EndPiece(Listing& l, ThreadState& ts) {
        ExportPiece& piece = ts.exportPieces[l.piece];
        piece.length = ts.exportText.size() - piece.offset;
    }

    // Gives the folder's sub-folders their slots and tasks, the first one on top of the stack so
    // that it is read first, and keeps the folder's descriptor for them where it may.
    void QueueSubfolders(ListerHold& hold, ThreadState& ts) {
        const auto k = static_cast<std::uint32_t>(ts.subfolders.size());
        ts.found += k;
        if (k == 0) {
            return;
        }
        const Task& task = hold.task;
        const std::uint32_t first =
            m_slots.AddSubfolders(ts.carver, task.slot, task.Level(), ts.subfolders);
        LiveFolder* live = hold.Live();
        if (!task.parent) {
            m_live.KeepRoot(live, k);
        } else if (ts.keptFds.load(std::memory_order_relaxed) < m_fdQuota) {
            LiveFolders::KeepForSubfolders(live, k, &ts.keptFds);
        }
        LiveFolders::AddSubfolders(live, k);
        for (std::uint32_t i = k; i-- > 0;) {
            ts.local.push(Task{first + i, live});
        }
    }

    void StatFiles(StatChunk& chunk, ThreadState& ts) {
        const LiveFolder* folder = chunk.folder;
        FileTally tally;
        FileTally counted;
        // Exclusions were settled when the chunk was made.
        EntryPlace place{folder->fd, folder->slot, {}};
        std::string_view tagged;
        const std::size_t exportStart = ts.exportText.size();
        if (m_export) {
            place.exported = &ts.exportText;
            place.device = folder->id.device;
            tagged = chunk.listerText;
        }
        const char* name = chunk.names.data();
        for (std::uint32_t ordinal : chunk.ordinals) {
            if (m_setup.Cancelled()) {
                break;
            }
            if (m_export) {
                tagged = AppendTaggedBefore(ts.exportText, tagged, ordinal);
            }
            auto length = static_cast<std::uint32_t>(std::strlen(name));
            CountFileAt(m_fs, m_setup.rules, place, name, length, ordinal, tally, ts.findings);
            name += length + 1;
        }
        if (m_export) {
            AppendTaggedBefore(ts.exportText, tagged, kNoOrdinal);
            ts.exportPieces.push_back({folder->slot, chunk.firstOrdinal, 0, exportStart,
                                       ts.exportText.size() - exportStart, ExportPiece::kMore});
        }
        ts.chunkResults.push_back(
            {folder->slot, tally.totals, tally.files, tally.newest, tally.incomplete});
        CountFiles(ts, tally, counted);
    }

    // The path of a folder being read, from its parent's chain.
    std::string PathOf(const LiveFolder* parent, const Slot& slot) const {
        if (!parent) {
            return m_setup.request.folder;
        }
        std::vector<std::string_view> names{NameOf(slot)};
        for (const LiveFolder* l = parent; l->parent; l = l->parent) {
            const Slot& s = m_slots[l->slot];
            names.emplace_back(NameOf(s));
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

    // ---- the end

    void Assemble() {
        ScanResult& result = m_setup.result;
        WalkAssembly assembly(m_slots, m_sink, m_setup.request.options,
                              {m_rootSlot, m_rootName, m_rootItem, &m_firstLevelItems});
        for (auto& ts : m_threadState) {
            m_files += ts->files;
            m_found += ts->found;
            result.m_folders.Names().Adopt(std::move(ts->names));
            assembly.AddThread(ts->carver, ts->chunkResults, ts->findings);
            if (m_export) {
                assembly.AddExport(m_export, ts->exportText, ts->exportPieces);
            }
        }
        m_files += assembly.Build(result);
    }

    ScanSetup& m_setup;
    FileSystem& m_fs;
    ScanSink& m_sink;
    ScanProgress* m_progress;
    int m_threads = 1;
    long m_fdQuota = 2;

    SlotStore m_slots;
    LiveFolders m_live;
    WalkExport* m_export;  // null: no export
    std::unique_ptr<Pool> m_pool;
    std::uint32_t m_rootSlot = 0;
    std::string_view m_rootName;
    std::uint64_t m_rootDevice = 0;
    std::vector<std::unique_ptr<ThreadState>> m_threadState;

    // The tree items made while the walk runs.
    std::mutex m_commitMutex;
    TreeItem m_rootItem = TreeItem::kNone;
    std::vector<TreeItem> m_firstLevelItems;  // of the root's sub-folders, in listing order

    alignas(64) std::atomic<std::uint64_t> m_countedClusters{0};

    std::int64_t m_files = 0;
    std::int64_t m_found = 0;
};

}  // namespace

unsigned ScanFolderTreeParallel(ScanParams* params, int threads) {
    return RunWalk<ParallelWalk>(params, threads);
}

}  // namespace tamrisk
