#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/PageMemory.h"

namespace tamrisk {

// A growable array in fixed blocks of 2^Shift elements: indexing stays O(1), growth never copies
// or moves elements (references stay valid), and unused capacity is at most one block. Used for
// the per-folder arrays, where a std::vector's doubling would cost up to twice the memory. An
// element is constructed when it is appended, so the unused part of the last block is never
// written and costs nothing.
template <typename T, unsigned Shift = 12>
class ChunkedVector {
    static_assert(std::is_trivially_destructible_v<T>);

  public:
    static constexpr std::size_t kBlock = std::size_t{1} << Shift;

    ChunkedVector() = default;
    ChunkedVector(ChunkedVector&&) noexcept = default;
    ChunkedVector& operator=(ChunkedVector&&) noexcept = default;

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    T& operator[](std::size_t i) { return m_blocks[i >> Shift].get()[i & (kBlock - 1)]; }
    const T& operator[](std::size_t i) const {
        return m_blocks[i >> Shift].get()[i & (kBlock - 1)];
    }
    T& back() { return (*this)[m_size - 1]; }
    const T& back() const { return (*this)[m_size - 1]; }

    T& push_back(const T& value) {
        if ((m_size >> Shift) == m_blocks.size()) {
            m_blocks.emplace_back(static_cast<T*>(MapPages(BlockBytes())));
        }
        T* slot = std::construct_at(&m_blocks[m_size >> Shift].get()[m_size & (kBlock - 1)], value);
        ++m_size;
        return *slot;
    }

    void clear() {
        m_blocks.clear();
        m_blocks.shrink_to_fit();
        m_size = 0;
    }

    // Bytes held, including the unused tail of the last block.
    std::size_t MemoryUsage() const {
        return m_blocks.size() * BlockBytes() + m_blocks.capacity() * sizeof(void*);
    }

  private:
    // Whole pages: blocks are mapped apart from the heap, so that a result that goes leaves the
    // process at once rather than a heap of some thread that will not use it again.
    static std::size_t BlockBytes() { return RoundUpToPages(kBlock * sizeof(T)); }
    struct FreeBlock {
        void operator()(T* block) const { UnmapPages(block, BlockBytes()); }
    };

    std::vector<std::unique_ptr<T, FreeBlock>> m_blocks;
    std::size_t m_size = 0;
};

}  // namespace tamrisk
