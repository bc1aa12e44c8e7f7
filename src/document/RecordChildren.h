#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "scan/FolderInfo.h"

namespace tamrisk {

// The sub-folders of every record of a folder array, each folder's in index order (which among
// siblings is their listing order, whatever changes in place did to the slots). Built in one pass
// over the records; free slots have none and are nobody's.
class RecordChildren {
  public:
    // False when a live record's parent is out of range, free or itself (the array is then no
    // tree); `bad` is that record.
    bool Build(const FolderArray& folders, std::size_t* bad = nullptr);

    std::span<const std::uint32_t> Of(std::size_t record) const {
        return {m_kids.data() + m_begin[record], m_begin[record + 1] - m_begin[record]};
    }
    std::span<std::uint32_t> Of(std::size_t record) {
        return {m_kids.data() + m_begin[record], m_begin[record + 1] - m_begin[record]};
    }
    std::size_t Count(std::size_t record) const { return m_begin[record + 1] - m_begin[record]; }

  private:
    std::vector<std::uint32_t> m_begin;
    std::vector<std::uint32_t> m_kids;
};

}  // namespace tamrisk
