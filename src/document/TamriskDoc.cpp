#include "document/TamriskDoc.h"

#include <algorithm>
#include <unordered_map>

#include "app/Settings.h"
#include "scan/ScanWorker.h"
#include "views/TreeOrdering.h"

namespace tamrisk {

namespace {

// Whether `path` is `folder` or lies below it.
bool IsAtOrBelow(const std::string& path, const std::string& folder) {
    if (path.size() < folder.size() || path.compare(0, folder.size(), folder) != 0) {
        return false;
    }
    return path.size() == folder.size() || folder.back() == '/' || path[folder.size()] == '/';
}

// The files directly in the folders `records`, or -1 when one of them held too many to count.
std::int64_t FilesIn(const FolderArray& folders, const std::vector<std::int32_t>& records) {
    std::int64_t files = 0;
    for (std::int32_t r : records) {
        const std::uint32_t own = folders[static_cast<std::size_t>(r)].nFiles;
        if (own == FolderInfo::kManyFiles) {
            return -1;
        }
        files += own;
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

}  // namespace

CTamriskDoc::CTamriskDoc() : m_nDispByCluster(g_nDispByCluster) {
    m_nFiles = 0;
    m_nFolders = 0;
}

void CTamriskDoc::AdoptScan(ScanResult&& result, TreeCtrl&& tree) {
    DeleteAllFolders();
    static_cast<ScanResult&>(*this) = std::move(result);
    m_tree = std::move(tree);
    m_tree.BuildIndex();
    m_recordOfItem.assign(m_tree.HandleLimit(), -1);
    for (std::size_t i = 0; i < m_folders.size(); ++i) {
        auto id = static_cast<std::uint32_t>(m_folders[i].hItem);
        if (id < m_recordOfItem.size() && m_recordOfItem[id] < 0) {
            m_recordOfItem[id] = static_cast<std::int32_t>(i);
        }
    }
}

void CTamriskDoc::DeleteAllFolders() {
    m_folders.Clear();
    unreadable.clear();
    largestFiles.clear();  // they name records
    m_recordOfItem.clear();
    m_recordOfItem.shrink_to_fit();
}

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
    if (m_tree.ItemHasChildren(item) && m_tree.IsExpanded(item)) {
        return m_tree.GetChildItem(item);
    }
    for (;;) {
        TreeItem next = m_tree.GetNextSiblingItem(item);
        if (next != TreeItem::kNone) {
            return next;
        }
        item = m_tree.GetParentItem(item);
        if (item == TreeItem::kNone) {
            return TreeItem::kNone;
        }
    }
}

ScanRequest CTamriskDoc::RescanRequest(int index) const {
    ScanRequest request;
    const auto at = static_cast<std::size_t>(index);
    request.folder = m_folders.PathOf(at);
    request.options = options;
    const std::string root = m_folders.PathOf(0);
    if (index != 0 && request.folder.size() > root.size()) {
        request.pathInResult = request.folder.substr(root.size());
        if (!request.pathInResult.starts_with('/')) {
            request.pathInResult.insert(request.pathInResult.begin(), '/');
        }
    }
    request.clusterBytes =
        geometry.ClusterBytes();  // the scan's own, whatever drive is selected since
    return request;
}

std::vector<std::int32_t> CTamriskDoc::SubtreeRecords(int index) const {
    std::vector<std::int32_t> records;
    if (index < 0 || static_cast<std::size_t>(index) >= m_folders.size() ||
        FolderArray::IsFree(m_folders[static_cast<std::size_t>(index)])) {
        return records;
    }
    std::vector<TreeItem> stack{m_folders[static_cast<std::size_t>(index)].hItem};
    while (!stack.empty()) {
        const TreeItem item = stack.back();
        stack.pop_back();
        if (int r = FindFolder(0, item); r >= 0) {
            records.push_back(r);
        }
        for (int row = m_tree.GetChildCount(item); row-- > 0;) {
            stack.push_back(m_tree.GetChildAt(item, row));
        }
    }
    return records;
}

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
    for (int i = index; i >= 0; i = m_folders[static_cast<std::size_t>(i)].nParent) {
        FolderInfo& r = m_folders[static_cast<std::size_t>(i)];
        r.dSize += bytes;
        r.dAllocSize += allocBytes;
    }
}

void CTamriskDoc::ReorderChain(int from, int sortType, TreeEditObserver* observer) {
    if (sortType == kSortByName) {
        return;  // names did not change
    }
    std::vector<TreeItem> parents;
    for (int r = from; r > 0; r = m_folders[static_cast<std::size_t>(r)].nParent) {
        const TreeItem parent = m_tree.GetParentItem(m_folders[static_cast<std::size_t>(r)].hItem);
        if (!LevelInOrder(*this, parent, sortType)) {
            parents.push_back(parent);
        }
    }
    if (parents.empty()) {
        return;
    }
    if (observer) {
        observer->BeginReorder(parents);
    }
    std::vector<std::pair<TreeItem, int>> moved;
    std::vector<TreeItem> before;
    for (TreeItem parent : parents) {
        const int count = m_tree.GetChildCount(parent);
        before.clear();
        for (int row = 0; row < count; ++row) {
            before.push_back(m_tree.GetChildAt(parent, row));
        }
        OrderLevel(*this, parent, sortType);
        for (int row = 0; row < count; ++row) {
            const TreeItem item = before[static_cast<std::size_t>(row)];
            if (m_tree.GetItemRow(item) != row) {
                moved.emplace_back(item, row);
            }
        }
    }
    if (observer) {
        observer->EndReorder(moved);
    }
}

void CTamriskDoc::ForgetRecords(const std::vector<std::int32_t>& records) {
    for (std::int32_t r : records) {
        const auto id = static_cast<std::uint32_t>(m_folders[static_cast<std::size_t>(r)].hItem);
        if (id < m_recordOfItem.size()) {
            m_recordOfItem[id] = -1;
        }
        m_folders.Free(static_cast<std::size_t>(r));
    }
}

void CTamriskDoc::DropLargestFilesIn(std::vector<std::int32_t> records) {
    // Sorted for look-ups, so that a change costs the subtree, not the whole result.
    std::sort(records.begin(), records.end());
    std::erase_if(largestFiles, [&](const LargeFile& f) {
        return std::binary_search(records.begin(), records.end(), f.folder);
    });
}

std::size_t CTamriskDoc::DropUnreadableBelow(const std::string& path) {
    std::size_t first = unreadable.size();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < unreadable.size(); ++i) {
        if (IsAtOrBelow(unreadable[i], path)) {
            first = std::min(first, kept);
            continue;
        }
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
    m_folders.CompactNames([&](std::size_t index, std::string_view name) {
        m_tree.SetItemText(m_folders[index].hItem, name);
    });
}

bool CTamriskDoc::ReplaceSubtree(int index, ScanResult&& scan, TreeCtrl&& tree, int sortType,
                                 TreeEditObserver* observer, std::vector<TreeItem>* follow) {
    if (index < 0 || static_cast<std::size_t>(index) >= m_folders.size() ||
        FolderArray::IsFree(m_folders[static_cast<std::size_t>(index)]) || scan.m_folders.empty()) {
        return false;
    }
    const auto at = static_cast<std::size_t>(index);
    const TreeItem folderItem = m_folders[at].hItem;
    const std::int32_t folderLevel = m_folders[at].nLevel;
    const std::string path = m_folders.PathOf(at);
    // The folder's size changes before its ancestors' do (AddToChain).
    m_tree.SettleOrderAround(folderItem);

    // The old subtree: its records, and by name what was open and where the followed items
    // were, to be found again in the new one.
    struct OldNode {
        std::string_view name;
        int parent;
        bool open;
    };
    std::vector<OldNode> nodes;
    std::vector<std::int32_t> oldRecords;
    std::unordered_map<std::uint32_t, int> followed;
    if (follow) {
        for (TreeItem item : *follow) {
            followed.emplace(static_cast<std::uint32_t>(item), -1);
        }
    }
    {
        std::vector<std::pair<TreeItem, int>> stack{{folderItem, -1}};
        while (!stack.empty()) {
            const auto [item, parentNode] = stack.back();
            stack.pop_back();
            const int node = static_cast<int>(nodes.size());
            nodes.push_back({m_tree.GetItemText(item), parentNode,
                             m_tree.ItemHasChildren(item) && m_tree.IsExpanded(item)});
            if (int r = FindFolder(0, item); r >= 0) {
                oldRecords.push_back(r);
            }
            if (auto f = followed.find(static_cast<std::uint32_t>(item)); f != followed.end()) {
                f->second = node;
            }
            for (int row = m_tree.GetChildCount(item); row-- > 0;) {
                stack.emplace_back(m_tree.GetChildAt(item, row), node);
            }
        }
    }
    const double oldSize = m_folders[at].dSize;
    const double oldAlloc = m_folders[at].dAllocSize;
    const auto oldBelow = static_cast<std::int64_t>(oldRecords.size()) - 1;
    const std::int64_t oldFiles = FilesIn(m_folders, oldRecords);

    const int oldRows = m_tree.GetChildCount(folderItem);
    if (oldRows > 0 && observer) {
        observer->BeginRemoveRows(folderItem, 0, oldRows - 1);
    }
    ForgetRecords(std::vector<std::int32_t>(oldRecords.begin() + 1, oldRecords.end()));
    m_tree.DeleteChildren(folderItem);
    if (oldRows > 0 && observer) {
        observer->EndRemoveRows();
    }

    const FolderArray& from = scan.m_folders;
    const TreeItem scanRoot = from[0].hItem;
    std::size_t usedBytes = 0;
    for (std::size_t i = 1; i < from.size(); ++i) {
        usedBytes += from[i].strName.size();
    }
    // The names stay where the scan stored them; the root's (the path) is not used.
    m_folders.AdoptNames(std::move(scan.m_folders.Names()), usedBytes, from[0].strName.size());
    const int newRows = tree.IsValid(scanRoot) ? tree.GetChildCount(scanRoot) : 0;
    if (newRows > 0 && observer) {
        observer->BeginInsertRows(folderItem, 0, newRows - 1);
    }
    std::vector<std::int32_t> recordOf(from.size(), -1);
    recordOf[0] = index;
    if (newRows > 0) {
        const std::vector<TreeItem> copyOf = m_tree.GraftChildren(folderItem, tree, scanRoot);
        m_recordOfItem.resize(m_tree.HandleLimit(), -1);
        // The scan's records are in pre-order: each parent is placed before its children.
        for (std::size_t i = 1; i < from.size(); ++i) {
            const FolderInfo& r = from[i];
            const std::int32_t placed = m_folders.Place(
                r.strName, folderLevel + r.nLevel, recordOf[static_cast<std::size_t>(r.nParent)]);
            FolderInfo& rec = m_folders[static_cast<std::size_t>(placed)];
            rec.dSize = r.dSize;
            rec.dAllocSize = r.dAllocSize;
            rec.nFiles = r.nFiles;
            const auto source = static_cast<std::uint32_t>(r.hItem);
            rec.hItem = source < copyOf.size() ? copyOf[source] : TreeItem::kNone;
            if (rec.hItem != TreeItem::kNone) {
                m_recordOfItem[static_cast<std::uint32_t>(rec.hItem)] = placed;
            }
            recordOf[i] = placed;
        }
        // What was open is open again where the same names are; the followed items go along.
        std::vector<std::vector<int>> oldChildren(nodes.size());
        for (std::size_t n = 1; n < nodes.size(); ++n) {
            oldChildren[static_cast<std::size_t>(nodes[n].parent)].push_back(static_cast<int>(n));
        }
        std::vector<TreeItem> newOf(nodes.size(), TreeItem::kNone);
        newOf[0] = folderItem;
        std::vector<std::pair<int, TreeItem>> pairs{{0, folderItem}};
        std::unordered_map<std::string_view, int> byName;
        while (!pairs.empty()) {
            const auto [node, item] = pairs.back();
            pairs.pop_back();
            const std::vector<int>& kids = oldChildren[static_cast<std::size_t>(node)];
            if (kids.empty()) {
                continue;
            }
            byName.clear();
            for (int k : kids) {
                byName.emplace(nodes[static_cast<std::size_t>(k)].name, k);
            }
            for (TreeItem c = m_tree.GetChildItem(item); c != TreeItem::kNone;
                 c = m_tree.GetNextSiblingItem(c)) {
                auto found = byName.find(m_tree.GetItemText(c));
                if (found == byName.end()) {
                    continue;
                }
                const int k = found->second;
                newOf[static_cast<std::size_t>(k)] = c;
                m_tree.ExpandItem(c, nodes[static_cast<std::size_t>(k)].open
                                         ? TreeCtrl::Expand::kExpand
                                         : TreeCtrl::Expand::kCollapse);
                pairs.emplace_back(k, c);
            }
        }
        if (follow) {
            for (TreeItem& item : *follow) {
                auto f = followed.find(static_cast<std::uint32_t>(item));
                if (f == followed.end() || f->second < 0) {
                    continue;  // outside the subtree: it stays
                }
                int node = f->second;
                while (newOf[static_cast<std::size_t>(node)] == TreeItem::kNone) {
                    node = nodes[static_cast<std::size_t>(node)].parent;
                }
                item = newOf[static_cast<std::size_t>(node)];
            }
        }
        // Each new level in the chosen order, as a fresh scan's.
        std::vector<TreeItem> stack{folderItem};
        while (!stack.empty()) {
            const TreeItem item = stack.back();
            stack.pop_back();
            if (!m_tree.ItemHasChildren(item)) {
                continue;
            }
            OrderLevel(*this, item, sortType);
            for (TreeItem c = m_tree.GetChildItem(item); c != TreeItem::kNone;
                 c = m_tree.GetNextSiblingItem(c)) {
                stack.push_back(c);
            }
        }
    } else if (follow) {
        for (TreeItem& item : *follow) {
            auto f = followed.find(static_cast<std::uint32_t>(item));
            if (f != followed.end() && f->second > 0) {
                item = folderItem;
            }
        }
    }
    if (newRows > 0 && observer) {
        observer->EndInsertRows();
    }

    // The folder's own figures and image; its ancestors change by the difference.
    FolderInfo& folder = m_folders[at];
    folder.dSize = from[0].dSize;
    folder.dAllocSize = from[0].dAllocSize;
    folder.nFiles = from[0].nFiles;
    AddToChain(folder.nParent, folder.dSize - oldSize, folder.dAllocSize - oldAlloc);
    const int scanImage = tree.IsValid(scanRoot) ? tree.GetItemImage(scanRoot) : 0;
    const int image = index == 0 || scanImage == kImageIncompleteFolder ? scanImage : 0;
    m_tree.SetItemImage(folderItem, image, image);

    const auto newBelow = static_cast<std::int64_t>(from.size()) - 1;
    if (m_nFolders >= 0) {
        m_nFolders = std::max<std::int64_t>(0, m_nFolders - oldBelow + newBelow);
    }
    if (index == 0) {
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
    } else {
        m_nFiles = ChangedCount(m_nFiles, oldFiles, scan.m_nFiles);
    }

    const std::size_t place = DropUnreadableBelow(path);
    unreadable.insert(unreadable.begin() + static_cast<std::ptrdiff_t>(place),
                      std::make_move_iterator(scan.unreadable.begin()),
                      std::make_move_iterator(scan.unreadable.end()));

    DropLargestFilesIn(std::move(oldRecords));
    for (LargeFile& f : scan.largestFiles) {
        if (f.folder >= 0 && static_cast<std::size_t>(f.folder) < recordOf.size() &&
            recordOf[static_cast<std::size_t>(f.folder)] >= 0) {
            f.folder = recordOf[static_cast<std::size_t>(f.folder)];
            largestFiles.push_back(std::move(f));
        }
    }
    std::stable_sort(largestFiles.begin(), largestFiles.end(),
                     [&](const LargeFile& a, const LargeFile& b) {
                         if (a.size != b.size) {
                             return a.size > b.size;
                         }
                         return a.folder != b.folder && PreorderBefore(a.folder, b.folder);
                     });
    if (largestFiles.size() > options.largestFiles) {
        largestFiles.resize(options.largestFiles);
    }

    ReorderChain(index, sortType, observer);
    CompactNamesIfWasteful();
    return true;
}

bool CTamriskDoc::RemoveSubtree(int index, int sortType, TreeEditObserver* observer) {
    if (index <= 0 || static_cast<std::size_t>(index) >= m_folders.size() ||
        FolderArray::IsFree(m_folders[static_cast<std::size_t>(index)])) {
        return false;
    }
    const FolderInfo& folder = m_folders[static_cast<std::size_t>(index)];
    const std::int32_t parent = folder.nParent;
    const TreeItem item = folder.hItem;
    const double size = folder.dSize;
    const double alloc = folder.dAllocSize;
    const std::string path = m_folders.PathOf(static_cast<std::size_t>(index));
    const std::vector<std::int32_t> records = SubtreeRecords(index);
    const std::int64_t files = FilesIn(m_folders, records);

    const TreeItem parentItem = m_tree.GetParentItem(item);
    const int row = m_tree.GetItemRow(item);
    if (observer) {
        observer->BeginRemoveRows(parentItem, row, row);
    }
    ForgetRecords(records);
    m_tree.DeleteItem(item);
    if (observer) {
        observer->EndRemoveRows();
    }

    AddToChain(parent, -size, -alloc);
    if (m_nFolders >= 0) {
        m_nFolders =
            std::max<std::int64_t>(0, m_nFolders - static_cast<std::int64_t>(records.size()));
    }
    m_nFiles = ChangedCount(m_nFiles, files, 0);
    DropUnreadableBelow(path);
    DropLargestFilesIn(records);
    ReorderChain(parent, sortType, observer);
    CompactNamesIfWasteful();
    return true;
}

bool CTamriskDoc::RemoveFile(int index, std::uint64_t size, std::uint64_t allocSize,
                             std::string_view name, int sortType, TreeEditObserver* observer) {
    if (index < 0 || static_cast<std::size_t>(index) >= m_folders.size() ||
        FolderArray::IsFree(m_folders[static_cast<std::size_t>(index)])) {
        return false;
    }
    const FolderInfo& folder = m_folders[static_cast<std::size_t>(index)];
    const auto bytes = static_cast<double>(size);
    const auto alloc = static_cast<double>(allocSize);
    if (bytes > folder.dSize || alloc > folder.dAllocSize) {
        return false;  // not a file this folder counted
    }
    AddToChain(index, -bytes, -alloc);
    if (m_nFiles > 0) {
        --m_nFiles;
    }
    if (FolderInfo& own = m_folders[static_cast<std::size_t>(index)];
        own.nFiles > 0 && own.nFiles != FolderInfo::kManyFiles) {
        --own.nFiles;
    }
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
    if (g_nBaseUnit != 0) {
        return m_dScanCapacity;
    }
    return m_folders.empty() ? 0.0 : DisplayedSize(m_folders[0]);
}

void CTamriskDoc::OnNewDocument(std::string_view untitledName) {
    m_strPathName.clear();
    m_strTitle = std::string(untitledName);
}

void CTamriskDoc::SetPathName(const std::string& path) {
    m_strPathName = path;
    std::size_t slash = path.find_last_of('/');
    m_strTitle = slash == std::string::npos ? path : path.substr(slash + 1);
}

std::size_t CTamriskDoc::MemoryUsage() const {
    return m_folders.MemoryUsage() + m_tree.MemoryUsage() +
           m_recordOfItem.capacity() * sizeof(std::int32_t);
}

}  // namespace tamrisk
