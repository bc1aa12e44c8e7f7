/*
 * Builds, from one record of a result, the request to list that folder again and the figures for
 * the files directly in it. The path comes from the parent links of the records, the sub-folders
 * from the tree control, so both must describe the same result.
 */
#include "document/FolderFilesOf.h"

#include <algorithm>
#include <cmath>

namespace tamrisk {

ResultFolderFiles FolderFilesOf(const CTamriskDoc& doc, int index, Timestamp scannedAt) {
    const FolderArray& folders = doc.m_folders;
    const FolderInfo& record = folders[static_cast<std::size_t>(index)];
    ResultFolderFiles files;
    files.scannedAt = scannedAt;
    FolderListingRequest& request = files.request;
    request.root = std::string(folders[0].strName);
    // The climb stops at record 0, whose name is already in request.root, and collects names from
    // the deepest up; the reversal below puts them in order of descent.
    for (std::int32_t i = index; i > 0; i = folders[static_cast<std::size_t>(i)].nParent) {
        request.below.emplace_back(folders[static_cast<std::size_t>(i)].strName);
    }
    std::reverse(request.below.begin(), request.below.end());
    request.clusterBytes = doc.m_nBytesPerCluster;
    request.options = doc.options;

    ScannedFiles& own = files.scanned;
    own.bytes = record.dSize;
    own.allocBytes = record.dAllocSize;
    const TreeCtrl& tree = doc.GetTreeCtrl();
    std::size_t children = 0;
    for (TreeItem child = tree.GetChildItem(record.hItem); child != TreeItem::kNone;
         child = tree.GetNextSiblingItem(child)) {
        const int sub = doc.FindFolder(0, child);
        if (sub >= 0) {
            // What remains is the folder's own files: a total of 100 with sub-folders of 60 and 30
            // leaves 10.
            own.bytes -= folders[static_cast<std::size_t>(sub)].dSize;
            own.allocBytes -= folders[static_cast<std::size_t>(sub)].dAllocSize;
            ++children;
        }
    }
    // Below 2^53 bytes every total is exact; above, each of them was rounded once.
    constexpr double kExact = 9007199254740992.0;
    if (record.dAllocSize >= kExact) {
        // Allows one rounding step for each total involved. For 2^54 bytes and two sub-folders
        // that is 4 * 3 = 12 bytes.
        own.tolerance = std::ldexp(record.dAllocSize, -52) * static_cast<double>(children + 1);
    }
    own.filesKnown = record.nFiles != FolderInfo::kManyFiles;
    own.files = record.nFiles;
    const std::string path = folders.PathOf(static_cast<std::size_t>(index));
    // A cancel may have stopped the walk inside any folder it had not left yet.
    own.known = !doc.cancelled && std::find(doc.unreadable.begin(), doc.unreadable.end(), path) ==
                                      doc.unreadable.end();
    return files;
}

}  // namespace tamrisk
