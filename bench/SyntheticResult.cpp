/*
 * Builds made-up scan results in memory, the same on every run. The shape is drawn first as lists
 * of child numbers; a pre-order walk then appends one folder record and one tree item per node,
 * tied together through hItem, and a last pass adds the sizes up towards the root. Records and
 * tree are then moved into a document, or left with the caller with the root open. A plain chain
 * is built along the same lines, and a search over a finished document picks a folder by the size
 * of its subtree.
 */
#include "SyntheticResult.h"

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace tamrisk::bench {

namespace {

// A deterministic tree of `n` folders with wide and deep parts: one folder holds a tenth of all
// folders directly, a chain runs 60 levels deep, and the rest is a bushy tree up to 19 deep.
std::vector<std::vector<int>> MakeShape(int n, std::mt19937& rng) {
    // Needs n of at least 3: the root, the wide folder and the head of the chain take their
    // numbers without a check against n.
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
    // A full chain takes 120 folders below its head, two per round; both checks on next end it
    // early when n runs out.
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
        // The redraw always ends, since the root has depth 0 and is not the wide folder. Leaving
        // out the wide folder keeps its direct children at n / 10, so 10000 of 100000.
        if (rng() % 4 == 0 || depth[static_cast<std::size_t>(parent)] >= 18) {
            do {
                parent = static_cast<int>(rng() % static_cast<unsigned>(next));
            } while (depth[static_cast<std::size_t>(parent)] >= 8 || parent == wide);
        }
        recent.push_back(add(parent));
        // Only the last 8 entries are ever read, so dropping the 2048 oldest changes no choice and
        // bounds the list.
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
        // sizeof counts the closing NUL too; the - 1 keeps it out of the names.
        c = kChars[rng() % (sizeof(kChars) - 1)];
    }
    if (rng() % 20 == 0) {
        name += "\xE3\x83\x95\xE3\x82\xA9\xE3\x83\xAB\xE3\x83\x80";  // フォルダ
    }
    return name;
}

std::size_t BuildScan(int n, ScanResult& result, TreeCtrl& tree) {
    // One engine feeds the shape, then the names and sizes, so an added or removed draw changes
    // everything drawn after it.
    std::mt19937 rng(20261220);
    auto children = MakeShape(n, rng);
    std::size_t nameBytes = 0;
    // Pre-order with each folder's own files; totals rolled up afterwards.
    std::vector<std::pair<int, std::int32_t>> stack{{0, -1}};
    // Each entry pairs a shape number with the record index of its parent. The two numberings
    // differ: shape numbers follow creation, records follow this walk. A parent is appended before
    // its children are pushed, so its level and hItem can be read here.
    while (!stack.empty()) {
        auto [node, parent] = stack.back();
        stack.pop_back();
        std::string name = node == 0 ? std::string("/bench/root") : RandomName(rng);
        nameBytes += name.size();
        std::int32_t level =
            parent < 0 ? 0 : result.m_folders[static_cast<std::size_t>(parent)].nLevel + 1;
        FolderInfo& rec = result.m_folders.Append(name, level, parent);
        double own = static_cast<double>(rng() % 50000);
        rec.dSize = own;
        // Whole blocks of 4096: 5000 bytes give 5000 / 4096 + 1 = 2 blocks, 8192 bytes. An empty
        // folder takes none.
        rec.dAllocSize = own == 0 ? 0 : (static_cast<std::uint64_t>(own) / 4096 + 1) * 4096.0;
        TreeItem parentItem =
            parent < 0 ? TreeItem::kNone : result.m_folders[static_cast<std::size_t>(parent)].hItem;
        rec.hItem = tree.InsertItem(rec.strName, parentItem);
        tree.SetItemData(rec.hItem, static_cast<ItemData>(rec.hItem));
        auto me = static_cast<std::int32_t>(result.m_folders.size() - 1);
        const auto& kids = children[static_cast<std::size_t>(node)];
        // Pushed in reverse, so that the first child is popped first and siblings keep their
        // order.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
            stack.push_back({*it, me});
        }
    }
    // Children stand after their parent, so going backwards each total is complete before it is
    // passed up. Record 0 is left out because its parent is -1.
    for (std::size_t i = result.m_folders.size(); i-- > 1;) {
        FolderInfo& rec = result.m_folders[i];
        FolderInfo& parent = result.m_folders[static_cast<std::size_t>(rec.nParent)];
        parent.dSize += rec.dSize;
        parent.dAllocSize += rec.dAllocSize;
    }
    result.m_dScanCapacity = 1e13;
    tree.BuildIndex();
    return nameBytes;
}

