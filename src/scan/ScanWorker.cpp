#include "scan/ScanWorker.h"

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileSystem.h"
#include "scan/ScanResult.h"
#include "scan/ScanSetup.h"
#include "scan/ScanSink.h"

namespace tamrisk {

std::atomic<int> g_bScanning{0};

namespace {

using Handle = FileSystem::Handle;

// The open directories of the current chain, root first. The walk is depth first, so the parent of
// the next folder is always on the chain. Only a bounded number stay open, so that a tree of
// thousands of levels runs under a small descriptor limit: a parent whose descriptor was given up
// is reached again through ".." from a deeper one (checked against its recorded identity), or,
// failing that, down from the root by name.
class DirChain {
  public:
    DirChain(FileSystem& fs, int maxOpen) : m_fs(fs), m_maxOpen(std::max(maxOpen, 2)) {}
    ~DirChain() { Truncate(0); }

    // Makes `fd` (identity `id`) the chain's directory at `level`.
    void Set(int level, Handle fd, const FileIdentity& id) {
        if (static_cast<std::size_t>(level) >= m_levels.size()) {
            m_levels.resize(static_cast<std::size_t>(level) + 1);
        }
        Level& l = m_levels[static_cast<std::size_t>(level)];
        CloseLevel(l);
        l.fd = fd;
        l.id = id;
        ++m_open;
        if (m_open > m_maxOpen) {
            // Give up the shallowest one but the root: climbing back to it is the rarest.
            for (std::size_t i = 1; i < static_cast<std::size_t>(level); ++i) {
                if (m_levels[i].fd != FileSystem::kInvalid) {
                    CloseLevel(m_levels[i]);
                    break;
                }
            }
        }
    }

    // The directory at `level`, which must be on the chain; closes everything deeper, which the
    // walk has left. `nameAt(k)` gives the name of the chain's folder at level k.
    template <typename NameAt>
    Handle Get(int level, NameAt nameAt) {
        auto want = static_cast<std::size_t>(level);
        if (m_levels[want].fd == FileSystem::kInvalid) {
            Reopen(want, nameAt);
        }
        Truncate(want + 1);
        return m_levels[want].fd;
    }

    void Truncate(std::size_t from) {
        for (std::size_t i = from; i < m_levels.size(); ++i) {
            CloseLevel(m_levels[i]);
        }
        if (from < m_levels.size()) {
            m_levels.resize(from);
        }
    }

  private:
    struct Level {
        Handle fd = FileSystem::kInvalid;
        FileIdentity id;
    };

    void CloseLevel(Level& l) {
        if (l.fd != FileSystem::kInvalid) {
            m_fs.Close(l.fd);
            l.fd = FileSystem::kInvalid;
            --m_open;
        }
    }

    template <typename NameAt>
    void Reopen(std::size_t want, NameAt nameAt) {
        // Climb from the shallowest open level below `want`.
        std::size_t from = want + 1;
        while (from < m_levels.size() && m_levels[from].fd == FileSystem::kInvalid) {
            ++from;
        }
        if (from < m_levels.size()) {
            Handle fd = m_levels[from].fd;
            bool own = false;
            for (std::size_t k = from; k > want; --k) {
                Handle up = m_fs.OpenParent(fd);
                if (own) {
                    m_fs.Close(fd);
                }
                fd = up;
                own = true;
                FileIdentity id;
                if (fd == FileSystem::kInvalid || !m_fs.Identify(fd, &id) ||
                    !(id == m_levels[k - 1].id)) {
                    if (fd != FileSystem::kInvalid) {
                        m_fs.Close(fd);
                    }
                    fd = FileSystem::kInvalid;
                    break;
                }
            }
            if (fd != FileSystem::kInvalid) {
                m_levels[want].fd = fd;
                ++m_open;
                return;
            }
        }
        // Down from the nearest open ancestor by name.
        std::size_t base = want;
        while (base > 0 && m_levels[base].fd == FileSystem::kInvalid) {
            --base;
        }
        Handle fd = m_levels[base].fd;
        if (fd == FileSystem::kInvalid) {
            return;
        }
        bool own = false;
        for (std::size_t k = base + 1; k <= want; ++k) {
            std::string name(nameAt(static_cast<int>(k)));
            Handle next = m_fs.OpenAt(fd, name.c_str());
            if (own) {
                m_fs.Close(fd);
            }
            fd = next;
            own = true;
            if (fd == FileSystem::kInvalid) {
                return;
            }
        }
        m_levels[want].fd = fd;
        ++m_open;
    }

