#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <type_traits>

#include "platform/PageMemory.h"

namespace tamrisk {

// An array that several threads grow at once, in whole blocks of 2^BlockShift elements, whose
// elements never move. A block that is no longer needed goes back to the system at once, before
// the array is destroyed. Elements start zero-filled, so T is a plain record.
//
// Storage is a series of mappings that double in size, so addressing stays O(1), no element is
// copied when the array grows, and at most half of what is mapped lies unused.
//
// Threading: ClaimBlocks may be called from any thread at any time. An element may be accessed by
// a thread once it has learnt the element's index from the claim (through the claiming thread, by
// whatever synchronises the two); different elements may be written at once.
template <typename T, unsigned BlockShift = 10>
class PagedArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

  public:
    static constexpr std::uint32_t kBlock = std::uint32_t{1} << BlockShift;
    // At most this many elements, so that every index fits an int32.
    static constexpr std::uint32_t kMaxElements = std::uint32_t{1} << 31;

    PagedArray() = default;
    PagedArray(const PagedArray&) = delete;
    PagedArray& operator=(const PagedArray&) = delete;
    ~PagedArray() {
        for (int s = 0; s < kSegments; ++s) {
            if (T* base = m_segments[static_cast<std::size_t>(s)].load()) {
                UnmapPages(base, SegmentBytes(s));
            }
        }
    }

    // Claims `blocks` consecutive whole blocks; returns the index of their first element. Throws
    // std::length_error past kMaxElements and std::bad_alloc when memory cannot be mapped.
    std::uint32_t ClaimBlocks(std::uint32_t blocks) {
        std::uint64_t first = m_nextBlock.fetch_add(blocks, std::memory_order_relaxed);
        if ((first + blocks) << BlockShift > kMaxElements) {
            throw std::length_error("too many folders for one scan");
        }
        auto begin = static_cast<std::uint32_t>(first << BlockShift);
        Map(begin, blocks << BlockShift);
        return begin;
    }

    // Makes elements `first` .. `first + count - 1` addressable without claiming them: for an
    // array that runs beside another one, index for index.
    void Map(std::uint32_t first, std::uint32_t count) {
        for (int s = SegmentOf(first); s <= SegmentOf(first + count - 1); ++s) {
            MapSegment(s);
        }
    }

    T& operator[](std::uint32_t index) {
        int s = SegmentOf(index);
        return m_segments[static_cast<std::size_t>(s)].load(
            std::memory_order_acquire)[index - SegmentStart(s)];
    }
    const T& operator[](std::uint32_t index) const {
        int s = SegmentOf(index);
        return m_segments[static_cast<std::size_t>(s)].load(
            std::memory_order_acquire)[index - SegmentStart(s)];
    }

    // Blocks claimed so far.
    std::uint32_t ClaimedBlocks() const {
        return static_cast<std::uint32_t>(m_nextBlock.load(std::memory_order_relaxed));
    }

    // Gives block `block`'s memory back; its elements read as zeros afterwards.
    void ReleaseBlock(std::uint32_t block) {
        auto* begin = reinterpret_cast<std::byte*>(&(*this)[block << BlockShift]);
        std::byte* end = begin + (sizeof(T) << BlockShift);
        // Only whole pages: a larger page than a block gives nothing back.
        const std::size_t page = PageSize();
        auto* from = reinterpret_cast<std::byte*>(
            (reinterpret_cast<std::uintptr_t>(begin) + page - 1) / page * page);
        auto* to =
            reinterpret_cast<std::byte*>(reinterpret_cast<std::uintptr_t>(end) / page * page);
        if (from < to) {
            ReleasePages(from, static_cast<std::size_t>(to - from));
        }
    }

  private:
    // Segment s holds kFirst << s elements; the first holds four blocks.
    static constexpr unsigned kFirstShift = BlockShift + 2;
    static constexpr int kSegments = 32 - static_cast<int>(kFirstShift);

    static int SegmentOf(std::uint32_t index) {
        return std::bit_width((index >> kFirstShift) + 1u) - 1;
    }
    static std::uint32_t SegmentStart(int s) {
        return ((std::uint32_t{1} << s) - 1) << kFirstShift;
    }
    static std::size_t SegmentBytes(int s) { return (sizeof(T) << kFirstShift) << s; }

    void MapSegment(int s) {
        auto& slot = m_segments[static_cast<std::size_t>(s)];
        if (slot.load(std::memory_order_acquire)) {
            return;
        }
        std::lock_guard lock(m_mapMutex);
        if (!slot.load(std::memory_order_relaxed)) {
            slot.store(static_cast<T*>(MapPages(SegmentBytes(s))), std::memory_order_release);
        }
    }

    std::array<std::atomic<T*>, kSegments> m_segments{};
    std::atomic<std::uint64_t> m_nextBlock{0};
    std::mutex m_mapMutex;
};

}  // namespace tamrisk
