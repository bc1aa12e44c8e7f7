/*
 * Groups the indexes of sub-folders by parent with a counting sort. The first pass checks parents
 * and counts children, a running sum turns the counts into offsets, and the second pass places the
 * indexes. After a false return m_begin holds unsummed counts, so lookups need a Build that
 * returned true.
 */
#include "document/RecordChildren.h"

namespace tamrisk {

bool RecordChildren::Build(const FolderArray& folders, std::size_t* bad) {
    const std::size_t n = folders.size();
    m_begin.assign(n + 1, 0);
    for (std::size_t i = 1; i < n; ++i) {
        const FolderInfo& r = folders[i];
        if (FolderArray::IsFree(r)) {
            continue;
        }
        const std::int32_t p = r.nParent;
        if (p < 0 || static_cast<std::size_t>(p) >= n || static_cast<std::size_t>(p) == i ||
            FolderArray::IsFree(folders[static_cast<std::size_t>(p)])) {
            if (bad) {
                *bad = i;
            }
            return false;
        }
        ++m_begin[static_cast<std::size_t>(p) + 1];
    }
    // With parents 0, 0 and 1 for records 1 to 3, the counts 0,2,1,0,0 become the offsets
    // 0,2,3,3,3.
    for (std::size_t i = 0; i < n; ++i) {
        m_begin[i + 1] += m_begin[i];
    }
    m_kids.assign(m_begin[n], 0);
    std::vector<std::uint32_t> cursor(m_begin.begin(), m_begin.end() - 1);
    for (std::size_t i = 1; i < n; ++i) {
        if (!FolderArray::IsFree(folders[i])) {
            m_kids[cursor[static_cast<std::size_t>(folders[i].nParent)]++] =
                static_cast<std::uint32_t>(i);
        }
    }
    return true;
}

}  // namespace tamrisk
