#include "scan/FolderInfo.h"

namespace tamrisk {

FolderInfo& FolderArray::Append(std::string_view name, std::int32_t level, std::int32_t parent) {
    return AppendStored(m_names.Store(name), level, parent);
}

FolderInfo& FolderArray::AppendStored(std::string_view storedName, std::int32_t level,
                                      std::int32_t parent) {
    FolderInfo record;
    record.strName = storedName;
    record.nLevel = level;
    record.nParent = parent;
    return m_records.push_back(record);
}

std::string FolderArray::PathOf(std::size_t index) const {
    std::size_t length = 0;
    for (std::int32_t i = static_cast<std::int32_t>(index); i >= 0;
         i = m_records[static_cast<std::size_t>(i)].nParent) {
        length += m_records[static_cast<std::size_t>(i)].strName.size() + 1;
    }
    std::string path(length, '/');
    std::size_t end = length;
    for (std::int32_t i = static_cast<std::int32_t>(index); i >= 0;
         i = m_records[static_cast<std::size_t>(i)].nParent) {
        std::string_view name = m_records[static_cast<std::size_t>(i)].strName;
        end -= name.size() + 1;
        path.replace(end + 1, name.size(), name);
    }
    path.erase(0, 1);
    // "/" as the root must not give "//name".
    std::string_view root = m_records[0].strName;
    if (index != 0 && root.ends_with('/')) {
        path.erase(root.size(), 1);
    }
    return path;
}

void FolderArray::Clear() {
    m_records.clear();
    m_names.Clear();
}

std::size_t FolderArray::MemoryUsage() const {
    return m_records.MemoryUsage() + m_names.MemoryUsage();
}

}  // namespace tamrisk
