#pragma once

// The end of the parallel walk: the pre-order records, their totals and the deeper tree items,
// built from the slots in one pass, and what the threads found beside the totals settled in
// pre-order (which of a file's links counts, the largest files), so that the result equals the
// one-thread walk's.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/TreeCtrl.h"
#include "scan/FileKinds.h"
#include "scan/LargestFiles.h"
#include "scan/ScanOptions.h"
#include "scan/SlotStore.h"

namespace tamrisk {

class ScanSink;
class WalkExport;
struct ScanResult;

// What a chunk of a large folder's files added, kept by the thread that examined it.
struct ChunkResult {
    std::uint32_t slot;
    ByteTotals totals;
    std::int64_t files;
    std::uint32_t newest;
    bool incomplete;
};

// A piece of a folder's entries for the export, kept with its text by the thread that wrote it
// until the walk's end. A folder's first piece also says how the folder itself is told; a
// listing examined partly by other threads has more, told in the order of their first entries.
struct ExportPiece {
    enum Kind : std::uint8_t { kFolder, kNotEntered, kKernel, kMore };
    std::uint32_t slot;
    std::uint32_t firstOrdinal;  // of its first entry in the folder's listing
    std::uint64_t device;        // of the folder, in its first piece
    std::uint64_t offset;        // of its text in its thread's
    std::uint64_t length;
    Kind kind;
};

// A file of several links met while hard links count once. Which of its links counts is settled
// at the end, in pre-order, whichever thread met them first.
struct LinkedFile {
    FileIdentity id;
    std::uint32_t slot;
    std::uint32_t ordinal;
    std::uint64_t size;
    std::uint64_t allocSize;
    KindKey kind;
    std::string name;  // only when the largest files are wanted
};

// What one thread of the parallel walk finds beside the totals (the findings of WalkSteps.h); a
// folder's reference is its slot.
class ThreadFindings {
  public:
    ThreadFindings(std::size_t largest, const PlaceArray* places)
        : m_largest(largest, SlotBefore{places}) {}

    bool WantsLargest(std::uint64_t size) const { return m_largest.Wants(size); }
    void OfferLargest(std::uint64_t size, std::uint64_t allocSize, std::uintptr_t folder,
                      std::uint32_t ordinal, std::string_view name) {
        m_largest.Offer(size, allocSize, folder, ordinal, name);
    }
    bool CountsLinkedFile(const EntryStat& st, std::uint64_t allocSize, std::uintptr_t folder,
                          std::uint32_t ordinal, std::string_view name) {
        links.push_back({FileIdentity{st.device, st.inode}, static_cast<std::uint32_t>(folder),
                         ordinal, st.size, allocSize, KindKey::Of(name),
                         m_largest.Wants(st.size) ? std::string(name) : std::string()});
        return false;
    }
    void CountKind(std::string_view name, std::uint64_t size, std::uint64_t allocSize) {
        kinds.AddFile(name, size, allocSize);
    }

    std::vector<FileCandidate>& Largest() { return m_largest.Kept(); }
    std::vector<LinkedFile> links;
    KindTally kinds;

  private:
    LargestFiles<SlotBefore> m_largest;
};

// What the walk made of the tree while it ran: the root's slot, name and item, and the items of
// the root's sub-folders in listing order.
struct LiveTree {
    std::uint32_t rootSlot = 0;
    std::string_view rootName;
    TreeItem rootItem = TreeItem::kNone;
    const std::vector<TreeItem>* firstLevelItems = nullptr;
};

// Used on one thread, once the walk's threads have ended.
class WalkAssembly {
  public:
    WalkAssembly(SlotStore& slots, ScanSink& sink, const ScanOptions& options, LiveTree tree)
        : m_slots(slots), m_sink(sink), m_options(options), m_tree(tree) {}

    // What one thread left: its carver, the chunks it examined and its findings.
    void AddThread(SlotCarver& carver, const std::vector<ChunkResult>& chunks,
                   ThreadFindings& findings);
    // With an export: what one thread wrote of it. The pass tells the export every folder.
    void AddExport(WalkExport* exporter, const std::string& text,
                   const std::vector<ExportPiece>& pieces);
    // Builds the records, the totals, the deeper tree items and the largest files into `result`,
    // gives the slots back, and returns how many linked files counted (the threads counted none).
    std::int64_t Build(ScanResult& result);

  private:
    std::vector<std::int32_t> NumberRecords() const;
    void BuildRecords(ScanResult& result);
    std::vector<FileCandidate> ResolveLinkedFiles(ScanResult& result,
                                                  const std::vector<std::int32_t>& recordOf);
    void StoreLargest(std::vector<FileCandidate> candidates,
                      const std::vector<std::int32_t>& recordOf, ScanResult& result) const;

    SlotStore& m_slots;
    ScanSink& m_sink;
    const ScanOptions& m_options;
    const LiveTree m_tree;
    std::vector<const SlotCarver*> m_carvers;
    std::vector<const std::vector<ChunkResult>*> m_chunks;
    std::vector<ThreadFindings*> m_findings;
    WalkExport* m_export = nullptr;
    std::vector<const std::string*> m_exportTexts;
    std::vector<const std::vector<ExportPiece>*> m_exportPieces;
    std::int64_t m_linkedFiles = 0;
    KindTally m_kinds;  // of every thread, and the linked files that count
};

}  // namespace tamrisk
