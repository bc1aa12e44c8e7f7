#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document/DisplayRule.h"
#include "platform/TreeCtrl.h"
#include "scan/FolderInfo.h"
#include "scan/ScanJob.h"
#include "scan/ScanResult.h"

namespace tamrisk {

// Told of what a change of the result in place does to the tree, step by step, so that a view of
// the tree can follow: each Begin comes before the tree changes, its End after. Rows are
// positions among a parent's children.
class TreeEditObserver {
  public:
    virtual ~TreeEditObserver() = default;
    virtual void BeginRemoveRows(TreeItem parent, int first, int last) = 0;
    virtual void EndRemoveRows() = 0;
    virtual void BeginInsertRows(TreeItem parent, int first, int last) = 0;
    virtual void EndInsertRows() = 0;
    // The children of `parents` are put in a new order; `moved` holds every child whose row
    // changed, with its row before.
    virtual void BeginReorder(const std::vector<TreeItem>& parents) = 0;
    virtual void EndReorder(const std::vector<std::pair<TreeItem, int>>& moved) = 0;
};

// The document: the result of the last scan (its records and totals, inherited from ScanResult),
// the tree of its folders, and the display rule (inherited from DisplayRule: the cluster flag
// m_nDispByCluster, which the cluster command flips, and the percentage base m_nBaseUnit). It also
// holds what the outputs share: the look-up from a tree item to its record, the walk over the
// listed folders, and the rules for the displayed size and the percentage.
class CTamriskDoc : public ScanResult, public DisplayRule {
  public:
    explicit CTamriskDoc(const DisplayRule& rule = {});

    const DisplayRule& GetDisplayRule() const { return *this; }
    void SetDisplayRule(const DisplayRule& rule) { static_cast<DisplayRule&>(*this) = rule; }

    TreeCtrl& GetTreeCtrl() { return m_tree; }
    const TreeCtrl& GetTreeCtrl() const { return m_tree; }

    // Replaces the records, the totals and the tree with those of a finished scan.
    void AdoptScan(ScanResult&& result, TreeCtrl&& tree);

    // Destroys every record. The tree's items are deleted by the caller (the scan launch).
    void DeleteAllFolders();
    // What DeleteAllFolders destroys, handed over instead (to be freed elsewhere).
    struct TakenFolders {
        FolderArray folders;
        std::vector<std::string> unreadable;
        std::vector<LargeFile> largestFiles;
        std::vector<std::int32_t> recordOfItem;
    };
    TakenFolders TakeAllFolders();

    // Changes of the result in place. Each costs the records it replaces or removes, the depth
    // of the folder and the siblings that are ordered again, never the whole result; record 0
    // stays the root; the totals stay exact sums of the records below; FindFolder stays O(1).
    // `sortType` (kSortByName, kSortBySize) orders the levels whose order may have changed, with
    // folders of equal size in their listing order, as after a fresh scan. `observer` may be null.
    //
    // Replaces what lies below record `index` with a finished scan of that folder (`scan` and
    // `tree` as ScanJob hands them over, its root standing for the folder): the folder keeps its
    // record and item, the folder and its ancestors take the new totals, the folder count, the
    // incomplete folders and the largest files follow, and what was open below the folder is
    // open again where the same names are found. `follow` (optional): items of the tree before,
    // each replaced by the same folder after, or its nearest ancestor that stayed. False, with
    // nothing changed, when `index` is no record or the scan has none. The newest times of the
    // folder and its ancestors follow; the kinds are the new scan's when it is of the root, else
    // they stay as of the scan (kinds.asOfScan).
    bool ReplaceSubtree(int index, ScanResult&& scan, TreeCtrl&& tree, int sortType,
                        TreeEditObserver* observer, std::vector<TreeItem>* follow = nullptr);
    // Record `index` and everything below it have gone (to the trash): their records and items
    // go, and the ancestors' totals and the counts drop by theirs. False for the root and for
    // no record. The ancestors' newest times follow; the kinds stay as of the scan
    // (kinds.asOfScan).
    bool RemoveSubtree(int index, int sortType, TreeEditObserver* observer);
    // A file of folder `index` has gone: its bytes leave the folder and every ancestor, the file
    // count drops by one, and it leaves the largest files and its kind. The newest times stay:
    // the folder's other files are not known (a rescan finds them). False for no record.
    bool RemoveFile(int index, std::uint64_t size, std::uint64_t allocSize, std::string_view name,
                    int sortType, TreeEditObserver* observer);
    // The scan that measures folder `index` again as this result's scan did: its path, the
    // result's options, its place below the root (for exclusions by path) and the cluster size.
    ScanRequest RescanRequest(int index) const;
    // Records of the subtree of record `index`, the record first, in the tree's order.
    std::vector<std::int32_t> SubtreeRecords(int index) const;
    // Whether folder `a` comes before folder `b` in the pre-order of a fresh scan.
    bool PreorderBefore(int a, int b) const;

