#include "scan/ScanWorker.h"

#include <algorithm>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/FileSystem.h"
#include "scan/LargestFiles.h"
#include "scan/ScanResult.h"
#include "scan/ScanSetup.h"
#include "scan/ScanSink.h"
#include "scan/ScanThreads.h"
#include "scan/TextHelpers.h"
#include "scan/WalkSteps.h"

namespace tamrisk {

std::atomic<int> g_bScanning{0};

namespace {

using Handle = FileSystem::Handle;

// The open directories of the current chain, root first, with the identity of every level. The
// walk is depth first, so the parent of the next folder is always on the chain. Only a bounded
// number stay open, so that a tree of thousands of levels runs under a small descriptor limit: a
// level whose descriptor was given up is reached again from a deeper or a higher open one.
class DirChain {
  public:
    DirChain(FileSystem& fs, long maxOpen) : m_fs(fs), m_maxOpen(std::max(maxOpen, 2L)) {}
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
        Opened(static_cast<std::size_t>(level));
        if (m_open > m_maxOpen) {
            // Give up the shallowest one but the root: climbing back to it is the rarest.
            for (std::size_t i = m_firstOpen; i < static_cast<std::size_t>(level); ++i) {
                if (m_levels[i].fd != FileSystem::kInvalid) {
                    CloseLevel(m_levels[i]);
                    m_firstOpen = i + 1;
                    return;
                }
            }
            m_firstOpen = static_cast<std::size_t>(level);
        }
    }

    // The directory at `level`, which must be on the chain; closes everything deeper, which the
    // walk has left. `nameAt(k)` gives the name of the chain's folder at level k.
    template <typename NameAt>
    Handle Get(int level, NameAt&& nameAt) {
        auto want = static_cast<std::size_t>(level);
        if (m_levels[want].fd == FileSystem::kInvalid) {
            Reopen(want, nameAt);
        }
        Truncate(want + 1);
        return m_levels[want].fd;
    }

    const FileIdentity& IdAt(int level) const {
        return m_levels[static_cast<std::size_t>(level)].id;
    }

    // Whether a folder of the chain's levels 0 to depth - 1 has this identity.
    bool HasAncestor(int depth, const FileIdentity& id) const {
        for (int k = 0; k < depth && static_cast<std::size_t>(k) < m_levels.size(); ++k) {
            if (m_levels[static_cast<std::size_t>(k)].id == id) {
                return true;
            }
        }
        return false;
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

    // A level below the root was opened: the shallowest open one may be it now.
    void Opened(std::size_t level) {
        if (level > 0) {
            m_firstOpen = std::min(m_firstOpen, level);
        }
    }

    template <typename NameAt>
    void Reopen(std::size_t want, NameAt&& nameAt) {
        ReopenFrom from;
        // Climb from the shallowest open level below `want`, or go down from the nearest above
        // (the root, which stays open, when none lies between). No level between the root and
        // m_firstOpen is open, so a chain of closed levels is not searched.
        for (std::size_t k = std::max(want + 1, m_firstOpen); k < m_levels.size(); ++k) {
            if (m_levels[k].fd != FileSystem::kInvalid) {
                from.below = m_levels[k].fd;
                from.belowLevel = static_cast<int>(k);
                break;
            }
        }
        for (std::size_t k = want; k-- > 0;) {
            if (k < m_firstOpen) {
                k = 0;
            }
            if (m_levels[k].fd != FileSystem::kInvalid) {
                from.above = m_levels[k].fd;
                from.aboveLevel = static_cast<int>(k);
                break;
            }
        }
        std::string name;
        Handle fd = ReopenChainFolder(
            m_fs, from, static_cast<int>(want),
            [&](int k) {
                name.assign(nameAt(k));
                return name.c_str();
            },
            [&](int k) { return m_levels[static_cast<std::size_t>(k)].id; });
        if (fd != FileSystem::kInvalid) {
            m_levels[want].fd = fd;
            ++m_open;
            Opened(want);
        }
    }

    FileSystem& m_fs;
    long m_maxOpen;
    long m_open = 0;
    std::vector<Level> m_levels;
    std::size_t m_firstOpen = 1;  // no level from 1 to this one, exclusive, is open
};

// A directory this walk opened and has not yet handed to its chain: closed on every way out.
struct OpenDir {
    OpenDir(FileSystem& fs, Handle handle) : m_fs(fs), fd(handle) {}
    ~OpenDir() {
        if (fd != FileSystem::kInvalid) {
            m_fs.Close(fd);
        }
    }
    OpenDir(const OpenDir&) = delete;
    OpenDir& operator=(const OpenDir&) = delete;
    Handle Release() { return std::exchange(fd, FileSystem::kInvalid); }

