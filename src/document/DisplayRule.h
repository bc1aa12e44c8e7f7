#pragma once

#include "scan/FolderInfo.h"

namespace tamrisk {

// How a result is shown: which of a folder's two totals is its displayed size, and what counts as
// 100 %. The values are those of the DispByCluster and BaseUnit settings. The document holds one
// and is given it: by the window from the settings (and again when the options change the base),
// by the report tool from its options; nothing reads the settings behind its back.
struct DisplayRule {
    // 1: a folder's displayed size is its cluster-rounded total dAllocSize; any other value: dSize.
    int m_nDispByCluster = 1;
    // 0: 100 % is the displayed size of the scan root; any other value: the capacity of the
    // scanned drive.
    int m_nBaseUnit = 0;

    double DisplayedSize(const FolderInfo& record) const {
        return m_nDispByCluster == 1 ? record.dAllocSize : record.dSize;
    }
    bool operator==(const DisplayRule&) const = default;
};

}  // namespace tamrisk
