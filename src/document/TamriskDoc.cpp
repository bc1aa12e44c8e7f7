/*
 * Holds a scan result together with the tree that lists it, and edits both in place when a folder
 * is rescanned or something is removed. Records and items refer to each other: a record has its
 * item's handle, and m_recordOfItem leads from handle back to record. Each edit drops or grafts
 * records and items between the observer's calls, passes the differences in size up the parents,
 * corrects the counts and side lists, and last puts the changed folders back in order among their
 * siblings. The steps of an edit depend on their order, since freed slots are reused and some
 * values must be read before their record goes.
 */
#include "document/TamriskDoc.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "document/TreeOrdering.h"
#include "platform/RadixSort.h"
#include "scan/ScanWorker.h"
#include "scan/TextHelpers.h"

namespace tamrisk {

namespace {

// Whether `path` is `folder` or lies below it.
bool IsAtOrBelow(const std::string& path, const std::string& folder) {
    if (path.size() < folder.size() || path.compare(0, folder.size(), folder) != 0) {
        return false;
    }
    // The character after the prefix decides: /a/bc starts with /a/b but is not below it, while
    // /a/b/c is. A folder that ends in a slash, such as the root /, has its separator within the
    // prefix already.
    return path.size() == folder.size() || folder.back() == '/' || path[folder.size()] == '/';
}

// `files` and a folder's own `own`; -1 (not known) once one of them held too many to count.
std::int64_t WithOwnFiles(std::int64_t files, std::uint32_t own) {
    return files < 0 || own == FolderInfo::kManyFiles ? -1 : files + own;
}

// The files directly in the folders `records`, or -1 when one of them held too many to count.
std::int64_t FilesIn(const FolderArray& folders, const std::vector<std::int32_t>& records) {
    std::int64_t files = 0;
    for (std::int32_t r : records) {
        files = WithOwnFiles(files, folders[static_cast<std::size_t>(r)].nFiles);
        if (files < 0) {
            return -1;
        }
    }
    return files;
}

// The file count after `gone` files went and `came` came; -1 (not known) stays so.
std::int64_t ChangedCount(std::int64_t count, std::int64_t gone, std::int64_t came) {
    if (count < 0 || gone < 0 || came < 0) {
        return -1;
    }
    return std::max<std::int64_t>(0, count - gone + came);
}

// A change of rows as the observer hears of it: its two calls.
struct RowChange {
    void (TreeEditObserver::*begin)(TreeItem parent, int first, int last);
    void (TreeEditObserver::*end)();
};
constexpr RowChange kRemoveRows{&TreeEditObserver::BeginRemoveRows,
                                &TreeEditObserver::EndRemoveRows};
constexpr RowChange kInsertRows{&TreeEditObserver::BeginInsertRows,
                                &TreeEditObserver::EndInsertRows};

// Runs `change`, which removes or inserts rows first..last of `parent`, between the observer's
// two calls (none when there are no rows).
template <typename Change>
void ChangeRows(TreeEditObserver* observer, RowChange kind, TreeItem parent, int first, int last,
                Change change) {
    // A folder without children passes first 0 and last -1, so the observer hears nothing, yet the
    // change still runs.
    const bool tell = observer && first <= last;
    if (tell) {
        (observer->*kind.begin)(parent, first, last);
    }
    change();
    if (tell) {
        (observer->*kind.end)();
    }
}

}  // namespace

CTamriskDoc::CTamriskDoc(const DisplayRule& rule) : DisplayRule(rule) {
    m_nFiles = 0;
    m_nFolders = 0;
}

void CTamriskDoc::AdoptScan(ScanResult&& result, TreeCtrl&& tree) {
    DeleteAllFolders();
    static_cast<ScanResult&>(*this) = std::move(result);
    m_tree = std::move(tree);
    // The index and the handle limit belong to the tree just moved in, so the table can be sized
    // only after that.
    m_tree.BuildIndex();
    m_recordOfItem.assign(m_tree.HandleLimit(), -1);
    for (std::size_t i = 0; i < m_folders.size(); ++i) {
        auto id = static_cast<std::uint32_t>(m_folders[i].hItem);
        // Should several records hold one handle, the lowest index keeps it.
        if (id < m_recordOfItem.size() && m_recordOfItem[id] < 0) {
            m_recordOfItem[id] = static_cast<std::int32_t>(i);
        }
    }
}

// Empties the records and what refers to them. The tree and the file and folder counts are left
// alone; AdoptScan overwrites them right afterwards.
void CTamriskDoc::DeleteAllFolders() {
    m_folders.Clear();
    unreadable.clear();
    kinds = {};
    largestFiles.clear();  // they name records
    m_recordOfItem.clear();
    m_recordOfItem.shrink_to_fit();
}

CTamriskDoc::TakenFolders CTamriskDoc::TakeAllFolders() {
    TakenFolders taken{std::exchange(m_folders, FolderArray{}), std::move(unreadable),
                       std::move(largestFiles), std::move(m_recordOfItem)};
    // The members were moved from, so their content is unspecified until this empties them for
    // certain. It also resets the kinds, which are not handed over.
    DeleteAllFolders();
    return taken;
}

// A table lookup, not a search. A handle past the table's end and one whose record was freed both
// give -1; ForgetRecords and ForgetItems write that -1 when they free a record.
int CTamriskDoc::FindFolder(int start, TreeItem item) const {
    auto id = static_cast<std::uint32_t>(item);
    if (id >= m_recordOfItem.size()) {
        return -1;
    }
    // Handles are unique, so the first match at or after `start` is the only one.
    std::int32_t index = m_recordOfItem[id];
    return index >= start ? index : -1;
}

TreeItem CTamriskDoc::NextListedItem(TreeItem item) const {
    return m_tree.NextInPreorder(item, TreeItem::kNone, m_tree.IsExpanded(item));
}

// The index has to be a live record; unlike the editing calls, this one does not check it.
ScanRequest CTamriskDoc::RescanRequest(int index) const {
    ScanRequest request;
    const auto at = static_cast<std::size_t>(index);
    request.folder = m_folders.PathOf(at);
    request.options = options;
    request.pathInResult = PathBelow(m_folders.PathOf(0), request.folder);
    request.clusterBytes =
        geometry.ClusterBytes();  // the scan's own, whatever drive is selected since
    return request;
}

// The tree supplies the order, so this must run before the items are deleted. An item without a
// record is passed over, and an index that is no live record gives an empty list.
std::vector<std::int32_t> CTamriskDoc::SubtreeRecords(int index) const {
    std::vector<std::int32_t> records;
    if (!IsRecord(index)) {
        return records;
    }
    for (TreeItem item : m_tree.Preorder(m_folders[static_cast<std::size_t>(index)].hItem)) {
        if (int r = FindFolder(0, item); r >= 0) {
            records.push_back(r);
        }
    }
    return records;
}

bool CTamriskDoc::IsRecord(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < m_folders.size() &&
           !FolderArray::IsFree(m_folders[static_cast<std::size_t>(index)]);
}

// Orders two records as the listing shows them, without walking the tree. The deeper one climbs to
// the other's level, then both climb until they share a parent, and the siblings reached decide.
// The indices of a and b themselves would not do, since a grafted record may sit in a freed slot
// anywhere in the array. A record is not before itself.
bool CTamriskDoc::PreorderBefore(int a, int b) const {
    auto parent = [&](int r) { return m_folders[static_cast<std::size_t>(r)].nParent; };
    auto level = [&](int r) { return m_folders[static_cast<std::size_t>(r)].nLevel; };
    int x = a;
    int y = b;
    while (level(x) > level(y)) {
        x = parent(x);
    }
    while (level(y) > level(x)) {
        y = parent(y);
    }
    if (x == y) {
        return level(a) < level(b);  // the ancestor comes first
    }
    while (parent(x) != parent(y)) {
        x = parent(x);
        y = parent(y);
    }
    // Siblings' records, like their items, were made in listing order.
    return x < y;
}

void CTamriskDoc::AddToChain(int index, double bytes, double allocBytes) {
    if (index >= 0) {
        // An order that waits for these folders' siblings takes the sizes it was asked with.
        m_tree.SettleOrderAround(m_folders[static_cast<std::size_t>(index)].hItem);
    }
    // The folder at index is included, then each parent up to the root, whose parent is negative.
    // Negative amounts take bytes away, and an index of -1 changes nothing.
    for (int i = index; i >= 0; i = m_folders[static_cast<std::size_t>(i)].nParent) {
        FolderInfo& r = m_folders[static_cast<std::size_t>(i)];
        r.dSize += bytes;
        r.dAllocSize += allocBytes;
    }
}

// Passes a child's change of newest time, from `was` to `now`, up the chain, and stops at the
// first folder whose own time stays the same. The child's record must already hold its new time,
// or its item be gone, because the search below reads the children again.
void CTamriskDoc::NewestChanged(int index, std::uint32_t was, std::uint32_t now) {
    for (int i = index; i >= 0 && was != now;) {
        FolderInfo& r = m_folders[static_cast<std::size_t>(i)];
        const std::uint32_t before = r.nNewest;
        if (now >= before) {
            r.nNewest = now;
        } else if (was >= before) {
            // The newest time came from the child that changed: a maximum cannot be taken
            // back, so it is found again from the folder's own files and its children.
            std::uint32_t newest = r.nOwnNewest;
            // Say a folder's own files reach 5 and its children 9 and 7, and the 9 drops to 3: the
            // new maximum of 5, 3 and 7 is 7, and the next folder up is then told of a change from
            // 9 to 7.
            for (TreeItem c = m_tree.GetChildItem(r.hItem); c != TreeItem::kNone;
                 c = m_tree.GetNextSiblingItem(c)) {
                if (int k = FindFolder(0, c); k >= 0) {
                    newest = std::max(newest, m_folders[static_cast<std::size_t>(k)].nNewest);
                }
            }
            r.nNewest = newest;
        }
        was = before;
        now = r.nNewest;
        i = r.nParent;
    }
}

void CTamriskDoc::ChangeCounts(std::int64_t foldersGone, std::int64_t foldersCame,
                               std::int64_t filesGone, std::int64_t filesCame) {
    // A negative count means not known and stays so.
    if (m_nFolders >= 0) {
        m_nFolders = std::max<std::int64_t>(0, m_nFolders - foldersGone + foldersCame);
    }
    m_nFiles = ChangedCount(m_nFiles, filesGone, filesCame);
}

void CTamriskDoc::ReorderChain(int from, int sortType, TreeEditObserver* observer) {
    if (sortType == kSortByName) {
        return;  // names did not change
    }
    // Each folder of the chain changed size and its siblings did not: in a level in order, only
    // it can stand out of place.
    std::vector<TreeItem> parents;
    std::vector<TreeItem> misplaced;
    // The walk stops before record 0, since the root has no siblings to be ordered among.
    for (int r = from; r > 0; r = m_folders[static_cast<std::size_t>(r)].nParent) {
        const TreeItem item = m_folders[static_cast<std::size_t>(r)].hItem;
        if (!InPlaceAmongSiblings(*this, item, sortType)) {
            parents.push_back(m_tree.GetParentItem(item));
            misplaced.push_back(item);
        }
    }
    if (parents.empty()) {
        return;
    }
    // All parents are collected before anything moves, because the observer must hear of them
    // while the old rows still stand. Each misplaced item is on a level of its own, so moving one
    // leaves the rows of the others alone.
    if (observer) {
        observer->BeginReorder(parents);
    }
    std::vector<std::pair<TreeItem, int>> moved;
    for (TreeItem item : misplaced) {
        const int old = MoveIntoPlace(*this, item, sortType);
        const int now = m_tree.GetItemRow(item);
        if (now == old) {
            continue;
        }
        // The siblings between moved a row the other way; told in the order of their rows before.
        const std::size_t first = moved.size();
        const int step = now < old ? 1 : -1;
        // An item going from row 4 to row 1 gives step 1 and visits rows 1 to 4: the item itself
        // is noted with old row 4, and the siblings now in rows 2, 3 and 4 with old rows 1, 2 and
        // 3. Going down, step is -1 and the siblings' old rows are one higher.
        for (int row = now; row != old + step; row += step) {
            const TreeItem sibling = m_tree.GetChildAt(m_tree.GetParentItem(item), row);
            moved.emplace_back(sibling, sibling == item ? old : row - step);
        }
        std::sort(moved.begin() + static_cast<std::ptrdiff_t>(first), moved.end(),
                  [](const auto& a, const auto& b) { return a.second < b.second; });
    }
    if (observer) {
        observer->EndReorder(moved);
    }
}

void CTamriskDoc::ForgetRecords(std::span<const std::int32_t> records) {
    for (std::int32_t r : records) {
        // The handle is read before Free gives up the slot that holds it.
        const auto id = static_cast<std::uint32_t>(m_folders[static_cast<std::size_t>(r)].hItem);
        if (id < m_recordOfItem.size()) {
            m_recordOfItem[id] = -1;
        }
        m_folders.Free(static_cast<std::size_t>(r));
    }
}

void CTamriskDoc::DropLargestFilesIn(std::vector<std::int32_t> records) {
    // A mark per record of the result, not a sort of the subtree's: a bit each, cleared at
    // memory speed.
    std::vector<bool> in(m_folders.size(), false);
    for (std::int32_t r : records) {
        in[static_cast<std::size_t>(r)] = true;
    }
    std::erase_if(largestFiles, [&](const LargeFile& f) {
        return f.folder >= 0 && static_cast<std::size_t>(f.folder) < in.size() &&
               in[static_cast<std::size_t>(f.folder)];
    });
}

// Removes the paths at or below `path`, keeping the rest in order, and returns where the first of
// them stood, so that replacements can go there. With entries 2 and 3 of six removed it returns 2
// and leaves four. When nothing matches it returns the list's end.
std::size_t CTamriskDoc::DropUnreadableBelow(const std::string& path) {
    std::size_t first = unreadable.size();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < unreadable.size(); ++i) {
        if (IsAtOrBelow(unreadable[i], path)) {
            first = std::min(first, kept);
            continue;
        }
        // Until something was dropped both indices are equal, and a string would be moved onto
        // itself.
        if (kept != i) {
            unreadable[kept] = std::move(unreadable[i]);
        }
        ++kept;
    }
    unreadable.resize(kept);
    return first;
}