    FileSystem& m_fs;
    Handle fd;
};

struct IdentityHash {
    std::size_t operator()(const FileIdentity& id) const {
        return std::hash<std::uint64_t>()(id.inode * 0x9E3779B97F4A7C15ull ^ id.device);
    }
};

// What the one-thread walk finds beside the totals. It meets the files in pre-order, so a linked
// file counts where it is first met, and a folder's reference is its record's index.
class OneThreadFindings {
  public:
    explicit OneThreadFindings(std::size_t largest) : m_largest(largest, std::less<>()) {}

    bool WantsLargest(std::uint64_t size) const { return m_largest.Wants(size); }
    void OfferLargest(std::uint64_t size, std::uint64_t allocSize, std::uintptr_t folder,
                      std::uint32_t ordinal, std::string_view name) {
        m_largest.Offer(size, allocSize, folder, ordinal, name);
    }
    bool CountsLinkedFile(const EntryStat& st, std::uint64_t, std::uintptr_t, std::uint32_t,
                          std::string_view) {
        if (m_seen.insert(FileIdentity{st.device, st.inode}).second) {
            return true;
        }
        m_linkBytes += st.size;
        ++m_linkFiles;
        return false;
    }
    void CountKind(std::string_view name, std::uint64_t size, std::uint64_t allocSize) {
        m_kinds.AddFile(name, size, allocSize);
    }

    // Into the result, once the walk is over.
    void Store(ScanResult& result) {
        m_largest.MoveRankedInto(result.largestFiles);
        result.hardLinkBytes = m_linkBytes;
        result.hardLinkFiles = m_linkFiles;
        result.kinds = m_kinds.Finish();
    }

  private:
    LargestFiles<std::less<>> m_largest;
    std::unordered_set<FileIdentity, IdentityHash> m_seen;  // files of several links met so far
    std::uint64_t m_linkBytes = 0;
    std::int64_t m_linkFiles = 0;
    KindTally m_kinds;
};

// The one-thread walk, exactly in the order of the records: take the next pending folder, give
// it its record and item, list it, count its files, queue its sub-folders in front of everything
// that waits, and move the depth on. A folder's totals are final when the walk leaves its
// subtree; they are then added to its parent's.
class OneThreadWalk {
  public:
    explicit OneThreadWalk(ScanSetup& setup)
        : m_setup(setup),
          m_folders(setup.result.m_folders),
          m_fs(setup.fs),
          m_sink(*setup.params->pSink),
          m_progress(setup.params->pProgress),
          m_chain(setup.fs, PlanDescriptors(1).keep),
          m_findings(setup.request.options.largestFiles) {}

    void Run() {
        m_pending.push_back(m_folders.Names().StoreTerminated(m_setup.request.folder));
        while (!m_pending.empty() && !m_setup.Cancelled()) {
            const std::string_view p = m_pending.back();
            m_pending.pop_back();
            EnterPath(p);
            ShowProgress();
            FolderInfo& rec = CreateRecord(p);
            DirIdentity id;
            FileTally tally;
            OpenDir dir(m_fs, OpenFolder(p, &id, tally));
            m_found.clear();
            if (dir.fd != FileSystem::kInvalid && !ListFolder(dir.fd, id.id.device, tally)) {
                m_interrupted = true;
            }
            if (m_export) {
                ExportFolder(rec.strName, dir.fd != FileSystem::kInvalid, id.id.device, tally);
            }
            CountFiles(tally);
            rec.nFiles = FolderInfo::OwnFiles(static_cast<std::uint64_t>(tally.files));
            rec.nOwnNewest = tally.newest;
            if (tally.incomplete) {
                MarkIncomplete(rec);
            }
            if (dir.fd != FileSystem::kInvalid && !m_found.empty()) {
                m_chain.Set(m_depth, dir.Release(), id.id);
            }
            QueueSubfolders();
            Advance(m_found.size());
            ++m_created;
        }
        // A cancel leaves the ancestors of the next pending folder open: their totals are what
        // was found below them.
        for (int level = m_depth - 1; level >= 0; --level) {
            CloseLevel(level);
        }
        for (; m_export && !m_exportDevices.empty(); m_exportDevices.pop_back()) {
            m_export->LeaveFolder();
        }
        m_findings.Store(m_setup.result);
    }

