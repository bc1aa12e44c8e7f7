#pragma once

#include <string>
#include <vector>

#include "document/TamriskDoc.h"

namespace tamrisk::testing {

// One folder of a hand-made result, in pre-order: its parent is the nearest earlier folder one
// level up.
struct FolderSpec {
    std::string name;
    int level;
    double size;
    double allocSize;
    bool expanded = true;
};

// Fills `doc` with the records and tree items of `folders`, as a scan would leave them.
inline void BuildDoc(CTamriskDoc& doc, const std::vector<FolderSpec>& folders,
                     double scanCapacity = 0.0) {
    ScanResult result;
    TreeCtrl tree;
    std::vector<std::int32_t> lastAtLevel;
    for (const FolderSpec& f : folders) {
        std::int32_t parent =
            f.level == 0 ? -1 : lastAtLevel[static_cast<std::size_t>(f.level - 1)];
        FolderInfo& rec = result.m_folders.Append(f.name, f.level, parent);
        rec.dSize = f.size;
        rec.dAllocSize = f.allocSize;
        TreeItem parentItem =
            parent < 0 ? TreeItem::kNone : result.m_folders[static_cast<std::size_t>(parent)].hItem;
        rec.hItem = tree.InsertItem(rec.strName, parentItem);
        tree.SetItemData(rec.hItem, static_cast<ItemData>(rec.hItem));
        lastAtLevel.resize(static_cast<std::size_t>(f.level) + 1);
        lastAtLevel[static_cast<std::size_t>(f.level)] =
            static_cast<std::int32_t>(result.m_folders.size() - 1);
    }
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (folders[i].expanded) {
            tree.ExpandItem(result.m_folders[i].hItem, TreeCtrl::Expand::kExpand);
        }
    }
    result.m_dScanCapacity = scanCapacity;
    result.m_dCapacity = scanCapacity;
    result.m_nFiles = 0;
    result.m_nFolders = static_cast<std::int64_t>(folders.size()) - 1;
    doc.AdoptScan(std::move(result), std::move(tree));
}

// Sets a settings variable for the life of a test.
class ScopedSetting {
  public:
    ScopedSetting(int& variable, int value) : m_variable(variable), m_saved(variable) {
        variable = value;
    }
    ~ScopedSetting() { m_variable = m_saved; }

  private:
    int& m_variable;
    int m_saved;
};

}  // namespace tamrisk::testing
