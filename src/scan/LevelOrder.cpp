#include "scan/LevelOrder.h"

#include <vector>

#include "scan/FolderInfo.h"

namespace tamrisk {

namespace {

// The numbers a size or age order compares: the record's figure, and the item's handle, negated
// (the lower first), for ties.
constexpr int kFigureSource = 0;
constexpr int kHandleSource = 1;

struct Figures {
    const FolderArray* folders;
    LevelOrder order;
    std::vector<std::int32_t> recordOf;  // by handle; -1: none
};

double FigureOf(const void* param, int source, TreeItem item) {
    const auto id = static_cast<std::uint32_t>(item);
    if (source == kHandleSource) {
        return -static_cast<double>(id);
    }
    const auto* figures = static_cast<const Figures*>(param);
    const std::int32_t r = id < figures->recordOf.size() ? figures->recordOf[id] : -1;
    if (r < 0) {
        return 0.0;
    }
    const FolderInfo& rec = (*figures->folders)[static_cast<std::size_t>(r)];
    switch (figures->order) {
        case LevelOrder::kByAllocSize:
            return rec.dAllocSize;
        case LevelOrder::kByNewest:
            return static_cast<double>(rec.nNewest);
        default:
            return rec.dSize;
    }
}

}  // namespace

void OrderLevels(const FolderArray& folders, TreeCtrl& tree, LevelOrder order) {
    if (order == LevelOrder::kNone) {
        return;
    }
    Figures figures{&folders, order, std::vector<std::int32_t>(tree.HandleLimit(), -1)};
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const auto id = static_cast<std::uint32_t>(folders[i].hItem);
        if (id < figures.recordOf.size() && figures.recordOf[id] < 0 &&
            !FolderArray::IsFree(folders[i])) {
            figures.recordOf[id] = static_cast<std::int32_t>(i);
        }
    }
    const std::vector<TreeCtrl::OrderKey> keys =
        order == LevelOrder::kByName ? std::vector<TreeCtrl::OrderKey>{TreeCtrl::OrderKey{}}
                                     : std::vector<TreeCtrl::OrderKey>{
                                           {TreeCtrl::OrderKey::kLargerNumberFirst, kFigureSource},
                                           {TreeCtrl::OrderKey::kLargerNumberFirst, kHandleSource}};
    // In handle order: which level comes first does not matter, and the items are read in the
    // order they lie in memory.
    const auto limit = static_cast<std::uint32_t>(tree.HandleLimit());
    for (std::uint32_t id = 0; id < limit; ++id) {
        const auto item = static_cast<TreeItem>(id);
        if ((id == 0 || tree.IsValid(item)) && tree.GetChildCount(item) > 1) {
            tree.SortChildrenByKeys(item, keys, &FigureOf, &figures);
        }
    }
}

}  // namespace tamrisk