    std::int64_t Files() const { return m_fileCounter; }
    std::int64_t Folders() const { return m_folderCounter; }
    bool Partial() const { return m_interrupted || !m_pending.empty(); }

  private:
    struct Level {
        std::int32_t record = 0;
        ByteTotals subtree;  // of the files found below the level's folder so far
        std::uint32_t newest = kNoTime;
    };

    // Makes m_path the path of the next folder, whose name is `name`, at the current depth: the
    // path of its parent, which the walk has just left or read, and the name.
    void EnterPath(std::string_view name) {
        if (m_depth == 0) {
            m_path.assign(name);
        } else {
            m_path.resize(m_pathEnds[static_cast<std::size_t>(m_depth) - 1]);
            AppendPathName(m_path, name);
        }
        if (static_cast<std::size_t>(m_depth) >= m_pathEnds.size()) {
            m_pathEnds.resize(static_cast<std::size_t>(m_depth) + 1);
        }
        m_pathEnds[static_cast<std::size_t>(m_depth)] = m_path.size();
    }

    void ShowProgress() {
        if (m_setup.request.showFolder) {
            if (const auto now = FolderTextPace::Clock::now(); m_textPace.Due(now)) {
                m_textPace.Told(now, now);  // m_path is kept as the walk goes: nothing to build
                m_sink.ShowText(m_path);
            }
        }
        if (int position = m_setup.Position(m_countedClusters); position >= 0) {
            m_sink.ShowPosition(position);
        }
    }

    Level& LevelAt(int depth) {
        if (static_cast<std::size_t>(depth) >= m_levels.size()) {
            m_levels.resize(static_cast<std::size_t>(depth) + 1);
        }
        return m_levels[static_cast<std::size_t>(depth)];
    }

    // The record and the tree item of the next folder, at the current depth.
    FolderInfo& CreateRecord(std::string_view name) {
        Level& level = LevelAt(m_depth);
        level.record = m_created;
        level.subtree = {};
        level.newest = kNoTime;
        FolderInfo* rec;
        TreeItem item;
        if (m_depth == 0) {
            rec = &m_folders.AppendStored(name, 0, -1);
            item = m_sink.InsertItem(rec->strName, TreeItem::kNone);
            m_sink.SetItemData(item, static_cast<ItemData>(item));
            m_sink.SetItemImage(item, m_setup.rootImage, m_setup.rootImage);
        } else {
            std::int32_t parent = m_levels[static_cast<std::size_t>(m_depth) - 1].record;
            rec = &m_folders.AppendStored(name, m_depth, parent);
            item =
                m_sink.InsertItem(rec->strName, m_folders[static_cast<std::size_t>(parent)].hItem);
            m_sink.SetItemData(item, static_cast<ItemData>(item));
            if (m_depth == 1) {
                m_sink.EnsureVisible(item);
            }
        }
        rec->hItem = item;
        return *rec;
    }

