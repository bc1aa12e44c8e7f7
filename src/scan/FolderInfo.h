#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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
};

// The records of one scan in pre-order, root first, with the bytes of their names. Owns both.
class FolderArray {
  public:
    std::size_t size() const { return m_records.size(); }
    bool empty() const { return m_records.empty(); }
    FolderInfo& operator[](std::size_t i) { return m_records[i]; }
    const FolderInfo& operator[](std::size_t i) const { return m_records[i]; }

    // Appends a record whose name is copied into the array's pool.
    FolderInfo& Append(std::string_view name, std::int32_t level, std::int32_t parent);
    // Appends a record whose name already lives in the array's pool.
    FolderInfo& AppendStored(std::string_view storedName, std::int32_t level, std::int32_t parent);

    StringPool& Names() { return m_names; }

    // The full path of record `index`: the root's name, then each name below it after a '/'.
    std::string PathOf(std::size_t index) const;

    void Clear();
    std::size_t MemoryUsage() const;

  private:
    ChunkedVector<FolderInfo> m_records;
    StringPool m_names;
};

}  // namespace tamrisk
