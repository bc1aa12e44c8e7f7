// Times the document's operations on a generated result of many folders (no disk involved): sort
// by size and by name, expand all, fold, and the text report and CSV of everything expanded; and
// what the document and its tree cost per folder.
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

#include "app/Settings.h"
#include "document/CsvExport.h"
#include "document/TamriskDoc.h"
#include "document/TextReport.h"
#include "views/TreeOrdering.h"

namespace {

using namespace tamrisk;

// A deterministic tree of `n` folders with wide and deep parts: one folder holds a tenth of all
// folders directly, a chain runs 60 levels deep, and the rest is a bushy tree up to 19 deep.
std::vector<std::vector<int>> MakeShape(int n, std::mt19937& rng) {
    std::vector<std::vector<int>> children(static_cast<std::size_t>(n));
    std::vector<int> depth(static_cast<std::size_t>(n), 0);
    int next = 1;
    auto add = [&](int parent) {
        children[static_cast<std::size_t>(parent)].push_back(next);
        depth[static_cast<std::size_t>(next)] = depth[static_cast<std::size_t>(parent)] + 1;
        return next++;
    };
    int wide = add(0);
    for (int i = 0; i < n / 10 && next < n; ++i) {
        add(wide);
    }
    int chain = add(0);
    for (int i = 0; i < 60 && next < n; ++i) {
        int link = add(chain);
        if (next < n) {
            add(chain);  // a leaf beside every link
        }
        chain = link;
    }
    std::vector<int> recent{0};
    while (next < n) {
        // Mostly below a recent folder, which makes depth, up to 18 levels; otherwise below a
        // shallow one anywhere, which makes width.
        int parent = recent[recent.size() - 1 - rng() % std::min<std::size_t>(recent.size(), 8)];
        if (rng() % 4 == 0 || depth[static_cast<std::size_t>(parent)] >= 18) {
            do {
                parent = static_cast<int>(rng() % static_cast<unsigned>(next));
            } while (depth[static_cast<std::size_t>(parent)] >= 8 || parent == wide);
        }
        recent.push_back(add(parent));
        if (recent.size() > 4096) {
            recent.erase(recent.begin(), recent.begin() + 2048);
        }
    }
    return children;
}

std::string RandomName(std::mt19937& rng) {
    static const char kChars[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-.";
    std::string name(4 + rng() % 14, ' ');
    for (char& c : name) {
        c = kChars[rng() % (sizeof(kChars) - 1)];
    }
    if (rng() % 20 == 0) {
        name += "\xE3\x83\x95\xE3\x82\xA9\xE3\x83\xAB\xE3\x83\x80";  // フォルダ
    }
    return name;
}

struct Built {
    std::size_t nameBytes = 0;
};

Built BuildDocument(CTamriskDoc& doc, int n) {
    std::mt19937 rng(20261220);
    auto children = MakeShape(n, rng);
    ScanResult result;
    TreeCtrl tree;
    Built built;
    // Pre-order with each folder's own files; totals rolled up afterwards.
    std::vector<std::pair<int, std::int32_t>> stack{{0, -1}};
    while (!stack.empty()) {
        auto [node, parent] = stack.back();
        stack.pop_back();
        std::string name = node == 0 ? std::string("/bench/root") : RandomName(rng);
        built.nameBytes += name.size();
        std::int32_t level =
            parent < 0 ? 0 : result.m_folders[static_cast<std::size_t>(parent)].nLevel + 1;
        FolderInfo& rec = result.m_folders.Append(name, level, parent);
        double own = static_cast<double>(rng() % 50000);
        rec.dSize = own;
        rec.dAllocSize = own == 0 ? 0 : (static_cast<std::uint64_t>(own) / 4096 + 1) * 4096.0;
        TreeItem parentItem =
            parent < 0 ? TreeItem::kNone : result.m_folders[static_cast<std::size_t>(parent)].hItem;
        rec.hItem = tree.InsertItem(rec.strName, parentItem);
        tree.SetItemData(rec.hItem, static_cast<ItemData>(rec.hItem));
        auto me = static_cast<std::int32_t>(result.m_folders.size() - 1);
        const auto& kids = children[static_cast<std::size_t>(node)];
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
            stack.push_back({*it, me});
        }
    }
    for (std::size_t i = result.m_folders.size(); i-- > 1;) {
        FolderInfo& rec = result.m_folders[i];
        FolderInfo& parent = result.m_folders[static_cast<std::size_t>(rec.nParent)];
        parent.dSize += rec.dSize;
        parent.dAllocSize += rec.dAllocSize;
    }
    result.m_dScanCapacity = 1e13;
    doc.AdoptScan(std::move(result), std::move(tree));
    return built;
}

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
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        sizes.push_back(std::atoi(argv[i]));
    }
    if (sizes.empty()) {
        sizes = {100000, 1000000};
    }
    g_nBaseUnit = 0;
    g_nDispByCluster = 1;
    std::printf("%-9s %9s %9s %9s %9s %9s %9s %9s %12s %12s\n", "folders", "by-size", "by-name",
                "expand", "fold", "report", "csv", "build", "B/folder", "heap/folder");
    for (int n : sizes) {
        CTamriskDoc doc;
        std::size_t heapBefore = mallinfo2().uordblks;
        Built built;
        double build = Seconds([&] { built = BuildDocument(doc, n); });
        std::size_t heapAfter = mallinfo2().uordblks;
        TreeCtrl& tree = doc.GetTreeCtrl();
        auto noop = [] {};
        double bySize =
            Median([&] { SortTree(doc, kSortByName); }, [&] { SortTree(doc, kSortBySize); });
        double byName =
            Median([&] { SortTree(doc, kSortBySize); }, [&] { SortTree(doc, kSortByName); });
        double expand = Median([&] { ExpandToDepth(tree, 1); }, [&] { ExpandAllFolders(tree); });
        double fold = Median([&] { ExpandAllFolders(tree); }, [&] { FoldFolders(tree); });
        ExpandAllFolders(tree);
        std::size_t reportBytes = 0;
        std::size_t csvBytes = 0;
        double report = Median(noop, [&] { reportBytes = BuildReport(doc).size(); });
        double csv = Median(noop, [&] { csvBytes = BuildCsv(doc).size(); });
        double perFolder = static_cast<double>(doc.MemoryUsage() - built.nameBytes) / n;
        double heapPerFolder =
            (static_cast<double>(heapAfter - heapBefore) - static_cast<double>(built.nameBytes)) /
            n;
        std::printf("%-9d %8.3fs %8.3fs %8.3fs %8.3fs %8.3fs %8.3fs %8.3fs %12.1f %12.1f\n", n,
                    bySize, byName, expand, fold, report, csv, build, perFolder, heapPerFolder);
        std::fprintf(stderr, "  %d folders: report %zu bytes, CSV %zu bytes, names %zu bytes\n", n,
                     reportBytes, csvBytes, built.nameBytes);
    }
    return 0;
}
