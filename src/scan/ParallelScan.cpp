// The parallel walk. Every folder is read by one thread; its sub-folders become tasks that any
// thread may take, newest first, so each thread walks depth first and few descriptors stay open.
// The files of a very large folder are split into chunks that idle threads examine. Nothing is
// ordered during the walk: each folder keeps its sub-folders in listing order, and the pre-order
// records and the deeper tree items are built at the end, so the result equals the one-thread
// walk's. The root and the first-level folders get their tree items as they are taken, under the
// queue's lock, so that a window can show them live and in listing order.

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/StringPool.h"
#include "scan/ScanResult.h"
#include "scan/ScanSetup.h"
#include "scan/ScanSink.h"
#include "scan/ScanWorker.h"

namespace tamrisk {

namespace {

using Handle = FileSystem::Handle;

struct Node {
    std::string_view name;
    Node* parent = nullptr;
    Node* children = nullptr;  // childCount nodes, in listing order
    std::uint32_t childCount = 0;
    std::int32_t level = 0;
    // Bytes of the files directly in this folder; after the roll-up, of its whole subtree.
    std::atomic<std::uint64_t> bytes{0};
    std::atomic<std::uint64_t> allocBytes{0};
    // The folder's descriptor, held while its lister, its children or its file chunks need it.
    Handle fd = FileSystem::kInvalid;
    std::uint64_t inode = 0;
    std::atomic<int> refs{0};
    bool childrenUseFd = false;  // fixed before any child task exists
    bool read = false;           // taken by a thread: the folder has a record
    TreeItem item = TreeItem::kNone;
};

struct StatChunk {
    Node* node;
    std::vector<char> names;  // NUL-terminated names, one after another
    std::uint32_t count = 0;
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
        rlimit limit{};
        long soft = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                        ? static_cast<long>(limit.rlim_cur)
                        : 4096;
        // Each thread may hold its folder and two more while it reopens a path; the rest, up to
        // half the limit, may stay open for children that are still to be read.
        m_threads = std::max(1, std::min<int>(m_threads, static_cast<int>(soft / 8)));
        m_fdBudget = std::max<long>(4, soft / 2 - 3L * m_threads - 8);
        m_pools.resize(static_cast<std::size_t>(m_threads));
        m_threadState.resize(static_cast<std::size_t>(m_threads));
    }