    // Opens the folder relative to its parent; kInvalid when it is gone, is not entered, or
    // cannot be read (which leaves it incomplete).
    Handle OpenFolder(std::string_view name, DirIdentity* id, FileTally& tally) {
        FileSystem::Opened opened;
        if (m_depth == 0) {
            opened = m_fs.OpenPath(m_setup.request.folder);
        } else {
            Handle parent = m_chain.Get(m_depth - 1, [&](int level) {
                return m_folders[static_cast<std::size_t>(
                                     m_levels[static_cast<std::size_t>(level)].record)]
                    .strName;
            });
            // Names are stored with a NUL after them.
            opened = parent == FileSystem::kInvalid
                         ? FileSystem::Opened{FileSystem::kInvalid, EBADF}
                         : m_fs.OpenAt(parent, name.data());
        }
        if (opened.handle == FileSystem::kInvalid) {
            tally.incomplete = !OpenFailureMeansGone(opened.error);
            return FileSystem::kInvalid;
        }
        if (m_fs.Identify(opened.handle, id) != 0) {
            m_fs.Close(opened.handle);
            tally.incomplete = true;
            return FileSystem::kInvalid;
        }
        if (m_depth == 0) {
            m_rootDevice = id->id.device;
            return opened.handle;
        }
        const std::uint64_t parentDevice = m_chain.IdAt(m_depth - 1).device;
        FolderVerdict verdict = JudgeFolder(
            m_fs, *id, parentDevice, m_rootDevice, m_setup.request.options.crossFileSystems,
            [&](const FileIdentity& same) { return m_chain.HasAncestor(m_depth, same); });
        if (verdict == FolderVerdict::kNotEntered) {
            m_fs.Close(opened.handle);
            if (m_export) {
                m_notEntered =
                    id->id.device != m_rootDevice && m_fs.IsPseudoFileSystem(id->id.device)
                        ? NotEntered::kKernel
                        : NotEntered::kOther;
            }
            return FileSystem::kInvalid;
        }
        return opened.handle;
    }

    // Tells the export of the folder just read at the current depth, once the export has left
    // the folders that the walk has left.
    void ExportFolder(std::string_view name, bool opened, std::uint64_t device,
                      const FileTally& tally) {
        for (; m_exportDevices.size() > static_cast<std::size_t>(m_depth);
             m_exportDevices.pop_back()) {
            m_export->LeaveFolder();
        }
        if (m_notEntered != NotEntered::kNo) {
            m_export->NotEntered(name, m_notEntered == NotEntered::kKernel);
            m_notEntered = NotEntered::kNo;
            return;
        }
        if (!opened) {
            device = m_exportDevices.empty() ? 0 : m_exportDevices.back();
        }
        m_export->EnterFolder(name, device, tally.incomplete);
        if (!m_exportText.empty()) {
            m_export->Entries(m_exportText);
            m_exportText.clear();
        }
        m_exportDevices.push_back(device);
    }

    // Lists the open folder: files into `tally`, sub-folders into m_found. False when a cancel
    // stopped it.
    bool ListFolder(Handle fd, std::uint64_t device, FileTally& tally) {
        EntryPlace place{fd, static_cast<std::uintptr_t>(m_created), {}};
        if (m_export) {
            place.exported = &m_exportText;
            place.device = device;
        }
        if (m_setup.ExcludesByPath()) {
            m_folderPath = m_setup.ExclusionPath(m_path);
            place.folderPath = m_folderPath;
        }
        std::uint32_t ordinal = 0;
        auto now = [](const DirEntry&) { return false; };
        for (;;) {
            if (m_setup.Cancelled()) {
                return false;
            }
            int n = m_fs.ReadPage(fd, m_page);
            if (n <= 0) {
                tally.incomplete = tally.incomplete || n < 0;
                return true;
            }
            for (const DirEntry& e : m_page.entries) {
                if (m_setup.Cancelled()) {
                    return false;
                }
                if (ExamineEntry(m_fs, m_setup.rules, place, e, ordinal++, tally, m_findings,
                                 now) == EntryStep::kFolder) {
                    m_found.push_back(m_folders.Names().StoreTerminated({e.name, e.length}));
                }
            }
        }
    }

    void CountFiles(const FileTally& tally) {
        Level& level = m_levels[static_cast<std::size_t>(m_depth)];
        level.subtree.Add(tally.totals);
        level.newest = std::max(level.newest, tally.newest);
        m_fileCounter += tally.files;
        m_folderCounter += static_cast<std::int64_t>(m_found.size());
        m_countedClusters += tally.clusters;
        if (m_progress) {
            m_progress->folders.fetch_add(1, std::memory_order_relaxed);
            m_progress->files.fetch_add(tally.files, std::memory_order_relaxed);
            m_progress->bytes.fetch_add(static_cast<std::uint64_t>(tally.totals.bytes),
                                        std::memory_order_relaxed);
        }
    }