void CTamriskDoc::CompactNamesIfWasteful() {
    if (!m_folders.NamesWasteful()) {
        return;
    }
    // Compaction hands over each name anew, and the tree's item must be given it too, or its text
    // would still be the one from before.
    m_folders.CompactNames([&](std::size_t index, std::string_view name) {
        m_tree.SetItemText(m_folders[index].hItem, name);
    });
}

// Swaps a folder's content for that of a new scan while the folder keeps its record and item.
// Whatever depends on the old children (open state, followed items) is read first; then the old
// rows go, the new ones are grafted, and the totals, counts and lists follow. It refuses before
// touching anything when the index is no live record or the scan is empty. An item in `follow`
// that was in the subtree is replaced by its namesake or the nearest ancestor that stayed.
bool CTamriskDoc::ReplaceSubtree(int index, ScanResult&& scan, TreeCtrl&& tree, int sortType,
                                 TreeEditObserver* observer, std::vector<TreeItem>* follow) {
    if (!IsRecord(index) || scan.m_folders.empty()) {
        return false;
    }
    const auto at = static_cast<std::size_t>(index);
    const TreeItem folderItem = m_folders[at].hItem;
    const std::string path = m_folders.PathOf(at);
    // The folder's size changes before its ancestors' do (AddToChain).
    m_tree.SettleOrderAround(folderItem);
    const TreeItem scanRoot = scan.m_folders[0].hItem;
    const bool grafted = tree.IsValid(scanRoot) && tree.GetChildCount(scanRoot) > 0;
    if (grafted) {
        // Each level as a fresh scan's, unless the walk has ordered them so already.
        const LevelOrder order = LevelOrderFor(*this, sortType);
        if (scan.levelsOrdered != order) {
            OrderLevels(scan.m_folders, tree, order);
        }
        CarryOpenState(folderItem, tree, scanRoot);
    }
    // These are views of names, read again by FollowWays after the old items and records are gone.
    // Nothing in between may release the name storage, so compaction has to wait until the end.
    std::vector<std::vector<std::string_view>> followedWays;
    if (follow) {
        followedWays = WaysTo(folderItem, *follow);
    }
    // The folder's own record is the first, and stays.
    std::vector<std::int32_t> gone{index};
    std::int64_t goneFiles = 0;
    ChangeRows(observer, kRemoveRows, folderItem, 0, m_tree.GetChildCount(folderItem) - 1, [&] {
        std::vector<TreeItem> items;
        m_tree.DeleteChildren(folderItem, &items);
        // Counts the folder's own files as well, because its record is already in `gone`; its slot
        // is not freed.
        goneFiles = ForgetItems(items, gone);
    });
    // Leads from a record of the scan to its place in the result, -1 where it has none. The scan's
    // root stands for the folder itself, so its children and its large files land there.
    std::vector<std::int32_t> recordOf(scan.m_folders.size(), -1);
    recordOf[0] = index;
    AdoptScanNames(scan);
    const int newRows = grafted ? tree.GetChildCount(scanRoot) : 0;
    ChangeRows(observer, kInsertRows, folderItem, 0, newRows - 1, [&] {
        if (grafted) {
            GraftScan(index, scan, tree, recordOf);
        }
        // Done before the observer's closing call, so that on hearing it the followed items are
        // already valid ones.
        if (follow) {
            FollowWays(folderItem, followedWays, *follow);
        }
    });
    TakeFolderFigures(index, scan, tree);
    // One less than `gone` holds, as the folder's own record stays; the scan's root is likewise
    // left out of the folders that came.
    TakeCounts(index, static_cast<std::int64_t>(gone.size()) - 1, goneFiles, scan);
    MergeUnreadable(path, std::move(scan.unreadable));
    MergeLargestFiles(std::move(gone), std::move(scan.largestFiles), recordOf);
    ReorderChain(index, sortType, observer);
    CompactNamesIfWasteful();
    return true;
}