    FileSystem& m_fs;
    int m_maxOpen;
    int m_open = 0;
    std::vector<Level> m_levels;
};

int DescriptorBudget() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return 256;
    }
    return static_cast<int>(std::clamp<rlim_t>(limit.rlim_cur / 4, 4, 256));
}

struct Pending {
    std::string path;
    std::size_t nameOffset;  // the record's name is path.substr(nameOffset)
};

}  // namespace

unsigned ScanFolderTreeOneThread(ScanParams* params) {
    ScanSetup setup(params);
    ScanResult& doc = setup.result;
    FolderArray& folders = doc.m_folders;
    FileSystem& fs = setup.fs;
    ScanSink& sink = *params->pSink;
    ScanProgress* progress = params->pProgress;

    std::int64_t fileCounter = 0;
    std::int64_t folderCounter = 0;
    std::uint64_t countedClusters = 0;
    int depth = 0;
    std::int32_t created = 0;
    std::vector<std::uint64_t> remainingPerLevel{1};
    std::vector<std::int32_t> recordPerLevel{0};
    // The pending folders with the next one at the back: a folder's sub-folders go in ahead of
    // everything that was waiting, in the order the listing returned them.
    std::vector<Pending> pending;
    pending.push_back({params->strFolder, 0});
    std::vector<std::string> found;  // names of the sub-folders of the folder being read

    bool wasCancelled = false;
    DirChain chain(fs, DescriptorBudget());
    FileIdentity rootId;
    DirPage page;
    EntryStat st;

    while (!pending.empty() && !setup.Cancelled()) {
        Pending p = std::move(pending.back());
        pending.pop_back();
        if (setup.showFolder) {
            sink.ShowText(p.path);
        }
        if (int position = setup.Position(countedClusters); position >= 0) {
            sink.ShowPosition(position);
        }
        if (static_cast<std::size_t>(depth) >= recordPerLevel.size()) {
            recordPerLevel.resize(static_cast<std::size_t>(depth) + 1);
        }
        recordPerLevel[static_cast<std::size_t>(depth)] = created;

        std::string_view name = std::string_view(p.path).substr(p.nameOffset);
        FolderInfo* rec;
        TreeItem item;
        if (depth == 0) {
            rec = &folders.Append(name, 0, -1);
            item = sink.InsertItem(rec->strName, TreeItem::kNone);
            sink.SetItemData(item, static_cast<ItemData>(item));
            sink.SetItemImage(item, setup.rootImage, setup.rootImage);
        } else {
            std::int32_t parent = recordPerLevel[static_cast<std::size_t>(depth) - 1];
            rec = &folders.Append(name, depth, parent);
            item = sink.InsertItem(rec->strName, folders[static_cast<std::size_t>(parent)].hItem);
            sink.SetItemData(item, static_cast<ItemData>(item));
            if (depth == 1) {
                sink.EnsureVisible(item);
            }
        }
        rec->hItem = item;

        // Open the folder relative to its parent; a folder on another device is not entered.
        Handle fd;
        if (depth == 0) {
            fd = fs.OpenPath(p.path);
        } else {
            Handle parentFd = chain.Get(depth - 1, [&](int level) {
                return folders[static_cast<std::size_t>(
                                   recordPerLevel[static_cast<std::size_t>(level)])]
                    .strName;
            });
            errno = 0;
            // The name is the path's tail, so the path's own NUL ends it.
            fd = parentFd == FileSystem::kInvalid
                     ? FileSystem::kInvalid
                     : fs.OpenAt(parentFd, p.path.c_str() + p.nameOffset);
        }
        FileIdentity id;
        if (fd != FileSystem::kInvalid) {
            if (!fs.Identify(fd, &id)) {
                fs.Close(fd);
                fd = FileSystem::kInvalid;
            } else if (depth == 0) {
                rootId = id;
            } else if (id.device != rootId.device) {
                fs.Close(fd);
                fd = FileSystem::kInvalid;
            }
        } else if (!OpenFailureMeansGone(errno)) {
            doc.unreadable.push_back(p.path);
        }

        std::uint64_t s = 0;
        std::uint64_t bytes = 0;
        std::uint64_t allocBytes = 0;
        std::uint64_t clusters = 0;
        std::int64_t files = 0;
        found.clear();
        bool readError = false;
        bool interrupted = false;
        while (fd != FileSystem::kInvalid) {
            if (setup.Cancelled()) {
                interrupted = true;
                break;
            }
            int n = fs.ReadPage(fd, page);
            if (n <= 0) {
                readError = n < 0;
                break;
            }
            bool cancelled = false;
            for (const DirEntry& e : page.entries) {
                if (setup.Cancelled()) {
                    cancelled = true;
                    break;
                }
                bool isDir = e.kind == EntryKind::kDirectory;
                bool statted = false;
                if (e.kind == EntryKind::kUnknown) {
                    if (!fs.StatAt(fd, e.name, &st)) {
                        continue;  // gone since the listing
                    }
                    isDir = st.isDirectory;
                    statted = true;
                }
                if (isDir) {
                    found.emplace_back(e.name, e.length);
                    ++s;
                    ++folderCounter;
                    continue;
                }
                if (!statted && !fs.StatAt(fd, e.name, &st)) {
                    continue;  // a file that vanished between listing and stat
                }
                std::uint64_t alloc = AllocatedSize(st.size, setup.clusterBytes);
                bytes += st.size;
                allocBytes += alloc;
                ++files;
                if (setup.clusterBytes != 0) {
                    clusters += alloc / setup.clusterBytes;
                }
            }
            if (cancelled) {
                interrupted = true;
                break;
            }
        }
        if (readError) {
            doc.unreadable.push_back(p.path);
        }
        // Every file counts for the folder and all its ancestors.
        if (files != 0) {
            auto size = static_cast<double>(bytes);
            auto allocSize = static_cast<double>(allocBytes);
            for (int j = 0; j <= depth; ++j) {
                FolderInfo& r =
                    folders[static_cast<std::size_t>(recordPerLevel[static_cast<std::size_t>(j)])];
                r.dSize += size;
                r.dAllocSize += allocSize;
            }
            fileCounter += files;
            countedClusters += clusters;
        }
        if (progress) {
            progress->folders.fetch_add(1, std::memory_order_relaxed);
            progress->files.fetch_add(files, std::memory_order_relaxed);
            progress->bytes.fetch_add(bytes, std::memory_order_relaxed);
        }

        if (fd != FileSystem::kInvalid) {
            if (s > 0) {
                chain.Set(depth, fd, id);
            } else {
                fs.Close(fd);
            }
        }
        for (auto it = found.rbegin(); it != found.rend(); ++it) {
            std::string path = p.path;
            if (path.empty() || path.back() != '/') {
                path += '/';
            }
            std::size_t offset = path.size();
            path += *it;
            pending.push_back({std::move(path), offset});
        }

        --remainingPerLevel[static_cast<std::size_t>(depth)];
        if (s > 0) {
            ++depth;
            if (static_cast<std::size_t>(depth) >= remainingPerLevel.size()) {
                remainingPerLevel.resize(static_cast<std::size_t>(depth) + 1);
            }
            remainingPerLevel[static_cast<std::size_t>(depth)] = s;
        } else {
            while (depth >= 0 && remainingPerLevel[static_cast<std::size_t>(depth)] == 0) {
                --depth;
            }
        }
        ++created;
        if (interrupted) {
            wasCancelled = true;
        }
    }

    setup.Finish(fileCounter, folderCounter, wasCancelled || !pending.empty());
    return 0;
}

int DefaultScanThreads() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        int n = CPU_COUNT(&set);
        if (n > 0) {
            return n;
        }
    }
    unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}

unsigned ScanFolderTree(ScanParams* params) {
    int threads = params->nThreads > 0 ? params->nThreads : DefaultScanThreads();
    if (threads == 1) {
        return ScanFolderTreeOneThread(params);
    }
    return ScanFolderTreeParallel(params, threads);
}

}  // namespace tamrisk
