#include "document/TamriskDoc.h"

#include "app/Settings.h"

namespace tamrisk {

CTamriskDoc::CTamriskDoc() : m_nDispByCluster(g_nDispByCluster) {
    m_nFiles = 0;
    m_nFolders = 0;
}

void CTamriskDoc::AdoptScan(ScanResult&& result, TreeCtrl&& tree) {
    DeleteAllFolders();
    static_cast<ScanResult&>(*this) = std::move(result);
    m_tree = std::move(tree);
    m_tree.BuildIndex();
    m_recordOfItem.assign(m_tree.GetCount() + 1, -1);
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
