#pragma once

// A tree on disk with the cases a result file must carry (odd names, hard links, an unreadable
// folder, one whose entries cannot be examined, excluded files, a symbolic link, an empty
// folder), its scan, and everything the outputs make of a result, to hold a result read back
// against the live one.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/Settings.h"
#include "document/CsvExport.h"
#include "document/DocBuilder.h"
#include "document/LargestFilesList.h"
#include "document/SavedScan.h"
#include "document/TamriskDoc.h"
#include "document/TextReport.h"
#include "document/TreeOrdering.h"
#include "scan/ScanJob.h"
#include "scan/ScanWorker.h"
#include "support/Capabilities.h"
#include "support/TempTree.h"

namespace tamrisk::testing {

// The odd names, each a folder of the tree with a file in it.
inline const std::vector<std::string>& OddNames() {
    static const std::vector<std::string> names = {
        "sp ace",        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
        "bad\xff\xfe",   "quo\"te",
        "back\\slash",   "ctl\x01x",
        "new\nline",     "-dash",
        "=formula,comma"};
    return names;
}

// Makes the tree below `t`'s "root". Unreadable folders keep their modes until the TempTree
// goes (it restores them to remove the tree).
inline void MakeHardTree(const TempTree& t) {
    t.File("root/a/one.bin", 3000);
    t.File("root/a/b/two.bin", 5000);
    t.File("root/a/b/deep/d.bin", 10);
    t.File("root/a/c/three.bin", 70000);
    t.File("root/a/skip.tmp", 999);  // excluded
    t.File("root/big.bin", 1 << 20, true);
    t.Folder("root/empty");
    int n = 0;
    for (const std::string& name : OddNames()) {
        t.File("root/odd/" + name + "/f" + std::to_string(n), 100 + 37 * n);
        ++n;
    }
    // Links in one folder, in a sub-folder and in a folder elsewhere.
    t.File("root/h/f", 7000);
    t.Folder("root/h/sub");
    t.Folder("root/x");
    link(t.Path("root/h/f").c_str(), t.Path("root/h/sub/g").c_str());
    link(t.Path("root/h/f").c_str(), t.Path("root/h/g2").c_str());
    link(t.Path("root/h/f").c_str(), t.Path("root/x/link").c_str());
    t.Symlink("root/x/dangling", "nowhere/at/all");
    // Not listable at all; listable but its entries cannot be examined.
    t.File("root/locked/inner/secret.bin", 4242);
    chmod(t.Path("root/locked").c_str(), 0);
    t.File("root/noexec/hidden.bin", 555);
    chmod(t.Path("root/noexec").c_str(), 0444);
}

inline ScanOptions HardTreeOptions(bool hardLinksOnce) {
    ScanOptions options;
    options.largestFiles = 5;
    options.hardLinksOnce = hardLinksOnce;
    options.excludes = ExcludeRules({"*.tmp"});
    return options;
}

// Scans `folder` as the window does (two threads), without the DAC capabilities, so that the
// unreadable folders are unreadable even for root.
inline void ScanInto(CTamriskDoc& doc, const std::string& folder, const ScanOptions& options) {
    DacCapabilitiesDropped dropped;
    ASSERT_TRUE(dropped.Ok());
    ScanJob job;
    ScanRequest request;
    request.folder = folder;
    request.options = options;
    request.threads = 2;
    job.Run(request);
    TreeCtrl tree;
    ScanResult result = job.TakeResult(&tree);
    doc.AdoptScan(std::move(result), std::move(tree));
}

// The summary line's figures, the counts and the incomplete folders.
inline std::string Summary(const ScanResult& r) {
    const FolderInfo* root = r.m_folders.empty() ? nullptr : &r.m_folders[0];
    std::string s = "bytes=" + FormatWhole(root ? root->dSize : 0.0) +
                    " allocated=" + FormatWhole(root ? root->dAllocSize : 0.0) +
                    " files=" + std::to_string(r.m_nFiles) +
                    " folders=" + std::to_string(r.m_nFolders) +
                    " cluster=" + std::to_string(r.m_nBytesPerCluster) +
                    " hardlink_bytes=" + std::to_string(r.hardLinkBytes) +
                    " hardlink_files=" + std::to_string(r.hardLinkFiles);
    for (const std::string& path : r.unreadable) {
        s += "\nunreadable " + path;
    }
    return s;
}

// What `write(sink)` hands its sink, whole.
template <typename Write>
std::string Collected(Write write) {
    std::string bytes;
    write(ChunkSink([&](std::string_view s) {
        bytes += s;
        return true;
    }));
    return bytes;
}

// The live record whose path is `path`, or -1.
inline int RecordOf(const FolderArray& folders, const std::string& path) {
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (!FolderArray::IsFree(folders[i]) && folders.PathOf(i) == path) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Every output the report tool has, as the tool makes them: the report and the CSV ordered by
// size and by name, exact and rounded, all open and one level open; the report of the folders as
// the tree lists them now; the largest files as text and CSV; the summary. Changes the order and
// the open folders of `doc`.
inline std::vector<std::pair<std::string, std::string>> AllOutputs(CTamriskDoc& doc) {
    std::vector<std::pair<std::string, std::string>> out;
    out.emplace_back("as listed", BuildReport(doc, ReportEncoding::kUtf8));
    const int cluster = doc.m_nDispByCluster;
    for (int sortType : {kSortBySize, kSortByName}) {
        for (int byCluster : {1, 0}) {
            doc.m_nDispByCluster = byCluster;
            SortTree(doc, sortType);
            const std::string tag = std::to_string(sortType) + (byCluster ? " clusters" : " exact");
            ExpandAllFolders(doc.GetTreeCtrl());
            out.emplace_back("report " + tag, BuildReport(doc));
            out.emplace_back("csv " + tag, BuildCsv(doc));
            ExpandToDepth(doc.GetTreeCtrl(), 1);
            out.emplace_back("report depth 1 " + tag, BuildReport(doc, ReportEncoding::kUtf8));
        }
    }
    doc.m_nDispByCluster = cluster;
    out.emplace_back("largest", Collected([&](const ChunkSink& sink) {
                         WriteLargestFiles(doc, ReportEncoding::kUtf8, sink);
                     }));
    out.emplace_back("largest csv", Collected([&](const ChunkSink& sink) {
                         WriteLargestFilesCsv(doc, ReportEncoding::kCp932, sink);
                     }));
    out.emplace_back("summary", Summary(doc));
    return out;
}

// Every field of two results, folder by folder matched by path: totals, own files, the items'
// images and open state; and the figures beside the folders. `ages`: the newest times and the
// kinds too (which an ncdu export does not carry).
inline void ExpectSameResult(const CTamriskDoc& a, const CTamriskDoc& b, bool ages = true) {
    using Folder =
        std::tuple<double, double, std::uint32_t, int, int, bool, std::uint32_t, std::uint32_t>;
    auto folders = [ages](const CTamriskDoc& d) {
        std::map<std::string, Folder> m;
        const TreeCtrl& tree = d.GetTreeCtrl();
        for (std::size_t i = 0; i < d.m_folders.size(); ++i) {
            const FolderInfo& r = d.m_folders[i];
            if (!FolderArray::IsFree(r)) {
                m[d.m_folders.PathOf(i)] = {r.dSize,
                                            r.dAllocSize,
                                            r.nFiles,
                                            tree.GetItemImage(r.hItem),
                                            tree.GetItemSelectedImage(r.hItem),
                                            tree.IsExpanded(r.hItem),
                                            ages ? r.nOwnNewest : 0,
                                            ages ? r.nNewest : 0};
            }
        }
        return m;
    };
    EXPECT_EQ(folders(a), folders(b));
    EXPECT_EQ(a.m_folders.LiveCount(), b.m_folders.LiveCount());
    EXPECT_EQ(a.m_nBytesPerCluster, b.m_nBytesPerCluster);
    EXPECT_EQ(a.m_dCapacity, b.m_dCapacity);
    EXPECT_EQ(a.m_dScanCapacity, b.m_dScanCapacity);
    EXPECT_EQ(a.m_dUsed, b.m_dUsed);
    EXPECT_EQ(a.m_nFiles, b.m_nFiles);
    EXPECT_EQ(a.m_nFolders, b.m_nFolders);
    EXPECT_EQ(a.geometryKnown, b.geometryKnown);
    EXPECT_EQ(a.geometry.sectorsPerCluster, b.geometry.sectorsPerCluster);
    EXPECT_EQ(a.geometry.bytesPerSector, b.geometry.bytesPerSector);
    EXPECT_EQ(a.geometry.freeClusters, b.geometry.freeClusters);
    EXPECT_EQ(a.geometry.totalClusters, b.geometry.totalClusters);
    EXPECT_EQ(a.unreadable, b.unreadable);
    EXPECT_EQ(a.cancelled, b.cancelled);
    EXPECT_EQ(a.options.largestFiles, b.options.largestFiles);
    EXPECT_EQ(a.options.hardLinksOnce, b.options.hardLinksOnce);
    EXPECT_EQ(a.options.crossFileSystems, b.options.crossFileSystems);
    EXPECT_EQ(a.options.excludes.Patterns(), b.options.excludes.Patterns());
    EXPECT_EQ(a.hardLinkBytes, b.hardLinkBytes);
    EXPECT_EQ(a.hardLinkFiles, b.hardLinkFiles);
    if (ages) {
        EXPECT_EQ(a.kinds.asOfScan, b.kinds.asOfScan);
        ASSERT_EQ(a.kinds.rows.size(), b.kinds.rows.size());
        for (std::size_t i = 0; i < a.kinds.rows.size(); ++i) {
            EXPECT_EQ(a.kinds.rows[i].key, b.kinds.rows[i].key) << i;
            EXPECT_EQ(a.kinds.rows[i].totals.bytes, b.kinds.rows[i].totals.bytes) << i;
            EXPECT_EQ(a.kinds.rows[i].totals.allocBytes, b.kinds.rows[i].totals.allocBytes) << i;
            EXPECT_EQ(a.kinds.rows[i].totals.files, b.kinds.rows[i].totals.files) << i;
        }
    }
    ASSERT_EQ(a.largestFiles.size(), b.largestFiles.size());
    for (std::size_t i = 0; i < a.largestFiles.size(); ++i) {
        EXPECT_EQ(LargeFilePath(a, a.largestFiles[i]), LargeFilePath(b, b.largestFiles[i]));
        EXPECT_EQ(a.largestFiles[i].size, b.largestFiles[i].size);
        EXPECT_EQ(a.largestFiles[i].allocSize, b.largestFiles[i].allocSize);
    }
}

inline void ExpectSameOutputs(const std::vector<std::pair<std::string, std::string>>& a,
                              const std::vector<std::pair<std::string, std::string>>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].second, b[i].second) << a[i].first;
    }
}

// A saved scan of `doc` in memory, and `doc` read back from it.
inline std::string SaveToString(const CTamriskDoc& doc, const SavedScanInfo& info = {}) {
    std::string why;
    return Collected([&](const ChunkSink& sink) {
        EXPECT_TRUE(WriteSavedScan(doc, doc.GetTreeCtrl(), info, sink, &why)) << why;
    });
}

}  // namespace tamrisk::testing
