/*
 * Keeps a scan's folder records in numbered slots and reuses the slots of removed folders. Free
 * puts a slot on a min-heap; Place takes the lowest one back out, or TakeFreeSlots claims several
 * at once for PlaceAt to fill. Other records never move, so their indices and parent links hold.
 * Freeing does not shrink the name pool: two byte counters record what was left behind, and
 * NamesWasteful judges by them.
 */
#include "scan/FolderInfo.h"

#include <algorithm>
#include <functional>

#include "platform/RadixSort.h"

namespace tamrisk {

FolderInfo& FolderArray::Append(std::string_view name, std::int32_t level, std::int32_t parent) {
    return AppendStored(m_names.Store(name), level, parent);
}

FolderInfo& FolderArray::AppendStored(std::string_view storedName, std::int32_t level,
                                      std::int32_t parent) {
    FolderInfo record;
    record.strName = storedName;
    record.nLevel = level;
    record.nParent = parent;
    m_nameBytes += storedName.size();
    return m_records.push_back(record);
}

std::int32_t FolderArray::Place(std::string_view storedName, std::int32_t level,
                                std::int32_t parent) {
    if (m_free.empty()) {
        AppendStored(storedName, level, parent);
        return static_cast<std::int32_t>(m_records.size() - 1);
    }
    // pop_heap moves the smallest slot to the back, where it can be popped: with 2, 5 and 9 free,
    // 2 is taken. std::greater must match the push in Free, or the heap order breaks.
    std::pop_heap(m_free.begin(), m_free.end(), std::greater<>());
    const std::uint32_t index = m_free.back();
    m_free.pop_back();
    return PlaceAt(index, storedName, level, parent);
}

std::int32_t FolderArray::PlaceAt(std::uint32_t slot, std::string_view storedName,
                                  std::int32_t level, std::int32_t parent) {
    FolderInfo& r = m_records[slot];
    r = FolderInfo{};
    r.strName = storedName;
    r.nLevel = level;
    r.nParent = parent;
    return static_cast<std::int32_t>(slot);
}

std::vector<std::uint32_t> FolderArray::TakeFreeSlots(std::size_t count) {
    std::vector<std::uint32_t> slots;
    if (count == 0 || m_free.empty()) {
        return slots;
    }
    // Sorted, what stays is a min-heap still.
    SortAscending(m_free, static_cast<std::uint32_t>(m_records.size()));
    // With slots 7, 2 and 5 free and a count of 2, the sorted list gives 2 and 5 and keeps 7.
    const auto taken = static_cast<std::ptrdiff_t>(std::min(count, m_free.size()));
    slots.assign(m_free.begin(), m_free.begin() + taken);
    m_free.erase(m_free.begin(), m_free.begin() + taken);
    return slots;
}

void FolderArray::Free(std::size_t index) {
    FolderInfo& r = m_records[index];
    // Counted before the reset below empties the name. A slot must not be freed twice, or the heap
    // would hand it to two records.
    m_unusedNameBytes += r.strName.size();
    r = FolderInfo{};
    r.nLevel = -1;
    r.nParent = -1;
    m_free.push_back(static_cast<std::uint32_t>(index));
    std::push_heap(m_free.begin(), m_free.end(), std::greater<>());
}

void FolderArray::AdoptNames(StringPool&& names, std::size_t usedBytes, std::size_t unusedBytes) {
    m_names.Adopt(std::move(names));
    m_nameBytes += usedBytes + unusedBytes;
    m_unusedNameBytes += unusedBytes;
}

bool FolderArray::NamesWasteful() const {
    return m_unusedNameBytes > (1u << 20) && m_unusedNameBytes * 2 > m_nameBytes;
}

// Walks the parent links twice: once to measure, once to fill a string of slashes from its end.
// Root "/home" with "a" and "b" below measures 6 + 2 + 2 = 10, gives "//home/a/b", and loses its
// first slash.
std::string FolderArray::PathOf(std::size_t index) const {
    std::size_t length = 0;
    for (std::int32_t i = static_cast<std::int32_t>(index); i >= 0;
         i = m_records[static_cast<std::size_t>(i)].nParent) {
        length += m_records[static_cast<std::size_t>(i)].strName.size() + 1;
    }
    std::string path(length, '/');
    std::size_t end = length;
    for (std::int32_t i = static_cast<std::int32_t>(index); i >= 0;
         i = m_records[static_cast<std::size_t>(i)].nParent) {
        std::string_view name = m_records[static_cast<std::size_t>(i)].strName;
        end -= name.size() + 1;
        path.replace(end + 1, name.size(), name);
    }
    path.erase(0, 1);
    // "/" as the root must not give "//name".
    std::string_view root = m_records[0].strName;
    // For root "/" and folder "usr" the path is "//usr" here; dropping the character at position 1
    // leaves "/usr".
    if (index != 0 && root.ends_with('/')) {
        path.erase(root.size(), 1);
    }
    return path;
}

void FolderArray::Clear() {
    m_records.clear();
    m_names.Clear();
    m_free.clear();
    m_free.shrink_to_fit();
    m_nameBytes = 0;
    m_unusedNameBytes = 0;
}

std::size_t FolderArray::MemoryUsage() const {
    return m_records.MemoryUsage() + m_names.MemoryUsage() +
           m_free.capacity() * sizeof(std::uint32_t);
}

}  // namespace tamrisk