    void MarkIncomplete(const FolderInfo& rec) {
        m_setup.result.unreadable.push_back(m_path);
        m_sink.SetItemImage(rec.hItem, kImageIncompleteFolder, kImageIncompleteFolder);
    }

    // The sub-folders go in ahead of everything that was waiting, the first one on top.
    void QueueSubfolders() { m_pending.insert(m_pending.end(), m_found.rbegin(), m_found.rend()); }

    // Keeps the depth at the level of the next pending folder, closing every folder whose
    // subtree is now read.
    void Advance(std::size_t subfolders) {
        --Remaining(m_depth);
        if (subfolders > 0) {
            ++m_depth;
            Remaining(m_depth) = subfolders;
            return;
        }
        CloseLevel(m_depth);
        while (m_depth >= 0 && Remaining(m_depth) == 0) {
            --m_depth;
            if (m_depth >= 0) {
                CloseLevel(m_depth);
            }
        }
    }

    std::uint64_t& Remaining(int depth) {
        if (static_cast<std::size_t>(depth) >= m_remaining.size()) {
            m_remaining.resize(static_cast<std::size_t>(depth) + 1);
        }
        return m_remaining[static_cast<std::size_t>(depth)];
    }

    // The folder at `level` is read with its whole subtree: its totals are final.
    void CloseLevel(int level) {
        const Level& l = m_levels[static_cast<std::size_t>(level)];
        FolderInfo& rec = m_folders[static_cast<std::size_t>(l.record)];
        rec.dSize = static_cast<double>(l.subtree.bytes);
        rec.dAllocSize = static_cast<double>(l.subtree.allocBytes);
        rec.nNewest = l.newest;
        if (level > 0) {
            Level& parent = m_levels[static_cast<std::size_t>(level) - 1];
            parent.subtree.Add(l.subtree);
            parent.newest = std::max(parent.newest, l.newest);
        }
    }

    ScanSetup& m_setup;
    FolderArray& m_folders;
    FileSystem& m_fs;
    ScanSink& m_sink;
    ScanProgress* m_progress;
    DirChain m_chain;

    std::int64_t m_fileCounter = 0;
    std::int64_t m_folderCounter = 0;
    std::uint64_t m_countedClusters = 0;
    int m_depth = 0;
    std::int32_t m_created = 0;
    std::vector<std::uint64_t> m_remaining{1};
    std::vector<Level> m_levels;
    // The names of the pending folders, with the next one at the back. Names are stored in the
    // result's pool as they are found (with a NUL, for opening them), so a pending folder costs
    // its view alone, and its path is built only when it is read.
    std::vector<std::string_view> m_pending;
    std::vector<std::string_view> m_found;  // of the sub-folders of the folder being read
    std::string m_path;                     // of the folder being read
    std::vector<std::size_t> m_pathEnds;    // m_path's length at each level of the chain
    FolderTextPace m_textPace;
    DirPage m_page;
    std::uint64_t m_rootDevice = 0;
    bool m_interrupted = false;
    OneThreadFindings m_findings;
    std::string m_folderPath;  // of the folder being listed, for exclusions by path

    // The export, where there is one: the folder being read, not entered; the entries of its
    // listing; the device of each folder the export has entered and not yet left.
    enum class NotEntered { kNo, kOther, kKernel };
    WalkExport* m_export = m_setup.request.exportTo;
    NotEntered m_notEntered = NotEntered::kNo;
    std::string m_exportText;
    std::vector<std::uint64_t> m_exportDevices;
};

}  // namespace

unsigned ScanFolderTreeOneThread(ScanParams* params) {
    return RunWalk<OneThreadWalk>(params);
}

unsigned ScanFolderTree(ScanParams* params) {
    const int threads = ScanThreadsToRun(params->request.threads);
    if (threads == 1) {
        return ScanFolderTreeOneThread(params);
    }
    return ScanFolderTreeParallel(params, threads);
}

}  // namespace tamrisk