// Gives the scan's tree the open and closed folders of the old subtree, matching by name level by
// level. A new folder without an old namesake keeps the state it came with. It runs before the
// graft, while both trees are whole.
void CTamriskDoc::CarryOpenState(TreeItem folder, TreeCtrl& tree, TreeItem scanRoot) const {
    // Pairs of namesakes, the old folder and the scan's, whose children are matched next.
    std::vector<std::pair<TreeItem, TreeItem>> pending{{folder, scanRoot}};
    std::vector<int> oldLeft;
    std::vector<int> newLeft;
    std::unordered_map<std::string_view, TreeItem> byName;
    auto carry = [&](TreeItem was, TreeItem now) {
        const bool hadChildren = m_tree.ItemHasChildren(was);
        tree.ExpandItem(now, hadChildren && m_tree.IsExpanded(was) ? TreeCtrl::Expand::kExpand
                                                                   : TreeCtrl::Expand::kCollapse);
        // The descent goes on only where both sides have children, since otherwise there is
        // nothing below to match.
        if (hadChildren && tree.ItemHasChildren(now)) {
            pending.emplace_back(was, now);
        }
    };
    while (!pending.empty()) {
        const auto [was, now] = pending.back();
        pending.pop_back();
        const int oldRows = m_tree.GetChildCount(was);
        const int newRows = tree.GetChildCount(now);
        // A folder scanned again mostly holds the same folders in the same order: row by row
        // first, and by name only for what that leaves.
        oldLeft.clear();
        newLeft.clear();
        const int both = std::min(oldRows, newRows);
        // With old rows a, b, c and new rows a, c, row 0 pairs at once. In row 1 b and c differ,
        // so both are left over, as is old row 2, and c is then found by its name.
        for (int row = 0; row < both; ++row) {
            const TreeItem a = m_tree.GetStoredChildAt(was, row);
            const TreeItem b = tree.GetStoredChildAt(now, row);
            if (m_tree.GetItemText(a) == tree.GetItemText(b)) {
                carry(a, b);
            } else {
                oldLeft.push_back(row);
                newLeft.push_back(row);
            }
        }
        for (int row = both; row < oldRows; ++row) {
            oldLeft.push_back(row);
        }
        for (int row = both; row < newRows; ++row) {
            newLeft.push_back(row);
        }
        if (oldLeft.empty() || newLeft.empty()) {
            continue;
        }
        byName.clear();
        for (int row : oldLeft) {
            const TreeItem a = m_tree.GetStoredChildAt(was, row);
            byName.emplace(m_tree.GetItemText(a), a);
        }
        for (int row : newLeft) {
            const TreeItem b = tree.GetStoredChildAt(now, row);
            if (auto found = byName.find(tree.GetItemText(b)); found != byName.end()) {
                carry(found->second, b);
            }
        }
    }
}

