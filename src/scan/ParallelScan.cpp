// The parallel walk. Every folder is read by one thread; its sub-folders become tasks that any
// thread may take, newest first, so each thread walks depth first and few descriptors stay open.
// The files of a very large folder are split into chunks that idle threads examine. Nothing is
// ordered during the walk: each folder keeps its sub-folders in listing order, and the pre-order
// records and the deeper tree items are built at the end, so the result equals the one-thread
// walk's. The root and the first-level folders get their tree items as they are taken, under the
// queue's lock, so that a window can show them live and in listing order.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/StringPool.h"
#include "scan/LargestFiles.h"
#include "scan/ScanResult.h"
#include "scan/ScanSetup.h"
#include "scan/ScanSink.h"
#include "scan/ScanWorker.h"
#include "scan/WalkSteps.h"

namespace tamrisk {

namespace {

using Handle = FileSystem::Handle;

struct Node {
    std::string_view name;
    Node* parent = nullptr;
    Node* children = nullptr;  // childCount nodes, in listing order
    std::uint32_t childCount = 0;
    std::int32_t level = 0;
    // The files the lister found directly in this folder (its file chunks report apart); after
    // the roll-up, those of its whole subtree.
    ByteTotals totals;
    // The folder's descriptor, held while its lister, its children or its file chunks need it.
    Handle fd = FileSystem::kInvalid;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int32_t record = -1;  // its record's index, once assembled
    std::atomic<int> refs{0};
    bool childrenUseFd = false;  // fixed before any child task exists
    bool read = false;           // taken by a thread: the folder has a record
    bool incomplete = false;     // by its lister: the folder could not be read completely
    TreeItem item = TreeItem::kNone;
};

// What a chunk of a large folder's files added, kept by the thread that examined it.
struct ChunkResult {
    Node* node;
    ByteTotals totals;
    bool incomplete;
};

struct StatChunk {
    Node* node;
    std::vector<char> names;              // NUL-terminated names, one after another
    std::vector<std::uint32_t> ordinals;  // each name's place in the folder's listing
};

// Whether folder a comes before folder b in pre-order: the one that is an ancestor of the other
// comes first; else the children of their closest common ancestor that lead to them decide, in
// listing order (a folder's children lie side by side in one array).
bool PreorderBefore(const Node* a, const Node* b) {
    while (a->level > b->level) {
        a = a->parent;
        if (a == b) {
            return false;
        }
    }
    while (b->level > a->level) {
        b = b->parent;
        if (b == a) {
            return true;
        }
    }
    while (a->parent != b->parent) {
        a = a->parent;
        b = b->parent;
    }
    return a < b;
}

struct NodeBefore {
    bool operator()(std::uintptr_t a, std::uintptr_t b) const {
        return PreorderBefore(reinterpret_cast<const Node*>(a), reinterpret_cast<const Node*>(b));
    }
};

// A file of several links met while hard links count once. Which of its links counts is settled
// at the end, in pre-order, whichever thread met them first.
struct LinkedFile {
    FileIdentity id;
    Node* node;
    std::uint32_t ordinal;
    std::uint64_t size;
    std::uint64_t allocSize;
    std::string name;  // only when the largest files are wanted
};

// What one thread of the parallel walk finds beside the totals; a folder's reference is its node.
class ThreadFindings {
  public:
    explicit ThreadFindings(std::size_t largest) : m_largest(largest, NodeBefore()) {}

    bool WantsLargest(std::uint64_t size) const { return m_largest.Wants(size); }
    void OfferLargest(std::uint64_t size, std::uint64_t allocSize, std::uintptr_t folder,
                      std::uint32_t ordinal, std::string_view name) {
        m_largest.Offer(size, allocSize, folder, ordinal, name);
    }
    bool CountsLinkedFile(const EntryStat& st, std::uint64_t allocSize, std::uintptr_t folder,
                          std::uint32_t ordinal, std::string_view name) {
        links.push_back({FileIdentity{st.device, st.inode}, reinterpret_cast<Node*>(folder),
                         ordinal, st.size, allocSize,
                         m_largest.Wants(st.size) ? std::string(name) : std::string()});
        return false;
    }

    std::vector<FileCandidate>& Largest() { return m_largest.Kept(); }
    std::vector<LinkedFile> links;

