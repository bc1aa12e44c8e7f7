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

void FolderArray::Clear() {
    m_records.clear();
    m_names.Clear();
}

std::size_t FolderArray::MemoryUsage() const {
    return m_records.MemoryUsage() + m_names.MemoryUsage();
}

}  // namespace tamrisk