// Records for each item the names that lead to it from `folder`, so it can be found again after
// the subtree was replaced. For an item b in a, with a in the folder, the way is an empty name, a,
// b. An invalid item, or one outside the subtree, gets no entries at all, which differs from the
// folder's own way of a single empty name.
std::vector<std::vector<std::string_view>> CTamriskDoc::WaysTo(
    TreeItem folder, const std::vector<TreeItem>& items) const {
    std::vector<std::vector<std::string_view>> ways(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!m_tree.IsValid(items[i])) {
            continue;
        }
        std::vector<std::string_view> names;
        TreeItem at = items[i];
        for (; at != folder && at != TreeItem::kNone; at = m_tree.GetParentItem(at)) {
            names.push_back(m_tree.GetItemText(at));
        }
        if (at == folder) {
            // The folder first; the folder itself has an empty way, and stays.
            names.emplace_back();
            std::reverse(names.begin(), names.end());
            ways[i] = std::move(names);
        }
    }
    return ways;
}

void CTamriskDoc::FollowWays(TreeItem folder,
                             const std::vector<std::vector<std::string_view>>& ways,
                             std::vector<TreeItem>& follow) const {
    // `ways` and `follow` run in parallel, entry for entry.
    for (std::size_t i = 0; i < follow.size(); ++i) {
        if (ways[i].empty()) {
            continue;  // outside the subtree: it stays
        }
        // Down by name as far as the same names are found: the same folder, or its nearest
        // ancestor that stayed.
        TreeItem at = folder;
        // Starts at 1, past the empty name that stands for the folder. For the way a, b with b
        // gone, the item becomes a; with a gone too, the folder itself.
        for (std::size_t step = 1; step < ways[i].size(); ++step) {
            TreeItem next = TreeItem::kNone;
            const int rows = m_tree.GetChildCount(at);
            for (int row = 0; row < rows && next == TreeItem::kNone; ++row) {
                const TreeItem c = m_tree.GetStoredChildAt(at, row);
                if (m_tree.GetItemText(c) == ways[i][step]) {
                    next = c;
                }
            }
            if (next == TreeItem::kNone) {
                break;
            }
            at = next;
        }
        follow[i] = at;
    }
}