  private:
    LargestFiles<NodeBefore> m_largest;
};

struct Task {
    Node* node = nullptr;
    std::unique_ptr<StatChunk> chunk;
};

constexpr std::size_t kSplitAfterEntries = 2048;

class ParallelWalk {
  public:
    ParallelWalk(ScanSetup& setup, int threads)
        : m_setup(setup),
          m_fs(setup.fs),
          m_sink(*setup.params->pSink),
          m_progress(setup.params->pProgress),
          m_threads(threads) {
        DescriptorPlan plan = PlanDescriptors(threads);
        m_threads = plan.threads;
        m_fdBudget = plan.keep;
        m_pools.resize(static_cast<std::size_t>(m_threads));
        m_threadState.reserve(static_cast<std::size_t>(m_threads));
        for (int i = 0; i < m_threads; ++i) {
            m_threadState.emplace_back(setup.options.largestFiles);
        }
    }

    void Run() {
        m_root.name = m_setup.result.m_folders.Names().Store(m_setup.params->strFolder);
        Push(&m_root);
        std::vector<std::thread> workers;
        for (int i = 1; i < m_threads; ++i) {
            try {
                workers.emplace_back([this, i] { Work(i); });
            } catch (const std::system_error&) {
                break;  // no more threads to be had (a process limit): walk with those there are
            }
        }
        Work(0);
        for (auto& t : workers) {
            t.join();
        }
        if (m_root.fd != FileSystem::kInvalid) {
            m_fs.Close(m_root.fd);
        }
        Assemble();
    }

  private:
    void Push(Node* node) {
        std::lock_guard lock(m_mutex);
        m_outstanding.fetch_add(1, std::memory_order_relaxed);
        m_tasks.push_back(Task{node, nullptr});
        m_wake.notify_one();
    }

    bool Take(Task& task) {
        std::unique_lock lock(m_mutex);
        ++m_idle;
        m_wake.wait(lock, [&] { return !m_tasks.empty() || m_outstanding.load() == 0; });
        --m_idle;
        if (m_tasks.empty()) {
            return false;
        }
        task = std::move(m_tasks.back());
        m_tasks.pop_back();
        // Whether a folder is read, and so gets a record, is settled here, once.
        if (task.node && !m_setup.Cancelled()) {
            task.node->read = true;
        }
        if (task.node && task.node->read && task.node->level <= 1) {
            // Taken in listing order: the live tree shows the first level as the walk reaches it.
            Node* n = task.node;
            n->item = m_sink.InsertItem(n->name, n->parent ? n->parent->item : TreeItem::kNone);
            m_sink.SetItemData(n->item, static_cast<ItemData>(n->item));
            if (n->level == 0) {
                m_sink.SetItemImage(n->item, m_setup.rootImage, m_setup.rootImage);
            } else {
                m_sink.EnsureVisible(n->item);
            }
        }
        return true;
    }

    void Done() {
        if (m_outstanding.fetch_sub(1) == 1) {
            std::lock_guard lock(m_mutex);
            m_wake.notify_all();
        }
    }

    void Work(int index) {
        Task task;
        while (Take(task)) {
            if (task.chunk) {
                StatFiles(*task.chunk, m_threadState[static_cast<std::size_t>(index)]);
                Release(task.chunk->node);
                task.chunk.reset();
            } else {
                ReadFolder(task.node, index);
            }
            Done();
        }
        DropCache(m_threadState[static_cast<std::size_t>(index)]);
    }

    void Release(Node* node) {
        if (node->refs.fetch_sub(1) == 1 && node->fd != FileSystem::kInvalid) {
            m_fs.Close(node->fd);
            node->fd = FileSystem::kInvalid;
            if (node->childrenUseFd) {
                m_keptFds.fetch_sub(1, std::memory_order_relaxed);
            }
        }
    }

    std::string PathOf(const Node* node) const {
        std::size_t length = 0;
        for (const Node* n = node; n; n = n->parent) {
            length += n->name.size() + 1;
        }
        std::string path(length, '/');
        std::size_t end = length;
        for (const Node* n = node; n; n = n->parent) {
            end -= n->name.size() + 1;
            path.replace(end + 1, n->name.size(), n->name);
        }
        // The root's own name starts the path; "/" as the root must not give "//name".
        path.erase(0, 1);
        if (node->parent && m_root.name.ends_with('/')) {
            path.erase(m_root.name.size(), 1);
        }
        return path;
    }

