/*
 * Keeps a loaded earlier result and matches its folders with the current ones. The constructor
 * only takes over the data, so Recompare has to run before the comparison is of use, and again
 * whenever the current folders change. LargestVanished takes indices from that comparison and
 * looks up their sizes and paths in the earlier folders, never in the current ones.
 */
#include "document/EarlierResult.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace tamrisk {

EarlierResult::EarlierResult(LoadedResult&& loaded, std::string path)
    : m_loaded(std::move(loaded)), m_path(std::move(path)) {}

void EarlierResult::Recompare(const FolderArray& current) {
    m_comparison = ScanComparison::Compare(current, Folders());
}

std::vector<EarlierResult::Gone> EarlierResult::LargestVanished(std::size_t most, bool byCluster,
                                                                double* total) const {
    const FolderArray& then = Folders();
    std::vector<std::int32_t> tops;
    tops.reserve(m_comparison.VanishedTops().size());
    double sum = 0.0;
    auto sizeOf = [&](std::int32_t index) {
        const FolderInfo& r = then[static_cast<std::size_t>(index)];
        return byCluster ? r.dAllocSize : r.dSize;
    };
    for (const ScanComparison::Vanished& v : m_comparison.VanishedTops()) {
        tops.push_back(v.earlier);
        // The sum covers every top, not just those returned: sizes 5, 3 and 2 with `most` = 2 give
        // a total of 10 and a list of 5 and 3.
        sum += sizeOf(v.earlier);
    }
    if (total) {
        *total = sum;
    }
    const std::size_t n = std::min(most, tops.size());
    // Only the first n places are put in order. partial_sort is not stable, so the index decides
    // between equal sizes.
    std::partial_sort(tops.begin(), tops.begin() + static_cast<std::ptrdiff_t>(n), tops.end(),
                      [&](std::int32_t a, std::int32_t b) {
                          const double sa = sizeOf(a);
                          const double sb = sizeOf(b);
                          return sa != sb ? sa > sb : a < b;
                      });
    std::vector<Gone> gone;
    gone.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        gone.push_back({then.PathOf(static_cast<std::size_t>(tops[i])), sizeOf(tops[i])});
    }
    return gone;
}

std::string ScanTimeText(std::int64_t scanTime) {
    if (scanTime == 0) {
        return {};
    }
    const std::time_t t = static_cast<std::time_t>(scanTime);
    std::tm local{};
    // localtime_r returns null for a time whose year it cannot represent.
    if (!localtime_r(&t, &local)) {
        return {};
    }
    char text[64];
    std::snprintf(text, sizeof(text), "%04d/%02d/%02d %02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
    return text;
}

}  // namespace tamrisk