// Frees the records of items already deleted from the tree and appends them to `records`. What
// `records` holds on entry is counted but not freed. The result is the number of files directly in
// all of them, or -1 once one of them held too many to count.
std::int64_t CTamriskDoc::ForgetItems(const std::vector<TreeItem>& items,
                                      std::vector<std::int32_t>& records) {
    std::int64_t files = 0;
    auto count = [&](std::int32_t r) {
        files = WithOwnFiles(files, m_folders[static_cast<std::size_t>(r)].nFiles);
    };
    for (std::int32_t r : records) {
        count(r);
    }
    // In the order of the handles, which is about that of the records too: through memory once,
    // not a jump per folder.
    std::vector<std::uint32_t> ids(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        ids[i] = static_cast<std::uint32_t>(items[i]);
    }
    SortAscending(ids, static_cast<std::uint32_t>(m_tree.HandleLimit()));
    records.reserve(records.size() + ids.size());
    for (std::uint32_t id : ids) {
        if (id >= m_recordOfItem.size() || m_recordOfItem[id] < 0) {
            continue;
        }
        const std::int32_t r = m_recordOfItem[id];
        m_recordOfItem[id] = -1;
        // Counted before Free, while the record still has its figures.
        count(r);
        m_folders.Free(static_cast<std::size_t>(r));
        records.push_back(r);
    }
    return files;
}