std::size_t BuildDocument(CTamriskDoc& doc, int n) {
    ScanResult result;
    TreeCtrl tree;
    const std::size_t nameBytes = BuildScan(n, result, tree);
    doc.AdoptScan(std::move(result), std::move(tree));
    return nameBytes;
}

}  // namespace

std::size_t BuildSyntheticResult(CTamriskDoc& doc, int n) {
    return BuildDocument(doc, n);
}

// Both targets must be non-null and empty: the roll-up takes record 0 as the root.
void BuildSyntheticScan(int n, ScanResult* result, TreeCtrl* tree) {
    BuildScan(n, *result, *tree);
    tree->ExpandItem(tree->GetRootItem(), TreeCtrl::Expand::kExpand);
}

// With depth 3 the records are root, d1, d2, d3, leaf3, leaf2, leaf1. The totals become 1 for d3,
// 1 + 1 + 100 = 102 for d2, 203 for d1 and 303 for the root.
void BuildSyntheticChain(int depth, ScanResult* result, TreeCtrl* tree) {
    // r, d1 .. dN, then the leaves from the deepest up: the pre-order of a scan.
    auto add = [&](const std::string& name, std::int32_t level, std::int32_t parent, double size) {
        FolderInfo& rec = result->m_folders.Append(name, level, parent);
        rec.dSize = size;
        rec.dAllocSize = size;
        const TreeItem parentItem = parent < 0
                                        ? TreeItem::kNone
                                        : result->m_folders[static_cast<std::size_t>(parent)].hItem;
        rec.hItem = tree->InsertItem(rec.strName, parentItem);
        tree->SetItemData(rec.hItem, static_cast<ItemData>(rec.hItem));
        return static_cast<std::int32_t>(result->m_folders.size() - 1);
    };
    std::vector<std::int32_t> links{add("/bench/chain", 0, -1, 0)};
    for (int i = 1; i <= depth; ++i) {
        links.push_back(add("d" + std::to_string(i), i, links.back(), 1));
    }
    // links[i - 1] is the folder that holds link i, so each leaf becomes a sibling of the link
    // with its number.
    for (int i = depth; i >= 1; --i) {
        add("leaf" + std::to_string(i), i, links[static_cast<std::size_t>(i - 1)], 100);
    }
    for (std::size_t i = result->m_folders.size(); i-- > 1;) {
        FolderInfo& rec = result->m_folders[i];
        FolderInfo& parent = result->m_folders[static_cast<std::size_t>(rec.nParent)];
        parent.dSize += rec.dSize;
        parent.dAllocSize += rec.dAllocSize;
    }
    result->m_dScanCapacity = 1e13;
    tree->BuildIndex();
    tree->ExpandItem(tree->GetRootItem(), TreeCtrl::Expand::kExpand);
}

// Element 0 is skipped as the program name, so a caller passing a filtered list must keep that
// slot filled.
std::vector<int> FolderCounts(int argc, char** argv) {
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) {
        counts.push_back(std::atoi(argv[i]));
    }
    if (counts.empty()) {
        counts = {100000, 1000000};
    }
    return counts;
}

int FindSubtree(const CTamriskDoc& doc, std::size_t want) {
    const std::size_t n = doc.m_folders.size();
    std::vector<std::vector<std::size_t>> byLevel;
    // Record 0 is not listed, so the root is never the answer, though its count still grows.
    for (std::size_t i = 1; i < n; ++i) {
        if (!FolderArray::IsFree(doc.m_folders[i])) {
            const auto level = static_cast<std::size_t>(doc.m_folders[i].nLevel);
            byLevel.resize(std::max(byLevel.size(), level + 1));
            byLevel[level].push_back(i);
        }
    }
    std::vector<std::size_t> count(n, 1);
    int best = -1;
    // A child lies one level below its parent, so a count is final when its level is reached. In
    // the chain of depth 3, d3 counts 1, d2 3 and d1 5; subtrees there are odd, so a want of 10
    // gives -1. Within a level the lowest record index wins.
    for (std::size_t level = byLevel.size(); level-- > 0;) {
        for (const std::size_t i : byLevel[level]) {
            if (best < 0 && count[i] == want) {
                best = static_cast<int>(i);  // the deepest level comes first
            }
            const int parent = doc.m_folders[i].nParent;
            if (parent >= 0) {
                count[static_cast<std::size_t>(parent)] += count[i];
            }
        }
    }
    return best;
}

}  // namespace tamrisk::bench