    // What each thread keeps for itself: the last parent it had to reopen (see ParentFd) and when
    // it last showed a folder's path.
    struct ThreadState {
        explicit ThreadState(std::size_t largest) : findings(largest) {}
        const Node* cached = nullptr;
        Handle cachedFd = FileSystem::kInvalid;
        std::chrono::steady_clock::time_point lastText{};
        // Reused from folder to folder, so that reading one allocates next to nothing.
        DirPage page;
        std::vector<std::string_view> subfolders;
        std::vector<ChunkResult> chunkResults;
        std::vector<const Node*> chain;  // scratch of ParentFd
        std::string folderPath;          // of the folder being listed, for exclusions by path
        ThreadFindings findings;
        // Sub-folder nodes are carved from blocks; a folder's children stay contiguous.
        std::vector<std::unique_ptr<Node[]>> blocks;
        std::size_t blockLeft = 0;

        Node* NewNodes(std::size_t count) {
            constexpr std::size_t kBlockNodes = 1024;
            if (count > kBlockNodes / 4) {
                blocks.push_back(std::make_unique<Node[]>(count));
                Node* dedicated = blocks.back().get();
                if (blocks.size() > 1) {
                    std::swap(blocks.back(),
                              blocks[blocks.size() - 2]);  // the carved block stays last
                }
                return dedicated;
            }
            if (count > blockLeft) {
                blocks.push_back(std::make_unique<Node[]>(kBlockNodes));
                blockLeft = kBlockNodes;
            }
            Node* nodes = blocks.back().get() + (kBlockNodes - blockLeft);
            blockLeft -= count;
            return nodes;
        }
    };

    // The descriptor of a parent that kept none (the descriptor budget was spent). The thread's
    // last reopened parent is often a descendant: then ".." reaches this one in a few steps;
    // otherwise it is opened down from the root by name. The result stays cached for the thread,
    // so a deep chain costs a step per folder, not its depth.
    Handle ParentFd(const Node* parent, ThreadState& ts) {
        constexpr int kClimbLimit = 64;
        if (ts.cached == parent) {
            return ts.cachedFd;
        }
        if (!parent->parent) {
            return m_root.fd;  // the root itself, which the walk keeps open
        }
        int distance = 0;
        const Node* c = ts.cached;
        while (c && c != parent && distance < kClimbLimit) {
            c = c->parent;
            ++distance;
        }
        ReopenFrom from;
        const Node* start = parent;
        if (ts.cached && c == parent) {
            start = ts.cached;
            from.below = ts.cachedFd;
            from.belowLevel = ts.cached->level;
            from.consumeBelow = true;
        } else {
            DropCache(ts);
        }
        ts.cached = nullptr;
        ts.cachedFd = FileSystem::kInvalid;
        from.above = m_root.fd;
        from.aboveLevel = 0;
        // The folders from `start` up, by level: the climb checks their identities, the way
        // down takes their names.
        std::vector<const Node*>& chain = ts.chain;
        chain.assign(static_cast<std::size_t>(start->level) + 1, nullptr);
        for (const Node* n = start; n; n = n->parent) {
            chain[static_cast<std::size_t>(n->level)] = n;
        }
        Handle fd = ReopenChainFolder(
            m_fs, from, parent->level,
            [&](int k) { return chain[static_cast<std::size_t>(k)]->name.data(); },
            [&](int k) {
                const Node* n = chain[static_cast<std::size_t>(k)];
                return FileIdentity{n->device, n->inode};
            });
        ts.cached = fd == FileSystem::kInvalid ? nullptr : parent;
        ts.cachedFd = fd;
        return fd;
    }

    void DropCache(ThreadState& ts) {
        if (ts.cachedFd != FileSystem::kInvalid) {
            m_fs.Close(ts.cachedFd);
        }
        ts.cached = nullptr;
        ts.cachedFd = FileSystem::kInvalid;
    }