void CTamriskDoc::AdoptScanNames(ScanResult& scan) {
    const FolderArray& from = scan.m_folders;
    // Added up before the names are moved out of the scan. The root's bytes are passed separately,
    // as they come along in the same storage but no record will use them.
    std::size_t usedBytes = 0;
    for (std::size_t i = 1; i < from.size(); ++i) {
        usedBytes += from[i].strName.size();
    }
    // The root's name (the path) is not used.
    m_folders.AdoptNames(std::move(scan.m_folders.Names()), usedBytes, from[0].strName.size());
}

// Copies the scan's items and records below the folder, which the scan's root stands for. The scan
// must have at least its root, and AdoptScanNames must have run, since the new records take the
// names from the scan's records.
void CTamriskDoc::GraftScan(int index, const ScanResult& scan, const TreeCtrl& tree,
                            std::vector<std::int32_t>& recordOf) {
    const FolderArray& from = scan.m_folders;
    const TreeItem folderItem = m_folders[static_cast<std::size_t>(index)].hItem;
    const std::int32_t folderLevel = m_folders[static_cast<std::size_t>(index)].nLevel;
    // The scan's records are its folders in the pre-order of its listing.
    std::vector<TreeItem> listing(from.size() - 1);
    for (std::size_t i = 1; i < from.size(); ++i) {
        listing[i - 1] = from[i].hItem;
    }
    const std::vector<TreeItem> copyOf =
        m_tree.GraftChildren(folderItem, tree, from[0].hItem, listing);
    // The graft made new handles, so the table grows to hold them; the new entries say no record
    // until the loop sets them.
    m_recordOfItem.resize(m_tree.HandleLimit(), -1);
    // The scan's records are in pre-order: each parent is placed before its children, in the
    // slots that placing them one by one would take.
    const std::vector<std::uint32_t> slots = m_folders.TakeFreeSlots(from.size() - 1);
    for (std::size_t i = 1; i < from.size(); ++i) {
        const FolderInfo& r = from[i];
        // Levels in the scan count from its own root: a record of level 1 under a folder of level
        // 2 gets level 3.
        const std::int32_t level = folderLevel + r.nLevel;
        const std::int32_t parent = recordOf[static_cast<std::size_t>(r.nParent)];
        // The freed slots are used up first, one for each record in turn; those that remain go
        // through Place.
        const std::int32_t placed = i - 1 < slots.size()
                                        ? m_folders.PlaceAt(slots[i - 1], r.strName, level, parent)
                                        : m_folders.Place(r.strName, level, parent);
        FolderInfo& rec = m_folders[static_cast<std::size_t>(placed)];
        rec.dSize = r.dSize;
        rec.dAllocSize = r.dAllocSize;
        rec.nFiles = r.nFiles;
        rec.nOwnNewest = r.nOwnNewest;
        rec.nNewest = r.nNewest;
        // `copyOf` is indexed by the item's handle in the scan's tree, not by record.
        const auto source = static_cast<std::uint32_t>(r.hItem);
        rec.hItem = source < copyOf.size() ? copyOf[source] : TreeItem::kNone;
        if (rec.hItem != TreeItem::kNone) {
            m_recordOfItem[static_cast<std::uint32_t>(rec.hItem)] = placed;
        }
        recordOf[i] = placed;
    }
}

