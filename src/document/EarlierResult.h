#pragma once

// An earlier result set beside the current one: the result as read from its file, where it came
// from, and which of its folders are which of the current result's. The current result may
// change in place (a rescan, the trash): Recompare matches its folders again.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "document/SavedScan.h"
#include "document/ScanComparison.h"
#include "document/TextReport.h"

namespace tamrisk {

class EarlierResult {
  public:
    EarlierResult(LoadedResult&& loaded, std::string path);

    // Matches the folders of `current` with the earlier result's.
    void Recompare(const FolderArray& current);

    const FolderArray& Folders() const { return m_loaded.result.m_folders; }
    const ScanComparison& Comparison() const { return m_comparison; }
    const SavedScanInfo& Info() const { return m_loaded.info; }
    const std::string& Path() const { return m_path; }
    // The report's and the CSV's change column against this result.
    ChangeColumn Column() const { return {m_comparison, Folders()}; }

    // A folder gone since, the topmost of what went with it: its path then and its size then.
    struct Gone {
        std::string path;
        double size = 0.0;
    };
    // The `most` largest of the vanished tops, largest first (equal sizes in their order then),
    // in rounded sizes when `byCluster`; and the bytes of all of them in `total`.
    std::vector<Gone> LargestVanished(std::size_t most, bool byCluster, double* total) const;

  private:
    LoadedResult m_loaded;
    std::string m_path;
    ScanComparison m_comparison;
};

// When a scan ran, as the window shows it: the local time as "2026/12/21 06:00"; empty for a
// time not known (0).
std::string ScanTimeText(std::int64_t scanTime);

}  // namespace tamrisk