    void ReadFolder(Node* node, int thread) {
        Node* parent = node->parent;
        if (!node->read) {
            if (parent) {
                Release(parent);
            }
            return;
        }
        if (m_progress) {
            m_progress->folders.fetch_add(1, std::memory_order_relaxed);
        }
        ThreadState& ts = m_threadState[static_cast<std::size_t>(thread)];
        if (m_setup.showFolder) {
            // Many threads read thousands of folders a second: a path every few milliseconds
            // per thread is all a display can show, and a deep path costs its depth to build.
            auto now = std::chrono::steady_clock::now();
            if (now - ts.lastText >= std::chrono::milliseconds(5)) {
                ts.lastText = now;
                m_sink.ShowText(PathOf(node));
            }
        }
        if (int position = m_setup.Position(m_countedClusters.load(std::memory_order_relaxed));
            position >= 0) {
            m_sink.ShowPosition(position);
        }

        Handle fd = OpenFolder(node, ts);
        if (parent) {
            Release(parent);
        }
        if (fd == FileSystem::kInvalid) {
            return;
        }
        node->fd = fd;
        // The lister's own reference; the root's is never given back, so the root stays open for
        // folders that must be reopened from it, until the walk ends.
        node->refs.store(1);

        StringPool& pool = m_pools[static_cast<std::size_t>(thread)];
        std::vector<std::string_view>& subfolders = ts.subfolders;
        subfolders.clear();
        DirPage& page = ts.page;
        FileTally tally;
        EntryPlace place{fd, reinterpret_cast<std::uintptr_t>(node), {}};
        if (m_setup.excludes.NeedsPath()) {
            ts.folderPath = PathBelowRoot(node);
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
                m_idle.load(std::memory_order_relaxed) > 0) {
                chunk = std::make_unique<StatChunk>();
                chunk->node = node;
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
                    subfolders.push_back(pool.StoreTerminated({e.name, e.length}));
                }
                ++ordinal;
            }
            if (chunk && !chunk->ordinals.empty()) {
                node->refs.fetch_add(1);
                std::lock_guard lock(m_mutex);
                m_outstanding.fetch_add(1, std::memory_order_relaxed);
                m_tasks.push_back(Task{nullptr, std::move(chunk)});
                m_wake.notify_one();
            }
            if (cancelled) {
                break;
            }
        }
        node->totals = tally.totals;
        node->incomplete = node->incomplete || tally.incomplete;
        AddFiles(tally);

        auto k = static_cast<std::uint32_t>(subfolders.size());
        m_folderCounter.fetch_add(k, std::memory_order_relaxed);
        if (k > 0) {
            node->children = ts.NewNodes(k);
            node->childCount = k;
            for (std::uint32_t i = 0; i < k; ++i) {
                Node& child = node->children[i];
                child.name = subfolders[i];
                child.parent = node;
                child.level = node->level + 1;
            }
            bool keep =
                !node->parent || m_keptFds.fetch_add(1, std::memory_order_relaxed) < m_fdBudget;
            if (keep) {
                if (!node->parent) {
                    m_keptFds.fetch_add(1, std::memory_order_relaxed);
                }
                node->childrenUseFd = true;
                node->refs.fetch_add(static_cast<int>(k));
            } else {
                m_keptFds.fetch_sub(1, std::memory_order_relaxed);
            }
            // The first sub-folder on top, so that it is taken first.
            std::lock_guard lock(m_mutex);
            m_outstanding.fetch_add(k, std::memory_order_relaxed);
            for (std::uint32_t i = k; i-- > 0;) {
                m_tasks.push_back(Task{&node->children[i], nullptr});
            }
            if (k > 1) {
                m_wake.notify_all();
            } else {
                m_wake.notify_one();
            }
        }
        if (node->parent) {
            Release(node);
        }
    }

    // Opens a folder that was taken for reading, relative to its parent; kInvalid when it is
    // gone, is not entered, or cannot be read (which leaves it incomplete).
    Handle OpenFolder(Node* node, ThreadState& ts) {
        const Node* parent = node->parent;
        FileSystem::Opened opened;
        if (!parent) {
            opened = m_fs.OpenPath(m_setup.params->strFolder);
        } else if (parent->childrenUseFd) {
            opened = m_fs.OpenAt(parent->fd, node->name.data());  // names are stored NUL-terminated
        } else {
            Handle parentFd = ParentFd(parent, ts);
            opened = parentFd == FileSystem::kInvalid
                         ? FileSystem::Opened{FileSystem::kInvalid, EBADF}
                         : m_fs.OpenAt(parentFd, node->name.data());
        }
        if (opened.handle == FileSystem::kInvalid) {
            node->incomplete = !OpenFailureMeansGone(opened.error);
            return FileSystem::kInvalid;
        }
        DirIdentity id;
        if (m_fs.Identify(opened.handle, &id) != 0) {
            m_fs.Close(opened.handle);
            node->incomplete = true;
            return FileSystem::kInvalid;
        }
        if (!parent) {
            m_rootDevice = id.id.device;
        } else if (JudgeFolder(m_fs, id, parent->device, m_rootDevice,
                               m_setup.options.crossFileSystems, [&](const FileIdentity& same) {
                                   for (const Node* a = parent; a; a = a->parent) {
                                       if (a->inode == same.inode && a->device == same.device) {
                                           return true;
                                       }
                                   }
                                   return false;
                               }) == FolderVerdict::kNotEntered) {
            m_fs.Close(opened.handle);  // recorded, not entered
            return FileSystem::kInvalid;
        }
        node->device = id.id.device;
        node->inode = id.id.inode;
        return opened.handle;
    }

