#pragma once

#include <cstdint>

#include "platform/TreeCtrl.h"

namespace tamrisk {

class FolderArray;

// An order for each level of a scan's tree: by name (the names' bytes), or by a figure of the
// folders' records, the larger first and equal ones in listing order (the lower handle first).
// A rescan asks its walk for the order the result is shown in, so that the tree comes ordered.
enum class LevelOrder : std::uint8_t { kNone, kByName, kBySize, kByAllocSize, kByNewest };

// Orders the children of every item of `tree`, a scan's tree whose records are `folders` (each
// item's record the one whose hItem it is), by `order`; kNone leaves it as it is.
void OrderLevels(const FolderArray& folders, TreeCtrl& tree, LevelOrder order);

}  // namespace tamrisk
