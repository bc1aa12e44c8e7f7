#pragma once

namespace tamrisk {

// Sort orders, as the SortType setting stores them. Any other value sorts by size.
inline constexpr int kSortByName = 1;
inline constexpr int kSortBySize = 2;
// By the newest file below a folder, the newest first.
inline constexpr int kSortByAge = 4;

}  // namespace tamrisk