    void StatFiles(StatChunk& chunk, ThreadState& ts) {
        Node* node = chunk.node;
        FileTally tally;
        // Exclusions were settled when the chunk was made.
        const EntryPlace place{node->fd, reinterpret_cast<std::uintptr_t>(node), {}};
        const char* name = chunk.names.data();
        for (std::uint32_t ordinal : chunk.ordinals) {
            if (m_setup.Cancelled()) {
                break;
            }
            auto length = static_cast<std::uint32_t>(std::char_traits<char>::length(name));
            CountFileAt(m_fs, m_setup.rules, place, name, length, ordinal, tally, ts.findings);
            name += length + 1;
        }
        ts.chunkResults.push_back({node, tally.totals, tally.incomplete});
        AddFiles(tally);
    }

    // "" for the root, else "/a/b": the folder's path below the scanned folder.
    std::string PathBelowRoot(const Node* node) const {
        std::size_t length = 0;
        for (const Node* n = node; n->parent; n = n->parent) {
            length += n->name.size() + 1;
        }
        std::string path(length, '/');
        std::size_t end = length;
        for (const Node* n = node; n->parent; n = n->parent) {
            end -= n->name.size() + 1;
            path.replace(end + 1, n->name.size(), n->name);
        }
        return path;
    }

    void AddFiles(const FileTally& tally) {
        m_countedClusters.fetch_add(tally.clusters, std::memory_order_relaxed);
        m_fileCounter.fetch_add(tally.files, std::memory_order_relaxed);
        if (m_progress && tally.files != 0) {
            m_progress->files.fetch_add(tally.files, std::memory_order_relaxed);
            m_progress->bytes.fetch_add(static_cast<std::uint64_t>(tally.totals.bytes),
                                        std::memory_order_relaxed);
        }
    }

    // Builds the pre-order records with their totals and the tree items below the first level.
    void Assemble() {
        ScanResult& result = m_setup.result;
        FolderArray& folders = result.m_folders;
        for (auto& pool : m_pools) {
            folders.Names().Adopt(std::move(pool));
        }
        for (ThreadState& ts : m_threadState) {
            for (const ChunkResult& c : ts.chunkResults) {
                c.node->totals.Add(c.totals);
                c.node->incomplete = c.node->incomplete || c.incomplete;
            }
        }
        if (!m_root.read) {
            return;
        }
        // Pre-order over the folders that were read, each folder's sub-folders in listing order.
        std::vector<Node*> order;
        std::vector<std::int32_t> parentIndex;
        std::vector<std::pair<Node*, std::int32_t>> stack{{&m_root, -1}};
        while (!stack.empty()) {
            auto [n, parent] = stack.back();
            stack.pop_back();
            auto me = static_cast<std::int32_t>(order.size());
            order.push_back(n);
            parentIndex.push_back(parent);
            for (std::uint32_t i = n->childCount; i-- > 0;) {
                if (n->children[i].read) {
                    stack.push_back({&n->children[i], me});
                }
            }
        }
        for (std::size_t i = 0; i < order.size(); ++i) {
            order[i]->record = static_cast<std::int32_t>(i);
        }
        std::vector<FileCandidate> largest = ResolveLinkedFiles(result);
        // A parent precedes its children, so one backward pass rolls the totals up.
        for (std::size_t i = order.size(); i-- > 1;) {
            order[static_cast<std::size_t>(parentIndex[i])]->totals.Add(order[i]->totals);
        }
        for (std::size_t i = 0; i < order.size(); ++i) {
            Node* n = order[i];
            FolderInfo& rec = folders.AppendStored(n->name, n->level, parentIndex[i]);
            rec.dSize = static_cast<double>(n->totals.bytes);
            rec.dAllocSize = static_cast<double>(n->totals.allocBytes);
            if (n->level <= 1) {
                rec.hItem = n->item;
            } else {
                TreeItem parentItem = folders[static_cast<std::size_t>(parentIndex[i])].hItem;
                rec.hItem = m_sink.InsertItem(rec.strName, parentItem);
                m_sink.SetItemData(rec.hItem, static_cast<ItemData>(rec.hItem));
            }
            if (n->incomplete) {
                result.unreadable.push_back(PathOf(n));
                m_sink.SetItemImage(rec.hItem, kImageIncompleteFolder, kImageIncompleteFolder);
            }
        }
        StoreLargest(std::move(largest), result);
    }