    // The index of the first record at or after `start` whose item is `item`, or -1. O(1).
    int FindFolder(int start, TreeItem item) const;
    // The listed folder after `item` in listing order, or kNone at the end.
    TreeItem NextListedItem(TreeItem item) const;

    // 100 %: the scanned drive's capacity when m_nBaseUnit is not 0, otherwise the displayed size
    // of the scan root. Only meaningful when m_folders is not empty.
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
        // Into a folder's sub-folders only where it is open.
        for (TreeCtrl::PreorderWalk walk(m_tree, TreeItem::kNone); !walk.Done();
             walk.Next(m_tree.IsExpanded(walk.Item()))) {
            int index = FindFolder(0, walk.Item());
            if (!f(walk.Item(),
                   index < 0 ? nullptr : &m_folders[static_cast<std::size_t>(index)])) {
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
    // Whether `index` is the index of a live record.
    bool IsRecord(int index) const;

    // ReplaceSubtree's steps, in the order it takes them.
    // Each folder of the scan's `tree` below `scanRoot` whose namesake below `folder` was there
    // before (its parent's namesake too, up to the folder) takes its open state.
    void CarryOpenState(TreeItem folder, TreeCtrl& tree, TreeItem scanRoot) const;
    // For each of `items` at or below `folder`: the names on its way down from the folder (the
    // folder's own first, empty); none for the items outside.
    std::vector<std::vector<std::string_view>> WaysTo(TreeItem folder,
                                                      const std::vector<TreeItem>& items) const;
    // Each followed item whose way is known becomes the item at the end of that way below
    // `folder`, or of as much of it as is still there.
    void FollowWays(TreeItem folder, const std::vector<std::vector<std::string_view>>& ways,
                    std::vector<TreeItem>& follow) const;
    // Frees the records of the deleted `items`, adding them to `records`; returns the files
    // directly in the folders of `records` (-1 when one held too many to count).
    std::int64_t ForgetItems(const std::vector<TreeItem>& items,
                             std::vector<std::int32_t>& records);
    // The scan's names, kept where the scan stored them.
    void AdoptScanNames(ScanResult& scan);
    // Places the scan's records below record `index` and grafts its items below the folder's;
    // `recordOf` gets the record of each of the scan's records.
    void GraftScan(int index, const ScanResult& scan, const TreeCtrl& tree,
                   std::vector<std::int32_t>& recordOf);
    // The folder's own figures and image from the scan's root; its ancestors change by the
    // difference.
    void TakeFolderFigures(int index, const ScanResult& scan, const TreeCtrl& tree);
    // The counts after the folder's subtree changed; for the root the new scan's own figures.
    void TakeCounts(int index, std::int64_t foldersGone, std::int64_t filesGone,
                    const ScanResult& scan);
    // The scan's incomplete folders in place of those at or below `path`.
    void MergeUnreadable(const std::string& path, std::vector<std::string>&& found);
    // The scan's largest files in place of those in the folders `gone`, largest first, ties in
    // pre-order, at most options.largestFiles.
    void MergeLargestFiles(std::vector<std::int32_t> gone, std::vector<LargeFile>&& found,
                           const std::vector<std::int32_t>& recordOf);

    // Adds to the totals of record `index` and of every ancestor.
    void AddToChain(int index, double bytes, double allocBytes);
    // A child of record `index` went from the newest time `was` to `now` (kNoTime: it is gone);
    // the record and its ancestors follow, each as far as its time changes.
    void NewestChanged(int index, std::uint32_t was, std::uint32_t now);
    // The folder and file counts after folders and files went and came; a count not known (-1)
    // stays so, and none drops below 0.
    void ChangeCounts(std::int64_t foldersGone, std::int64_t foldersCame, std::int64_t filesGone,
                      std::int64_t filesCame);
    // Puts the children of each ancestor of record `from` (and of `from`'s parent) back in order
    // when the size order may have changed there.
    void ReorderChain(int from, int sortType, TreeEditObserver* observer);
    // Frees the records of `records` and forgets their items.
    void ForgetRecords(std::span<const std::int32_t> records);
    // Drops the incomplete folders at or below `path`; returns where the first one was.
    std::size_t DropUnreadableBelow(const std::string& path);
    // Drops the largest files that lie in the folders `records`.
    void DropLargestFilesIn(std::vector<std::int32_t> records);
    void CompactNamesIfWasteful();

    TreeCtrl m_tree;
    std::vector<std::int32_t> m_recordOfItem;  // indexed by item handle; -1: no record
};

}  // namespace tamrisk
