#pragma once

// The steps that both walks share: examining one directory entry, judging a folder just opened,
// reaching a folder of the current chain again, and how many descriptors a walk may hold.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/FileSystem.h"
#include "scan/ExcludeRules.h"
#include "scan/FolderInfo.h"
#include "scan/ScanWorker.h"
#include "scan/WalkExport.h"

namespace tamrisk {

// Byte totals are added in 128 bits: three files of 2^63 bytes would wrap 64, and the records'
// doubles then come from one exact sum, whatever order the walk added in.
using WideBytes = unsigned __int128;

struct ByteTotals {
    WideBytes bytes = 0;
    WideBytes allocBytes = 0;

    void Add(const ByteTotals& other) {
        bytes += other.bytes;
        allocBytes += other.allocBytes;
    }
};

// What the files of one folder, or of a part of it, add up to.
struct FileTally {
    ByteTotals totals;
    std::uint64_t clusters = 0;  // for the progress position
    std::int64_t files = 0;
    std::uint32_t newest = kNoTime;  // of every file examined, counted or not (see StoredTime)
    bool incomplete = false;         // an entry could not be examined

    void AddFile(std::uint64_t size, std::uint64_t allocSize, std::uint32_t clusterBytes) {
        totals.bytes += size;
        totals.allocBytes += allocSize;
        ++files;
        if (clusterBytes != 0) {
            clusters += allocSize / clusterBytes;
        }
    }
};

// What a scan's options ask of every entry; fixed for the scan.
struct EntryRules {
    std::uint32_t clusterBytes = 0;
    const ExcludeRules* excludes = nullptr;  // null: nothing is left out
    bool hardLinksOnce = false;
    const WalkExport* exporter = nullptr;  // null: no export
};

// Where the entries being examined are: their folder's descriptor, the walk's own reference to
// that folder, and its path below the scanned folder (read only for exclusions by path); for an
// export, the buffer that takes the entries' text and the folder's device.
struct EntryPlace {
    FileSystem::Handle dir = FileSystem::kInvalid;
    std::uintptr_t folder = 0;
    std::string_view folderPath;
    std::string* exported = nullptr;  // set only with rules.exporter
    std::uint64_t device = 0;
};

// Each walk keeps its findings beyond the totals in a class of its own, with
//   bool WantsLargest(std::uint64_t size) const;
//   void OfferLargest(std::uint64_t size, std::uint64_t allocSize, std::uintptr_t folder,
//                     std::uint32_t ordinal, std::string_view name);
//   // A file of several links, met while hard links count once: true when it counts here.
//   bool CountsLinkedFile(const EntryStat& st, std::uint64_t allocSize, std::uintptr_t folder,
//                         std::uint32_t ordinal, std::string_view name);
//   // A file that counts, for the kinds.
//   void CountKind(std::string_view name, std::uint64_t size, std::uint64_t allocSize);

// Counts a file whose examination is done.
template <typename Findings>
void CountExaminedFile(const EntryRules& rules, const EntryPlace& place, const char* name,
                       std::uint32_t length, std::uint32_t ordinal, const EntryStat& st,
                       FileTally& tally, Findings& findings) {
    const std::uint64_t alloc = AllocatedSize(st.size, rules.clusterBytes);
    // Every link is as old as the file: the age of a folder does not depend on where a linked
    // file counts.
    tally.newest = std::max(tally.newest, StoredTime(st.mtime));
    if (place.exported) {
        // Every link is exported: readers of the export count them as they are told to.
        rules.exporter->AppendFile(*place.exported,
                                   {{name, length},
                                    st.size,
                                    alloc,
                                    st.device,
                                    st.inode,
                                    st.links,
                                    st.type != FileType::kRegular},
                                   place.device);
    }
    if (rules.hardLinksOnce && st.links > 1 &&
        !findings.CountsLinkedFile(st, alloc, place.folder, ordinal, {name, length})) {
        return;
    }
    tally.AddFile(st.size, alloc, rules.clusterBytes);
    findings.CountKind({name, length}, st.size, alloc);
    if (findings.WantsLargest(st.size)) {
        findings.OfferLargest(st.size, alloc, place.folder, ordinal, {name, length});
    }
}

// Examines and counts the file `name` of the place's folder. A file gone since the listing is
// left out; one that cannot be examined leaves its folder incomplete.
template <typename Findings>
void CountFileAt(FileSystem& fs, const EntryRules& rules, const EntryPlace& place, const char* name,
                 std::uint32_t length, std::uint32_t ordinal, FileTally& tally,
                 Findings& findings) {
    EntryStat st;
    int error = fs.StatAt(place.dir, name, &st);
    if (error == 0) {
        CountExaminedFile(rules, place, name, length, ordinal, st, tally, findings);
    } else if (error != ENOENT) {
        tally.incomplete = true;
        if (place.exported) {
            rules.exporter->AppendFileError(*place.exported, {name, length});
        }
    }
}

enum class EntryStep {
    kFolder,    // a sub-folder: the caller queues it
    kDone,      // counted, gone, or left the folder incomplete
    kDeferred,  // a file the caller examines later with CountFileAt
    kExcluded,  // left out by a pattern: neither counted nor entered
};

// The one step for every directory entry; `ordinal` is its place in the folder's listing. A file
// whose type the listing gave may be handed back for later (`defer(entry)` returns true) instead
// of being examined now.
template <typename Findings, typename Defer>
EntryStep ExamineEntry(FileSystem& fs, const EntryRules& rules, const EntryPlace& place,
                       const DirEntry& e, std::uint32_t ordinal, FileTally& tally,
                       Findings& findings, Defer&& defer) {
    if (rules.excludes && rules.excludes->Excludes(e.name, place.folderPath)) {
        if (place.exported) {
            rules.exporter->AppendLeftOut(*place.exported, {e.name, e.length});
        }
        return EntryStep::kExcluded;
    }
    switch (e.kind) {
        case EntryKind::kDirectory:
            return EntryStep::kFolder;
        case EntryKind::kUnknown: {
            EntryStat st;
            int error = fs.StatAt(place.dir, e.name, &st);
            if (error != 0 && error != ENOENT) {
                tally.incomplete = true;
                if (place.exported) {
                    rules.exporter->AppendFileError(*place.exported, {e.name, e.length});
                }
            }
            if (error != 0) {
                return EntryStep::kDone;
            }
            if (st.isDirectory) {
                return EntryStep::kFolder;
            }
            CountExaminedFile(rules, place, e.name, e.length, ordinal, st, tally, findings);
            return EntryStep::kDone;
        }
        case EntryKind::kOther:
            if (defer(e)) {
                return EntryStep::kDeferred;
            }
            CountFileAt(fs, rules, place, e.name, e.length, ordinal, tally, findings);
            return EntryStep::kDone;
    }
    return EntryStep::kDone;
}

// Whether a failed open means the folder is gone (not worth reporting) rather than unreadable:
// removed, or swapped for a file or a symbolic link since its parent was listed.
inline bool OpenFailureMeansGone(int error) {
    return error == ENOENT || error == ENOTDIR || error == ELOOP;
}

enum class FolderVerdict {
    kEnter,
    // Another file system (unless crossing them is asked for; a pseudo one never), or the folder
    // is its own ancestor: recorded, not read.
    kNotEntered,
};

// Judges a folder just opened below the root. `isAncestor(id)` tells whether a folder of the
// current chain has that identity; it is asked only of mount roots, where a folder can meet
// itself again (bind-mounted inside itself), so the walk pays for it only at mounts.
template <typename IsAncestor>
FolderVerdict JudgeFolder(FileSystem& fs, const DirIdentity& folder, std::uint64_t parentDevice,
                          std::uint64_t rootDevice, bool crossFileSystems,
                          IsAncestor&& isAncestor) {
    if (folder.id.device != rootDevice) {
        if (!crossFileSystems) {
            return FolderVerdict::kNotEntered;
        }
        if (folder.id.device != parentDevice && fs.IsPseudoFileSystem(folder.id.device)) {
            return FolderVerdict::kNotEntered;
        }
    }
    if (folder.mountRoot && isAncestor(folder.id)) {
        return FolderVerdict::kNotEntered;
    }
    return FolderVerdict::kEnter;
}

// Where a folder of the current chain can be reached from after its descriptor was given up:
// an open descendant to climb from through "..", and an open ancestor to go down from by name.
// Levels count from the scan root (0).
struct ReopenFrom {
    FileSystem::Handle below = FileSystem::kInvalid;
    int belowLevel = 0;
    bool consumeBelow = false;  // close `below` as the climb leaves it
    FileSystem::Handle above = FileSystem::kInvalid;
    int aboveLevel = 0;
};

// Whether the open directory `fd` is the folder the walk recorded as `id`.
inline bool IsRecordedFolder(FileSystem& fs, FileSystem::Handle fd, const FileIdentity& id) {
    DirIdentity found;
    return fs.Identify(fd, &found) == 0 && found.id == id;
}

// The climb of ReopenChainFolder: up from `from.below` through "..", every step checked against
// the identity recorded for its level, so that a folder moved meanwhile stops it. kInvalid when
// it stops.
template <typename IdAt>
FileSystem::Handle ClimbToChainFolder(FileSystem& fs, const ReopenFrom& from, int level,
                                      IdAt&& idAt) {
    FileSystem::Handle fd = from.below;
    bool own = from.consumeBelow;
    for (int k = from.belowLevel; k > level && fd != FileSystem::kInvalid; --k) {
        FileSystem::Opened up = fs.OpenParent(fd);
        if (own) {
            fs.Close(fd);
        }
        fd = up.handle;
        own = true;
        if (fd != FileSystem::kInvalid && !IsRecordedFolder(fs, fd, idAt(k - 1))) {
            fs.Close(fd);
            fd = FileSystem::kInvalid;
        }
    }
    return fd;
}

// The way down of ReopenChainFolder: from `from.above` through the names of the levels between.
// A name may lead elsewhere by now (the folder renamed and another one made in its place), so the
// folder reached must be the one recorded for `level`. kInvalid when it is not.
template <typename NameAt, typename IdAt>
FileSystem::Handle DescendToChainFolder(FileSystem& fs, const ReopenFrom& from, int level,
                                        NameAt&& nameAt, IdAt&& idAt) {
    FileSystem::Handle fd = from.above;
    bool own = false;
    for (int k = from.aboveLevel + 1; k <= level && fd != FileSystem::kInvalid; ++k) {
        FileSystem::Opened next = fs.OpenAt(fd, nameAt(k));
        if (own) {
            fs.Close(fd);
        }
        fd = next.handle;
        own = true;
    }
    if (!own || fd == FileSystem::kInvalid) {
        return FileSystem::kInvalid;
    }
    if (!IsRecordedFolder(fs, fd, idAt(level))) {
        fs.Close(fd);
        return FileSystem::kInvalid;
    }
    return fd;
}

// Opens the chain's folder at `level` again: up from `below`, else down from `above` through the
// names `nameAt(k)` (NUL-terminated) of the levels between; either way only the folder whose
// identity was recorded for that level (`idAt(k)`) is returned, never another one that took its
// place meanwhile. `belowLevel` lies deeper than `level`, `aboveLevel` higher. Returns a
// descriptor the caller owns, or kInvalid. `below` is closed when `consumeBelow` is set, whatever
// the outcome; `above` is never closed.
template <typename NameAt, typename IdAt>
FileSystem::Handle ReopenChainFolder(FileSystem& fs, const ReopenFrom& from, int level,
                                     NameAt&& nameAt, IdAt&& idAt) {
    if (from.below != FileSystem::kInvalid && from.belowLevel > level) {
        FileSystem::Handle fd = ClimbToChainFolder(fs, from, level, idAt);
        if (fd != FileSystem::kInvalid) {
            return fd;
        }
    } else if (from.consumeBelow && from.below != FileSystem::kInvalid) {
        fs.Close(from.below);
    }
    if (from.above == FileSystem::kInvalid) {
        return FileSystem::kInvalid;
    }
    return DescendToChainFolder(fs, from, level, nameAt, idAt);
}

// When a walk tells the folder being read. A display shows a path every few milliseconds at
// most, and a deep folder's path is long to build and to copy: a walk tells one when Due, so that
// the cost per folder does not grow with the depth. Building a path that takes long (a chain of a
// million levels) spaces the next one further out, so that it costs the walk a few percent.
class FolderTextPace {
  public:
    using Clock = std::chrono::steady_clock;

    bool Due(Clock::time_point now) const { return now >= m_next; }
    // A path was told at `now`; building it took until `built`.
    void Told(Clock::time_point now, Clock::time_point built) {
        m_next = now + std::max<Clock::duration>(kInterval, 20 * (built - now));
    }

    static constexpr std::chrono::milliseconds kInterval{5};

  private:
    Clock::time_point m_next{};
};

// How a walk of `threads` threads spends the process's descriptors: each thread holds its folder
// and a few more while it reopens one; `keep` more may stay open for folders whose sub-folders
// are still to be read. Half the limit is left to the rest of the process.
struct DescriptorPlan {
    int threads = 1;
    long keep = 4;
};
DescriptorPlan PlanDescriptors(int threads);

}  // namespace tamrisk