void CTamriskDoc::TakeFolderFigures(int index, const ScanResult& scan, const TreeCtrl& tree) {
    const FolderInfo& root = scan.m_folders[0];
    FolderInfo& folder = m_folders[static_cast<std::size_t>(index)];
    // The old figures are kept because the ancestors take only the difference: a folder going from
    // 10 to 4 bytes passes on -6. Both calls begin at the parent, as the folder's own figures are
    // already set.
    const double oldSize = folder.dSize;
    const double oldAlloc = folder.dAllocSize;
    const std::uint32_t oldNewest = folder.nNewest;
    folder.dSize = root.dSize;
    folder.dAllocSize = root.dAllocSize;
    folder.nFiles = root.nFiles;
    folder.nOwnNewest = root.nOwnNewest;
    folder.nNewest = root.nNewest;
    AddToChain(folder.nParent, folder.dSize - oldSize, folder.dAllocSize - oldAlloc);
    NewestChanged(folder.nParent, oldNewest, folder.nNewest);
    const int scanImage = tree.IsValid(root.hItem) ? tree.GetItemImage(root.hItem) : 0;
    // The result's root takes whatever image the scan's root has. Another folder takes only the
    // mark of an incomplete one, and otherwise goes back to image 0, which also clears an old
    // mark.
    const int image = index == 0 || scanImage == kImageIncompleteFolder ? scanImage : 0;
    m_tree.SetItemImage(folder.hItem, image, image);
}

void CTamriskDoc::TakeCounts(int index, std::int64_t foldersGone, std::int64_t filesGone,
                             const ScanResult& scan) {
    if (index != 0) {
        ChangeCounts(foldersGone, static_cast<std::int64_t>(scan.m_folders.size()) - 1, filesGone,
                     scan.m_nFiles);
        // What the old subtree held of each kind is not kept.
        kinds.asOfScan = true;
        return;
    }
    // The whole result scanned again: its counts and drive figures are the new scan's.
    m_nFiles = scan.m_nFiles;
    m_nFolders = scan.m_nFolders;
    m_nBytesPerCluster = scan.m_nBytesPerCluster;
    m_dCapacity = scan.m_dCapacity;
    m_dScanCapacity = scan.m_dScanCapacity;
    m_dUsed = scan.m_dUsed;
    geometry = scan.geometry;
    geometryKnown = scan.geometryKnown;
    cancelled = scan.cancelled;
    scanTime = scan.scanTime;
    kinds = std::move(scan.kinds);
}

