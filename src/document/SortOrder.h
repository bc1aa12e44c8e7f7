#pragma once

namespace tamrisk {

// Sort orders, as the SortType setting stores them. Any other value sorts by size.
inline constexpr int kSortByName = 1;
inline constexpr int kSortBySize = 2;
// By growth since a compared result: the window's while it compares, never stored.
inline constexpr int kSortByGrowth = 3;
// By the newest file below a folder, the newest first.
inline constexpr int kSortByAge = 4;

}  // namespace tamrisk