    // With hard links counted once, each linked file counts in the folder where it comes first
    // in pre-order (then in listing order); the rest are told apart. Returns the candidates of the
    // largest-files list: every thread's and the linked files that count.
    std::vector<FileCandidate> ResolveLinkedFiles(ScanResult& result) {
        std::vector<FileCandidate> candidates;
        std::vector<LinkedFile> links;
        for (ThreadState& ts : m_threadState) {
            std::vector<FileCandidate>& kept = ts.findings.Largest();
            std::move(kept.begin(), kept.end(), std::back_inserter(candidates));
            std::move(ts.findings.links.begin(), ts.findings.links.end(),
                      std::back_inserter(links));
        }
        std::sort(links.begin(), links.end(), [](const LinkedFile& a, const LinkedFile& b) {
            if (a.id.device != b.id.device || a.id.inode != b.id.inode) {
                return a.id.device != b.id.device ? a.id.device < b.id.device
                                                  : a.id.inode < b.id.inode;
            }
            if (a.node != b.node) {
                return a.node->record < b.node->record;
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
            l.node->totals.bytes += l.size;
            l.node->totals.allocBytes += l.allocSize;
            m_fileCounter.fetch_add(1, std::memory_order_relaxed);
            if (m_setup.options.largestFiles != 0) {
                candidates.push_back({l.size, l.allocSize, reinterpret_cast<std::uintptr_t>(l.node),
                                      l.ordinal, std::move(l.name)});
            }
        }
        return candidates;
    }

    void StoreLargest(std::vector<FileCandidate> candidates, ScanResult& result) {
        auto recordOf = [](std::uintptr_t folder) {
            return reinterpret_cast<const Node*>(folder)->record;
        };
        std::sort(candidates.begin(), candidates.end(),
                  [&](const FileCandidate& a, const FileCandidate& b) {
                      return RanksBefore(a, b, [&](std::uintptr_t x, std::uintptr_t y) {
                          return recordOf(x) < recordOf(y);
                      });
                  });
        if (candidates.size() > m_setup.options.largestFiles) {
            candidates.resize(m_setup.options.largestFiles);
        }
        for (FileCandidate& c : candidates) {
            result.largestFiles.push_back(
                {c.size, c.allocSize, recordOf(c.folder), std::move(c.name)});
        }
    }

  public:
    std::int64_t Files() const { return m_fileCounter.load(); }
    std::int64_t Folders() const { return m_folderCounter.load(); }
    bool Interrupted() const { return m_setup.Cancelled(); }

  private:
    ScanSetup& m_setup;
    FileSystem& m_fs;
    ScanSink& m_sink;
    ScanProgress* m_progress;
    int m_threads;
    long m_fdBudget;

    Node m_root;
    std::uint64_t m_rootDevice = 0;
    std::vector<StringPool> m_pools;
    std::vector<ThreadState> m_threadState;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Task> m_tasks;
    std::atomic<int> m_idle{0};
    std::atomic<std::int64_t> m_outstanding{0};

    std::atomic<long> m_keptFds{0};
    std::atomic<std::uint64_t> m_countedClusters{0};
    std::atomic<std::int64_t> m_fileCounter{0};
    std::atomic<std::int64_t> m_folderCounter{0};
};

}  // namespace

unsigned ScanFolderTreeParallel(ScanParams* params, int threads) {
    ScanSetup setup(params);
    bool cancelled;
    std::int64_t files;
    std::int64_t folders;
    {
        ParallelWalk walk(setup, threads);
        walk.Run();
        files = walk.Files();
        folders = walk.Folders();
        cancelled = walk.Interrupted();
    }
    setup.Finish(files, folders, cancelled);
    return 0;
}

}  // namespace tamrisk
