#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tamrisk {

// Sorts `values` ascending by a radix sort of their bytes: for the free lists of a change in
// place, which hold a million handles at once, where a comparison sort would cost several times
// as much.
inline void SortAscending(std::vector<std::uint32_t>& values) {
    if (values.size() < 256) {
        std::uint32_t* first = values.data();
        std::uint32_t* last = first + values.size();
        for (std::uint32_t* it = first; it != last; ++it) {
            const std::uint32_t v = *it;
            std::uint32_t* hole = it;
            for (; hole != first && v < *(hole - 1); --hole) {
                *hole = *(hole - 1);
            }
            *hole = v;
        }
        return;
    }
    std::vector<std::uint32_t> spare(values.size());
    for (int shift = 0; shift < 32; shift += 8) {
        std::array<std::size_t, 257> counts{};
        for (std::uint32_t v : values) {
            ++counts[((v >> shift) & 0xFF) + 1];
        }
        if (counts[1 + ((values[0] >> shift) & 0xFF)] == values.size()) {
            continue;  // every value has this byte alike
        }
        for (std::size_t b = 1; b < counts.size(); ++b) {
            counts[b] += counts[b - 1];
        }
        for (std::uint32_t v : values) {
            spare[counts[(v >> shift) & 0xFF]++] = v;
        }
        values.swap(spare);
    }
}

// The same for values that are distinct and each below `limit` (handles, record slots), by a bit
// per possible value where there are not many more of those than values: one pass to set them,
// one through the bits. Values alike after all are sorted as above.
inline void SortAscending(std::vector<std::uint32_t>& values, std::uint32_t limit) {
    if (values.size() < 256 || limit / 16 > values.size()) {
        SortAscending(values);
        return;
    }
    std::vector<std::uint64_t> bits((static_cast<std::size_t>(limit) + 63) / 64, 0);
    for (std::uint32_t v : values) {
        bits[v >> 6] |= std::uint64_t{1} << (v & 63);
    }
    std::size_t set = 0;
    for (std::uint64_t word : bits) {
        set += static_cast<std::size_t>(std::popcount(word));
    }
    if (set != values.size()) {
        SortAscending(values);
        return;
    }
    std::size_t at = 0;
    for (std::size_t w = 0; w < bits.size(); ++w) {
        for (std::uint64_t word = bits[w]; word != 0; word &= word - 1) {
            values[at++] = static_cast<std::uint32_t>(
                w * 64 + static_cast<std::size_t>(std::countr_zero(word)));
        }
    }
}

}  // namespace tamrisk
