// Times the document's operations on a generated result of many folders (no disk involved): sort
// by size and by name (the command, which leaves each folder's children to be put in order when
// they are next read, and the command with every folder's children read after it), expand all,
// fold, and the text report and CSV of everything expanded; and what the document and its tree
// cost per folder.
//
//   tamrisk-bench-document [FOLDERS...]      (default: 100000 1000000)

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "SyntheticResult.h"
#include "document/CsvExport.h"
#include "document/TamriskDoc.h"
#include "document/TextReport.h"
#include "document/TreeOrdering.h"

namespace {

using namespace tamrisk;

double Seconds(const std::function<void()>& f) {
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The median of three runs; `before` restores the state each run starts from, untimed.
double Median(const std::function<void()>& before, const std::function<void()>& f) {
    std::vector<double> t;
    for (int i = 0; i < 3; ++i) {
        before();
        t.push_back(Seconds(f));
    }
    std::sort(t.begin(), t.end());
    return t[1];
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<int> sizes = bench::FolderCounts(argc, argv);
    std::printf("%-9s %9s %9s %9s %9s %9s %9s %9s %9s %9s %12s %12s\n", "folders", "by-size",
                "+read", "by-name", "+read", "expand", "fold", "report", "csv", "build", "B/folder",
                "heap/folder");
    for (int n : sizes) {
        CTamriskDoc doc;
        std::size_t heapBefore = mallinfo2().uordblks;
        std::size_t nameBytes = 0;
        double build = Seconds([&] { nameBytes = bench::BuildSyntheticResult(doc, n); });
        std::size_t heapAfter = mallinfo2().uordblks;
        TreeCtrl& tree = doc.GetTreeCtrl();
        auto noop = [] {};
        double bySize =
            Median([&] { SortTree(doc, kSortByName); }, [&] { SortTree(doc, kSortBySize); });
        double byName =
            Median([&] { SortTree(doc, kSortBySize); }, [&] { SortTree(doc, kSortByName); });
        // Every folder's children read after the order: what a report of everything open costs
        // on top of its own work.
        auto readAll = [&] { ForEachParentItem(tree, [](TreeItem, int) {}); };
        double bySizeRead = Median(
            [&] {
                SortTree(doc, kSortByName);
                readAll();
            },
            [&] {
                SortTree(doc, kSortBySize);
                readAll();
            });
        double byNameRead = Median(
            [&] {
                SortTree(doc, kSortBySize);
                readAll();
            },
            [&] {
                SortTree(doc, kSortByName);
                readAll();
            });
        double expand = Median([&] { ExpandToDepth(tree, 1); }, [&] { ExpandAllFolders(tree); });
        double fold = Median([&] { ExpandAllFolders(tree); }, [&] { FoldFolders(tree); });
        ExpandAllFolders(tree);
        std::size_t reportBytes = 0;
        std::size_t csvBytes = 0;
        double report = Median(noop, [&] { reportBytes = BuildReport(doc).size(); });
        double csv = Median(noop, [&] { csvBytes = BuildCsv(doc).size(); });
        double perFolder = static_cast<double>(doc.MemoryUsage() - nameBytes) / n;
        double heapPerFolder =
            (static_cast<double>(heapAfter - heapBefore) - static_cast<double>(nameBytes)) / n;
        std::printf(
            "%-9d %8.3fs %8.3fs %8.3fs %8.3fs %8.3fs %8.3fs %8.3fs %8.3fs %8.3fs %12.1f %12.1f\n",
            n, bySize, bySizeRead, byName, byNameRead, expand, fold, report, csv, build, perFolder,
            heapPerFolder);
        std::fprintf(stderr, "  %d folders: report %zu bytes, CSV %zu bytes, names %zu bytes\n", n,
                     reportBytes, csvBytes, nameBytes);
    }
    return 0;
}