void CTamriskDoc::MergeUnreadable(const std::string& path, std::vector<std::string>&& found) {
    // The new paths go where the old ones stood, so the list keeps its order. If the folder had
    // none before, they go to the end.
    const std::size_t place = DropUnreadableBelow(path);
    unreadable.insert(unreadable.begin() + static_cast<std::ptrdiff_t>(place),
                      std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
}

void CTamriskDoc::MergeLargestFiles(std::vector<std::int32_t> gone, std::vector<LargeFile>&& found,
                                    const std::vector<std::int32_t>& recordOf) {
    // This must come before the new files are added: grafted records may sit in slots just freed,
    // so an index in `gone` can already name a new folder, whose files would be dropped with the
    // old.
    DropLargestFilesIn(std::move(gone));
    for (LargeFile& f : found) {
        if (f.folder >= 0 && static_cast<std::size_t>(f.folder) < recordOf.size() &&
            recordOf[static_cast<std::size_t>(f.folder)] >= 0) {
            f.folder = recordOf[static_cast<std::size_t>(f.folder)];
            largestFiles.push_back(std::move(f));
        }
    }
    // Largest first, equal sizes in listing order of their folders. Being stable, the sort leaves
    // equal files of one folder in the order they had.
    std::stable_sort(largestFiles.begin(), largestFiles.end(),
                     [&](const LargeFile& a, const LargeFile& b) {
                         if (a.size != b.size) {
                             return a.size > b.size;
                         }
                         return a.folder != b.folder && PreorderBefore(a.folder, b.folder);
                     });
    // Cut only after sorting, so that the smallest of old and new together are the ones to go.
    if (largestFiles.size() > options.largestFiles) {
        largestFiles.resize(options.largestFiles);
    }
}

// Takes a folder and everything below it out of the result. The root is refused, as is an index
// that is no live record.
bool CTamriskDoc::RemoveSubtree(int index, int sortType, TreeEditObserver* observer) {
    if (index == 0 || !IsRecord(index)) {
        return false;
    }
    // A reference into the array, and its slot is freed below: whatever is needed later, the path
    // included, is copied out first.
    const FolderInfo& folder = m_folders[static_cast<std::size_t>(index)];
    const std::int32_t parent = folder.nParent;
    const TreeItem item = folder.hItem;
    const double size = folder.dSize;
    const double alloc = folder.dAllocSize;
    const std::uint32_t newest = folder.nNewest;
    const std::string path = m_folders.PathOf(static_cast<std::size_t>(index));
    std::vector<std::int32_t> records = SubtreeRecords(index);
    // Counted while the records are live, since ForgetRecords frees them.
    const std::int64_t files = FilesIn(m_folders, records);
    const int row = m_tree.GetItemRow(item);
    ChangeRows(observer, kRemoveRows, m_tree.GetParentItem(item), row, row, [&] {
        ForgetRecords(records);
        m_tree.DeleteItem(item);
    });
    AddToChain(parent, -size, -alloc);
    // Comes after the item was deleted, so that a parent looking for its newest time again no
    // longer finds this child.
    NewestChanged(parent, newest, kNoTime);
    kinds.asOfScan = true;
    // The folder itself is among the records: one with two sub-folders below it counts as three
    // gone.
    ChangeCounts(static_cast<std::int64_t>(records.size()), 0, files, 0);
    DropUnreadableBelow(path);
    DropLargestFilesIn(std::move(records));
    ReorderChain(parent, sortType, observer);
    CompactNamesIfWasteful();
    return true;
}

// Takes one file out of a folder's figures; rows stay, though the folders above may change order.
// The root is allowed here, as it can hold files too.
bool CTamriskDoc::RemoveFile(int index, std::uint64_t size, std::uint64_t allocSize,
                             std::string_view name, int sortType, TreeEditObserver* observer) {
    if (!IsRecord(index)) {
        return false;
    }
    FolderInfo& folder = m_folders[static_cast<std::size_t>(index)];
    const auto bytes = static_cast<double>(size);
    const auto alloc = static_cast<double>(allocSize);
    if (bytes > folder.dSize || alloc > folder.dAllocSize) {
        return false;  // not a file this folder counted
    }
    // Starts at the folder itself, not its parent, because the file's bytes are part of the
    // folder's own total.
    AddToChain(index, -bytes, -alloc);
    ChangeCounts(0, 0, 1, 0);
    kinds.RemoveFile(name, size, allocSize);
    // The count is unsigned, so 0 must not be lowered, and kManyFiles is a mark for too many to
    // count, not a number to subtract from.
    if (folder.nFiles > 0 && folder.nFiles != FolderInfo::kManyFiles) {
        --folder.nFiles;
    }
    // The file may be too small to be on the list; if it is there, size, name and folder together
    // pick the one entry.
    auto it = std::find_if(largestFiles.begin(), largestFiles.end(), [&](const LargeFile& f) {
        return f.folder == index && f.size == size && f.name == name;
    });
    if (it != largestFiles.end()) {
        largestFiles.erase(it);
    }
    ReorderChain(index, sortType, observer);
    return true;
}

double CTamriskDoc::PercentBase() const {
    if (m_nBaseUnit != 0) {
        return m_dScanCapacity;
    }
    // Zero when there are no folders, so a caller has to check before dividing by it.
    return m_folders.empty() ? 0.0 : DisplayedSize(m_folders[0]);
}

void CTamriskDoc::OnNewDocument(std::string_view untitledName) {
    m_strPathName.clear();
    m_strTitle = std::string(untitledName);
}

void CTamriskDoc::SetPathName(const std::string& path) {
    m_strPathName = path;
    std::size_t slash = path.find_last_of('/');
    // /home/x/old.scan gives the title old.scan; a path without a slash is its own title.
    m_strTitle = slash == std::string::npos ? path : path.substr(slash + 1);
}

std::size_t CTamriskDoc::MemoryUsage() const {
    return m_folders.MemoryUsage() + m_tree.MemoryUsage() +
           m_recordOfItem.capacity() * sizeof(std::int32_t);
}

}  // namespace tamrisk
