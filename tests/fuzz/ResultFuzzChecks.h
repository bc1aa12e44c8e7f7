#pragma once

// What every result a reader accepts must be, whatever the input: a whole tree, its items the
// records' own, and a result that can be saved and read back as it is.

#include <cstdlib>
#include <string>

#include "document/ResultInput.h"
#include "document/SavedScan.h"

namespace tamrisk::fuzz {

inline void Require(bool ok) {
    if (!ok) {
        std::abort();
    }
}

// The saved scan of `r`, which must be savable.
inline std::string Saved(const LoadedResult& r) {
    std::string bytes;
    std::string why;
    Require(WriteSavedScan(r.result, r.tree, r.info,
                           [&](std::string_view s) {
                               bytes += s;
                               return true;
                           },
                           &why, {1, 1}));
    return bytes;
}

inline void CheckResult(const LoadedResult& r) {
    const FolderArray& f = r.result.m_folders;
    Require(r.tree.GetCount() == f.size());
    for (std::size_t i = 0; i < f.size(); ++i) {
        const FolderInfo& rec = f[i];
        Require(r.tree.IsValid(rec.hItem));
        Require(r.tree.GetItemText(rec.hItem) == rec.strName);
        Require(rec.dSize >= 0 && rec.dAllocSize >= 0);
        if (i == 0) {
            Require(rec.nParent == -1 && rec.nLevel == 0);
            continue;
        }
        Require(rec.nParent >= 0 && static_cast<std::size_t>(rec.nParent) < i);
        const FolderInfo& parent = f[static_cast<std::size_t>(rec.nParent)];
        Require(rec.nLevel == parent.nLevel + 1);
        Require(r.tree.GetParentItem(rec.hItem) == parent.hItem);
        Require(rec.strName.find('/') == std::string_view::npos);
    }
    for (const LargeFile& file : r.result.largestFiles) {
        Require(file.folder >= 0 && static_cast<std::size_t>(file.folder) < f.size());
    }
    // Saved and read back: the same result, and saved again the same bytes.
    const std::string once = Saved(r);
    MemorySource source(once);
    LoadedResult back;
    InputFault fault;
    Require(ReadSavedScan(source, &back, &fault));
    Require(Saved(back) == once);
}

}  // namespace tamrisk::fuzz
