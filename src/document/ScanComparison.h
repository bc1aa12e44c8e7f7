#pragma once

// What changed between an earlier result (a saved scan, say) and the current one, folder by
// folder: folders are the same folder when their paths from the root are the same (the two
// roots are each other's, whatever their paths), so a folder renamed is one gone and one new.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/TreeCtrl.h"
#include "scan/FolderInfo.h"

namespace tamrisk {

class ScanComparison {
  public:
    // A folder of the earlier result that the current one lacks, the topmost of what went with
    // it: its record there, and the current record of its parent (which is still there).
    struct Vanished {
        std::int32_t earlier;
        std::int32_t currentParent;
    };

    // Matches the two results' folders. Both must be whole trees (as a scan or a reader leaves
    // them, or as changes in place keep them); a result without folders matches nothing.
    static ScanComparison Compare(const FolderArray& current, const FolderArray& earlier);

    // The earlier record of current record `index`, or -1 when the folder is new (and for a
    // free slot).
    std::int32_t EarlierOf(std::size_t index) const {
        return index < m_earlierOf.size() ? m_earlierOf[index] : -1;
    }
    // The current record of earlier record `index`, or -1 when it is gone.
    std::int32_t CurrentOf(std::size_t index) const {
        return index < m_currentOf.size() ? m_currentOf[index] : -1;
    }
    const std::vector<Vanished>& VanishedTops() const { return m_vanishedTops; }
    // Every folder gone, below the tops too.
    std::size_t VanishedCount() const { return m_vanishedCount; }
    std::size_t NewCount() const { return m_newCount; }

    // How much current folder `index` grew since: its total now less its total then (0 then for
    // a new folder), rounded totals when `byCluster`.
    double Growth(const FolderArray& current, const FolderArray& earlier, std::size_t index,
                  bool byCluster) const;

  private:
    std::vector<std::int32_t> m_earlierOf;
    std::vector<std::int32_t> m_currentOf;
    std::vector<Vanished> m_vanishedTops;
    std::size_t m_vanishedCount = 0;
    std::size_t m_newCount = 0;
};

// Orders the children of every item of `tree` (the current result's) by growth, the largest first;
// folders of equal growth in their listing order. `current` is the result whose records name
// the tree's items.
void SortTreeByGrowth(TreeCtrl& tree, const FolderArray& current, const FolderArray& earlier,
                      const ScanComparison& comparison, bool byCluster);

}  // namespace tamrisk
