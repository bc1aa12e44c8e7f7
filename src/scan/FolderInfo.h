#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ChunkedVector.h"
#include "platform/StringPool.h"
#include "platform/TreeCtrl.h"

namespace tamrisk {

// The record of one scanned folder.
struct FolderInfo {
    // The scan root: the path as chosen, without a trailing separator. Any other folder: its own
    // name as the listing returned it. Points into the owning FolderArray's name pool.
    std::string_view strName;
    double dSize = 0.0;       // exact bytes of all files in this folder and below
    double dAllocSize = 0.0;  // the same with each file rounded up to whole clusters
    std::int32_t nLevel = 0;  // 0 for the root; 32-bit because real trees pass 32767 levels
    std::int32_t nParent = -1;
    TreeItem hItem = TreeItem::kNone;
    // Files directly in it, so that a result changed in place still knows its file count;
    // kManyFiles when there are too many to hold here.
    std::uint32_t nFiles = 0;
    // The newest modification time of the files directly in it, and of those in it and below
    // (see StoredTime); the first lets the second be found again when a sub-folder goes.
    std::uint32_t nOwnNewest = 0;
    std::uint32_t nNewest = 0;

    static constexpr std::uint32_t kManyFiles = std::numeric_limits<std::uint32_t>::max();
    static std::uint32_t OwnFiles(std::uint64_t files) {
        return files < kManyFiles ? static_cast<std::uint32_t>(files) : kManyFiles;
    }
};
static_assert(sizeof(FolderInfo) == 56, "the file count fills what was padding");

// A file's modification time as a record keeps it: whole seconds since 1970 UTC in 32 bits, so
// that a folder's two times cost 8 bytes. 0: no file. A time before 1970-01-01 00:00:01 counts
// as that second, one after 2106-02-07 06:28:15 as that one.
inline constexpr std::uint32_t kNoTime = 0;
inline constexpr std::uint32_t StoredTime(std::int64_t seconds) {
    if (seconds < 1) {
        return 1;
    }
    return seconds > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<std::uint32_t>(seconds);
}

// The records of one scan in pre-order, root first, with the bytes of their names. Owns both.
//
// A result changed in place (a subtree rescanned or gone to the trash) keeps its records where
// they are: a removed record's slot is marked free (nLevel -1) and given to a later record, lowest
// first, so that records placed in pre-order, like a scan's, get growing indices. Indices then
// no longer follow the pre-order of the whole tree, but among siblings they still follow the
// listing order. size() counts the slots.
class FolderArray {
  public:
    std::size_t size() const { return m_records.size(); }
    bool empty() const { return m_records.empty(); }
    std::size_t LiveCount() const { return m_records.size() - m_free.size(); }
    static bool IsFree(const FolderInfo& record) { return record.nLevel < 0; }
    FolderInfo& operator[](std::size_t i) { return m_records[i]; }
    const FolderInfo& operator[](std::size_t i) const { return m_records[i]; }

    // Appends a record whose name is copied into the array's pool.
    FolderInfo& Append(std::string_view name, std::int32_t level, std::int32_t parent);
    // Appends a record whose name already lives in the array's pool.
    FolderInfo& AppendStored(std::string_view storedName, std::int32_t level, std::int32_t parent);

    // Places a record whose name lives in the array's pool in the lowest free slot, or at the end.
    // Returns its index.
    std::int32_t Place(std::string_view storedName, std::int32_t level, std::int32_t parent);
    // The same in `slot`, one that TakeFreeSlots gave.
    std::int32_t PlaceAt(std::uint32_t slot, std::string_view storedName, std::int32_t level,
                         std::int32_t parent);
    // The slots that `count` calls of Place would take from the free ones, in that order (rising;
    // fewer when fewer are free), no longer free. The caller fills each as Place would.
    std::vector<std::uint32_t> TakeFreeSlots(std::size_t count);
    // Frees the record's slot (its name's bytes stay in the pool until CompactNames).
    void Free(std::size_t index);

    StringPool& Names() { return m_names; }
    // Takes over the blocks of another array's pool: views into them stay valid. `unusedBytes`
    // of them belong to no record of this array.
    void AdoptNames(StringPool&& names, std::size_t usedBytes, std::size_t unusedBytes);
    // Whether the pool holds more bytes of freed records than of live ones.
    bool NamesWasteful() const;
    // Copies every live record's name into a fresh pool and drops the old one; `moved(index,
    // name)` is told each record's new view (for whoever else points at the old bytes).
    template <typename Moved>
    void CompactNames(Moved moved) {
        StringPool fresh;
        std::size_t bytes = 0;
        for (std::size_t i = 0; i < m_records.size(); ++i) {
            FolderInfo& r = m_records[i];
            if (!IsFree(r)) {
                r.strName = fresh.Store(r.strName);
                bytes += r.strName.size();
                moved(i, r.strName);
            }
        }
        m_names = std::move(fresh);
        m_nameBytes = bytes;
        m_unusedNameBytes = 0;
    }

    // The full path of record `index`: the root's name, then each name below it after a '/'.
    std::string PathOf(std::size_t index) const;

    void Clear();
    std::size_t MemoryUsage() const;

  private:
    ChunkedVector<FolderInfo> m_records;
    StringPool m_names;
    std::vector<std::uint32_t> m_free;  // a min-heap of free slots
    std::size_t m_nameBytes = 0;        // of all names stored, freed or not
    std::size_t m_unusedNameBytes = 0;  // of freed records' names
};

}  // namespace tamrisk
