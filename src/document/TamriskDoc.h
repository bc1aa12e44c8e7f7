#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/TreeCtrl.h"
#include "scan/FolderInfo.h"
#include "scan/ScanResult.h"

namespace tamrisk {

// The document: the result of the last scan (its records and totals, inherited from ScanResult),
// the tree of its folders, and the cluster flag that decides which of a folder's two totals is
// shown. It also holds what the outputs share: the look-up from a tree item to its record, the
// walk over the listed folders, and the rules for the displayed size and the percentage.
class CTamriskDoc : public ScanResult {
  public:
    // Takes the cluster flag from the DispByCluster setting.
    CTamriskDoc();

    // 1: a folder's displayed size is dAllocSize; 0: dSize.
    int m_nDispByCluster = 1;

    TreeCtrl& GetTreeCtrl() { return m_tree; }
    const TreeCtrl& GetTreeCtrl() const { return m_tree; }

    // Replaces the records, the totals and the tree with those of a finished scan.
    void AdoptScan(ScanResult&& result, TreeCtrl&& tree);

    // Destroys every record. The tree's items are deleted by the caller (the scan launch).
    void DeleteAllFolders();

    // The index of the first record at or after `start` whose item is `item`, or -1. O(1).
    int FindFolder(int start, TreeItem item) const;
    // The listed folder after `item` in listing order, or kNone at the end.
    TreeItem NextListedItem(TreeItem item) const;

    double DisplayedSize(const FolderInfo& record) const {
        return m_nDispByCluster == 1 ? record.dAllocSize : record.dSize;
    }
    // 100 %: the scanned drive's capacity when the BaseUnit setting is not 0, otherwise the
    // displayed size of the scan root. Only meaningful when m_folders is not empty.
    double PercentBase() const;
    // displayed size / base * 100, or 0 when the base is not above 0.
    static double Percentage(double displayedSize, double base) {
        return base > 0.0 ? displayedSize / base * 100.0 : 0.0;
    }

    // Calls f(item, record) for every listed folder, in listing order: the root and every folder
    // whose ancestors are all expanded. The record is null for an item without one (outside a
    // scan that cannot happen).
    template <typename F>
    void ForEachListed(F f) const {
        ForEachListedWhile([&](TreeItem item, const FolderInfo* record) {
            f(item, record);
            return true;
        });
    }
    // The same while f returns true; false when f stopped the walk.
    template <typename F>
    bool ForEachListedWhile(F f) const {
        for (TreeItem item = m_tree.GetRootItem(); item != TreeItem::kNone;
             item = NextListedItem(item)) {
            int index = FindFolder(0, item);
            if (!f(item, index < 0 ? nullptr : &m_folders[static_cast<std::size_t>(index)])) {
                return false;
            }
        }
        return true;
    }

    std::size_t MemoryUsage() const;

    // The document's path (set by a save under a name or an open; empty until then) and its title
    // (the file's name, or the untitled name after a new-document request).
    std::string m_strPathName;
    std::string m_strTitle;
    // A new-document request: only the path and the title are reset; the result stays.
    void OnNewDocument(std::string_view untitledName);
    // The path and title after a successful save or open of `path`.
    void SetPathName(const std::string& path);

  private:
    TreeCtrl m_tree;
    std::vector<std::int32_t> m_recordOfItem;  // indexed by item handle; -1: no record
};

}  // namespace tamrisk