    void Run() {
        m_root.name = m_setup.result.m_folders.Names().Store(m_setup.params->strFolder);
        Push(&m_root);
        std::vector<std::thread> workers;
        for (int i = 1; i < m_threads; ++i) {
            workers.emplace_back([this, i] { Work(i); });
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
                StatFiles(*task.chunk);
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
        const Node* cached = nullptr;
        Handle cachedFd = FileSystem::kInvalid;
        std::chrono::steady_clock::time_point lastText{};
        // Reused from folder to folder, so that reading one allocates next to nothing.
        DirPage page;
        std::vector<std::string_view> subfolders;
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
    // last reopened parent is often a descendant: then ".." reaches this one in a few steps, each
    // checked against the folder's inode; otherwise it is opened down from the root by name. The
    // result stays cached for the thread, so a deep chain costs a step per folder, not its depth.
    Handle ParentFd(const Node* parent, ThreadState& ts) {
        constexpr int kClimbLimit = 64;
        if (ts.cached == parent) {
            return ts.cachedFd;
        }
        int distance = 0;
        const Node* c = ts.cached;
        while (c && c != parent && distance < kClimbLimit) {
            c = c->parent;
            ++distance;
        }
        if (ts.cached && c == parent) {
            Handle fd = ts.cachedFd;
            for (const Node* at = ts.cached; at != parent && fd != FileSystem::kInvalid;) {
                Handle up = m_fs.OpenParent(fd);
                m_fs.Close(fd);
                fd = up;
                at = at->parent;
                FileIdentity id;
                if (fd != FileSystem::kInvalid &&
                    (!m_fs.Identify(fd, &id) || id.inode != at->inode ||
                     id.device != m_rootDevice)) {
                    m_fs.Close(fd);
                    fd = FileSystem::kInvalid;
                }
            }
            ts.cached = fd == FileSystem::kInvalid ? nullptr : parent;
            ts.cachedFd = fd;
            if (fd != FileSystem::kInvalid) {
                return fd;
            }
        }
        DropCache(ts);
        std::vector<const Node*> chain;
        for (const Node* n = parent; n->parent; n = n->parent) {
            chain.push_back(n);
        }
        Handle fd = m_root.fd;
        bool own = false;
        for (auto it = chain.rbegin(); it != chain.rend() && fd != FileSystem::kInvalid; ++it) {
            Handle next = m_fs.OpenAt(fd, (*it)->name.data());
            int saved = errno;
            if (own) {
                m_fs.Close(fd);
            }
            errno = saved;
            fd = next;
            own = true;
        }
        if (!own) {
            return fd;  // the root itself, which the walk keeps open
        }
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

        errno = 0;
        Handle fd;
        if (!parent) {
            fd = m_fs.OpenPath(m_setup.params->strFolder);
        } else if (parent->childrenUseFd) {
            fd = m_fs.OpenAt(parent->fd, node->name.data());  // names are stored NUL-terminated
        } else {
            Handle parentFd = ParentFd(parent, ts);
            fd = parentFd == FileSystem::kInvalid ? FileSystem::kInvalid
                                                  : m_fs.OpenAt(parentFd, node->name.data());
        }
        int openError = errno;
        if (parent) {
            Release(parent);
        }
        FileIdentity id;
        if (fd != FileSystem::kInvalid) {
            if (!m_fs.Identify(fd, &id)) {
                m_fs.Close(fd);
                fd = FileSystem::kInvalid;
            } else if (!parent) {
                m_rootDevice = id.device;
                node->inode = id.inode;
            } else if (id.device != m_rootDevice) {
                m_fs.Close(fd);  // another file system: recorded, not entered
                fd = FileSystem::kInvalid;
            } else {
                node->inode = id.inode;
            }
        } else if (!OpenFailureMeansGone(openError)) {
            AddUnreadable(node);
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
        EntryStat st;
        std::uint64_t bytes = 0;
        std::uint64_t allocBytes = 0;
        std::uint64_t clusters = 0;
        std::int64_t files = 0;
        std::size_t seen = 0;
        bool readError = false;
        for (;;) {
            if (m_setup.Cancelled()) {
                break;
            }
            int n = m_fs.ReadPage(fd, page);
            if (n <= 0) {
                readError = n < 0;
                break;
            }
            seen += page.entries.size();
            std::unique_ptr<StatChunk> chunk;
            if (seen > kSplitAfterEntries && m_idle.load(std::memory_order_relaxed) > 0) {
                chunk = std::make_unique<StatChunk>();
                chunk->node = node;
            }
            bool cancelled = false;
            for (const DirEntry& e : page.entries) {
                if (m_setup.Cancelled()) {
                    cancelled = true;
                    break;
                }
                bool isDir = e.kind == EntryKind::kDirectory;
                bool statted = false;
                if (e.kind == EntryKind::kUnknown) {
                    if (!m_fs.StatAt(fd, e.name, &st)) {
                        continue;
                    }
                    isDir = st.isDirectory;
                    statted = true;
                }
                if (isDir) {
                    subfolders.push_back(pool.StoreTerminated({e.name, e.length}));
                    continue;
                }
                if (chunk && !statted) {
                    chunk->names.insert(chunk->names.end(), e.name, e.name + e.length + 1);
                    ++chunk->count;
                    continue;
                }
                if (!statted && !m_fs.StatAt(fd, e.name, &st)) {
                    continue;
                }
                std::uint64_t alloc = AllocatedSize(st.size, m_setup.clusterBytes);
                bytes += st.size;
                allocBytes += alloc;
                ++files;
                if (m_setup.clusterBytes != 0) {
                    clusters += alloc / m_setup.clusterBytes;
                }
            }
            if (chunk && chunk->count > 0) {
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
        if (readError) {
            AddUnreadable(node);
        }
        AddFiles(node, bytes, allocBytes, clusters, files);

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

    void StatFiles(StatChunk& chunk) {
        Node* node = chunk.node;
        EntryStat st;
        std::uint64_t bytes = 0;
        std::uint64_t allocBytes = 0;
        std::uint64_t clusters = 0;
        std::int64_t files = 0;
        const char* name = chunk.names.data();
        for (std::uint32_t i = 0; i < chunk.count; ++i) {
            if (m_setup.Cancelled()) {
                break;
            }
            const char* next = name + std::char_traits<char>::length(name) + 1;
            if (m_fs.StatAt(node->fd, name, &st)) {
                std::uint64_t alloc = AllocatedSize(st.size, m_setup.clusterBytes);
                bytes += st.size;
                allocBytes += alloc;
                ++files;
                if (m_setup.clusterBytes != 0) {
                    clusters += alloc / m_setup.clusterBytes;
                }
            }
            name = next;
        }
        AddFiles(node, bytes, allocBytes, clusters, files);
    }

    void AddFiles(Node* node, std::uint64_t bytes, std::uint64_t allocBytes, std::uint64_t clusters,
                  std::int64_t files) {
        node->bytes.fetch_add(bytes, std::memory_order_relaxed);
        node->allocBytes.fetch_add(allocBytes, std::memory_order_relaxed);
        m_countedClusters.fetch_add(clusters, std::memory_order_relaxed);
        m_fileCounter.fetch_add(files, std::memory_order_relaxed);
        if (m_progress) {
            if (files != 0) {
                m_progress->files.fetch_add(files, std::memory_order_relaxed);
                m_progress->bytes.fetch_add(bytes, std::memory_order_relaxed);
            }
        }
    }

    void AddUnreadable(const Node* node) {
        std::string path = PathOf(node);
        std::lock_guard lock(m_unreadableMutex);
        m_unreadable.push_back(std::move(path));
    }

    // Builds the pre-order records with their totals and the tree items below the first level.
    void Assemble() {
        ScanResult& result = m_setup.result;
        FolderArray& folders = result.m_folders;
        for (auto& pool : m_pools) {
            folders.Names().Adopt(std::move(pool));
        }
        if (m_root.read) {
            // Pre-order over the folders that were read, each folder's sub-folders in listing
            // order.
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
            // A parent precedes its children, so one backward pass rolls the totals up.
            std::vector<std::uint64_t> subtreeBytes(order.size());
            std::vector<std::uint64_t> subtreeAlloc(order.size());
            for (std::size_t i = 0; i < order.size(); ++i) {
                subtreeBytes[i] = order[i]->bytes.load(std::memory_order_relaxed);
                subtreeAlloc[i] = order[i]->allocBytes.load(std::memory_order_relaxed);
            }
            for (std::size_t i = order.size(); i-- > 1;) {
                auto p = static_cast<std::size_t>(parentIndex[i]);
                subtreeBytes[p] += subtreeBytes[i];
                subtreeAlloc[p] += subtreeAlloc[i];
            }
            for (std::size_t i = 0; i < order.size(); ++i) {
                Node* n = order[i];
                FolderInfo& rec = folders.AppendStored(n->name, n->level, parentIndex[i]);
                rec.dSize = static_cast<double>(subtreeBytes[i]);
                rec.dAllocSize = static_cast<double>(subtreeAlloc[i]);
                if (n->level <= 1) {
                    rec.hItem = n->item;
                } else {
                    TreeItem parentItem = folders[static_cast<std::size_t>(parentIndex[i])].hItem;
                    rec.hItem = m_sink.InsertItem(rec.strName, parentItem);
                    m_sink.SetItemData(rec.hItem, static_cast<ItemData>(rec.hItem));
                }
            }
        }
        result.unreadable = std::move(m_unreadable);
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

    std::mutex m_unreadableMutex;
    std::vector<std::string> m_unreadable;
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
