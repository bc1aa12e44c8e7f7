#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tamrisk {

// A file that may belong to the largest-files list, while the walk runs.
struct FileCandidate {
    std::uint64_t size = 0;
    std::uint64_t allocSize = 0;
    std::uintptr_t folder = 0;  // the walk's own reference to the file's folder
    std::uint32_t ordinal = 0;  // the entry's place in its folder's listing
    std::string name;
};

// Larger first; among equal sizes the one met first in pre-order: `folderBefore(a, b)` tells
// whether folder a precedes folder b, and within one folder the listing decides.
template <typename FolderBefore>
bool RanksBefore(const FileCandidate& a, const FileCandidate& b, const FolderBefore& folderBefore) {
    if (a.size != b.size) {
        return a.size > b.size;
    }
    if (a.folder != b.folder) {
        return folderBefore(a.folder, b.folder);
    }
    return a.ordinal < b.ordinal;
}

// The `capacity` files that rank first of all those offered, kept in a heap whose top is the one
// that ranks last. A file smaller than that one costs one comparison; one that enters costs
// O(log capacity) and its name.
template <typename FolderBefore>
class LargestFiles {
  public:
    LargestFiles(std::size_t capacity, FolderBefore before)
        : m_capacity(capacity), m_before(std::move(before)) {}

    // Whether a file of `size` bytes may enter; only then is Offer worth its arguments.
    bool Wants(std::uint64_t size) const {
        return m_capacity != 0 && (m_heap.size() < m_capacity || size >= m_heap.front().size);
    }

    void Offer(std::uint64_t size, std::uint64_t allocSize, std::uintptr_t folder,
               std::uint32_t ordinal, std::string_view name) {
        auto laterRank = [this](const FileCandidate& a, const FileCandidate& b) {
            return RanksBefore(a, b, m_before);
        };
        if (m_heap.size() == m_capacity) {
            FileCandidate probe{size, allocSize, folder, ordinal, {}};
            if (!RanksBefore(probe, m_heap.front(), m_before)) {
                return;
            }
            std::pop_heap(m_heap.begin(), m_heap.end(), laterRank);
            m_heap.pop_back();
        }
        m_heap.push_back({size, allocSize, folder, ordinal, std::string(name)});
        std::push_heap(m_heap.begin(), m_heap.end(), laterRank);
    }

    // What was kept, in no order.
    std::vector<FileCandidate>& Kept() { return m_heap; }

    // What was kept, best first, appended to a result's list; for walks whose folder reference is
    // the folder's record index.
    template <typename Entry>
    void MoveRankedInto(std::vector<Entry>& out) {
        std::sort(m_heap.begin(), m_heap.end(),
                  [this](const FileCandidate& a, const FileCandidate& b) {
                      return RanksBefore(a, b, m_before);
                  });
        for (FileCandidate& c : m_heap) {
            out.push_back(
                {c.size, c.allocSize, static_cast<std::int32_t>(c.folder), std::move(c.name)});
        }
        m_heap.clear();
    }

  private:
    std::size_t m_capacity;
    FolderBefore m_before;
    std::vector<FileCandidate> m_heap;
};

}  // namespace tamrisk
