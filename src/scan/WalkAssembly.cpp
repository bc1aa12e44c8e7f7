#include "scan/WalkAssembly.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "scan/ScanResult.h"
#include "scan/ScanSink.h"
#include "scan/ScanWorker.h"
#include "scan/WalkExport.h"

namespace tamrisk {

namespace {

// The export's pieces by folder, for the pass that tells the export the tree in pre-order.
class ExportTeller {
  public:
    ExportTeller(WalkExport& exporter, const std::vector<const std::string*>& texts,
                 const std::vector<const std::vector<ExportPiece>*>& pieces, std::uint32_t slots)
        : m_export(exporter), m_texts(texts), m_pieces(pieces), m_firstOf(slots, kNone) {
        std::uint32_t next = 0;
        for (const std::vector<ExportPiece>* thread : pieces) {
            m_base.push_back(next);
            for (const ExportPiece& p : *thread) {
                if (p.kind != ExportPiece::kMore) {
                    m_firstOf[p.slot] = next;
                } else if (p.length != 0) {
                    m_more.push_back(next);
                }
                ++next;
            }
        }
        std::sort(m_more.begin(), m_more.end(), [&](std::uint32_t a, std::uint32_t b) {
            const ExportPiece& x = Piece(a);
            const ExportPiece& y = Piece(b);
            return x.slot != y.slot ? x.slot < y.slot : x.firstOrdinal < y.firstOrdinal;
        });
    }

    // Tells the folder of slot `id`; true when it was entered, and so is to be left.
    bool Enter(std::uint32_t id, std::string_view name, bool incomplete) {
        if (m_firstOf[id] == kNone) {
            m_export.EnterFolder(name, 0, incomplete);  // every read folder has a piece
            return true;
        }
        const ExportPiece& first = Piece(m_firstOf[id]);
        if (first.kind != ExportPiece::kFolder) {
            m_export.NotEntered(name, first.kind == ExportPiece::kKernel);
            return false;
        }
        m_export.EnterFolder(name, first.device, incomplete);
        Tell(m_firstOf[id]);
        auto more = std::lower_bound(
            m_more.begin(), m_more.end(), id,
            [&](std::uint32_t p, std::uint32_t slot) { return Piece(p).slot < slot; });
        for (; more != m_more.end() && Piece(*more).slot == id; ++more) {
            Tell(*more);
        }
        return true;
    }
    void Leave() { m_export.LeaveFolder(); }

  private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    std::size_t ThreadOf(std::uint32_t piece) const {
        return static_cast<std::size_t>(std::upper_bound(m_base.begin(), m_base.end(), piece) -
                                        m_base.begin()) -
               1;
    }
    const ExportPiece& Piece(std::uint32_t piece) const {
        const std::size_t t = ThreadOf(piece);
        return (*m_pieces[t])[piece - m_base[t]];
    }
    void Tell(std::uint32_t piece) {
        const ExportPiece& p = Piece(piece);
        if (p.length != 0) {
            m_export.Entries(
                std::string_view(*m_texts[ThreadOf(piece)]).substr(p.offset, p.length));
        }
    }

    WalkExport& m_export;
    const std::vector<const std::string*>& m_texts;
    const std::vector<const std::vector<ExportPiece>*>& m_pieces;
    std::vector<std::uint32_t> m_base;     // the number of each thread's first piece
    std::vector<std::uint32_t> m_firstOf;  // by slot: its folder's first piece
    std::vector<std::uint32_t> m_more;     // the further pieces, by slot and first entry
};

// One pass in pre-order over the slots that were read: each folder's record and tree item, and,
// as the pass leaves a folder, its totals. A folder's sub-folder slots are copied onto the pass's
// own stack when it is visited, so each block of slots is given back as soon as the pass has
// visited the parents of its slots, about in the order the threads filled it.
class PreorderPass {
  public:
    PreorderPass(SlotStore& slots, ScanSink& sink, const LiveTree& tree, FolderArray& folders,
                 std::vector<std::uint16_t> uses, ExportTeller* teller)
        : m_slots(slots),
          m_sink(sink),
          m_tree(tree),
          m_folders(folders),
          m_uses(std::move(uses)),
          m_teller(teller) {}

    // Returns the records of the folders not read completely, in record order.
    std::vector<std::int32_t> Run() {
        StartAtRoot();
        while (!m_frames.empty()) {
            Frame& f = m_frames.back();
            if (f.next == f.end) {
                Leave();
            } else if (const std::size_t at = f.next++; IsRead(m_children[at])) {
                Enter(at);
            }
        }
        return std::move(m_incomplete);
    }

  private:
    struct Frame {
        std::size_t first;  // its sub-folders' copies in m_children
        std::size_t next;   // the next one to visit
        std::size_t end;
        std::uint32_t firstSlot;  // the slot of its first sub-folder
        ByteTotals own;
        std::int32_t record;
        TreeItem item;
        ByteTotals below;      // of the sub-folders left so far
        bool told;             // entered in the export, to be left there
        std::uint32_t newest;  // of its own files, then of the sub-folders left so far too
    };

    // Copies slots `first` .. `first + count - 1` onto m_children and gives them up.
    void Copy(std::uint32_t first, std::uint32_t count) {
        for (std::uint32_t id = first; id < first + count; ++id) {
            m_children.push_back(m_slots[id]);
            if (--m_uses[id / SlotArray::kBlock] == 0) {
                m_slots.ReleaseBlock(id / SlotArray::kBlock);
            }
        }
    }

    void StartAtRoot() {
        const std::uint32_t id = m_tree.rootSlot;
        const Slot root = m_slots[id];
        FolderInfo& rec = m_folders.AppendStored(m_tree.rootName, 0, -1);
        rec.hItem = m_tree.rootItem;
        rec.nFiles = FolderInfo::OwnFiles(static_cast<std::uint64_t>(m_slots.FilesOf(root, id)));
        rec.nOwnNewest = root.newest;
        if (IsIncomplete(root)) {
            m_incomplete.push_back(0);
        }
        const bool told = m_teller && m_teller->Enter(id, m_tree.rootName, IsIncomplete(root));
        Copy(id, 1);
        m_children.clear();
        Copy(FirstChild(root), ChildCount(root));
        m_frames.push_back({0,
                            0,
                            m_children.size(),
                            FirstChild(root),
                            m_slots.TotalsOf(root, id),
                            0,
                            m_tree.rootItem,
                            {},
                            told,
                            root.newest});
    }

    // The read sub-folder at `at` of the folder on top: its record and item; it goes on top.
    void Enter(std::size_t at) {
        const Frame& f = m_frames.back();
        const Slot c = m_children[at];
        const std::uint32_t id = f.firstSlot + static_cast<std::uint32_t>(at - f.first);
        const auto level = static_cast<std::int32_t>(m_frames.size());
        const auto record = static_cast<std::int32_t>(m_folders.size());
        FolderInfo& rec = m_folders.AppendStored(NameOf(c), level, f.record);
        if (level == 1) {
            rec.hItem = (*m_tree.firstLevelItems)[at - f.first];
        } else {
            rec.hItem = m_sink.InsertItem(rec.strName, f.item);
            m_sink.SetItemData(rec.hItem, static_cast<ItemData>(rec.hItem));
        }
        if (IsIncomplete(c)) {
            m_incomplete.push_back(record);
        }
        rec.nFiles = FolderInfo::OwnFiles(static_cast<std::uint64_t>(m_slots.FilesOf(c, id)));
        rec.nOwnNewest = c.newest;
        const TreeItem item = rec.hItem;
        const bool told = m_teller && m_teller->Enter(id, NameOf(c), IsIncomplete(c));
        const std::size_t first = m_children.size();
        Copy(FirstChild(c), ChildCount(c));
        m_frames.push_back({first,
                            first,
                            m_children.size(),
                            FirstChild(c),
                            m_slots.TotalsOf(c, id),
                            record,
                            item,
                            {},
                            told,
                            c.newest});
    }

    // The folder on top is done with its whole subtree: its totals are final.
    void Leave() {
        const Frame& f = m_frames.back();
        ByteTotals total = f.own;
        total.Add(f.below);
        FolderInfo& rec = m_folders[static_cast<std::size_t>(f.record)];
        rec.dSize = static_cast<double>(total.bytes);
        rec.dAllocSize = static_cast<double>(total.allocBytes);
        rec.nNewest = f.newest;
        const std::uint32_t newest = f.newest;
        if (f.told) {
            m_teller->Leave();
        }
        m_children.resize(f.first);
        m_frames.pop_back();
        if (!m_frames.empty()) {
            m_frames.back().below.Add(total);
            m_frames.back().newest = std::max(m_frames.back().newest, newest);
        }
    }

    SlotStore& m_slots;
    ScanSink& m_sink;
    const LiveTree& m_tree;
    FolderArray& m_folders;
    std::vector<std::uint16_t> m_uses;  // slots of each block the pass has still to pass
    std::vector<Slot> m_children;
    std::vector<Frame> m_frames;
    std::vector<std::int32_t> m_incomplete;
    ExportTeller* m_teller;  // null: no export
};

}  // namespace

void WalkAssembly::AddThread(SlotCarver& carver, const std::vector<ChunkResult>& chunks,
                             ThreadFindings& findings) {
    m_carvers.push_back(&carver);
    m_chunks.push_back(&chunks);
    m_findings.push_back(&findings);
}

void WalkAssembly::AddExport(WalkExport* exporter, const std::string& text,
                             const std::vector<ExportPiece>& pieces) {
    m_export = exporter;
    m_exportTexts.push_back(&text);
    m_exportPieces.push_back(&pieces);
}

std::int64_t WalkAssembly::Build(ScanResult& result) {
    for (const SlotCarver* carver : m_carvers) {
        m_slots.AdoptAside(*carver);
    }
    // Only now: a chunk's folder may keep its own totals in another thread's side table.
    for (const std::vector<ChunkResult>* chunks : m_chunks) {
        for (const ChunkResult& c : *chunks) {
            m_slots.AddTotals(c.slot, c.totals);
            m_slots.AddFiles(c.slot, c.files);
            m_slots[c.slot].newest = std::max(m_slots[c.slot].newest, c.newest);
            if (c.incomplete) {
                m_slots[c.slot].count |= kSlotFlag;
            }
        }
    }
    if (!IsRead(m_slots[m_tree.rootSlot])) {
        return 0;
    }
    for (const ThreadFindings* findings : m_findings) {
        m_kinds.Merge(findings->kinds);
    }
    std::vector<FileCandidate> largest;
    std::vector<std::int32_t> recordOf;
    if (m_options.hardLinksOnce || m_options.largestFiles != 0) {
        recordOf = NumberRecords();
        largest = ResolveLinkedFiles(result, recordOf);
    }
    BuildRecords(result);
    StoreLargest(std::move(largest), recordOf, result);
    result.kinds = m_kinds.Finish();
    return m_linkedFiles;
}

// The record index of every slot that was read, in pre-order, by slot.
std::vector<std::int32_t> WalkAssembly::NumberRecords() const {
    std::vector<std::int32_t> recordOf(m_slots.ClaimedSlots(), -1);
    std::int32_t next = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> stack{{m_tree.rootSlot, 0}};
    recordOf[m_tree.rootSlot] = next++;
    while (!stack.empty()) {
        auto& [id, child] = stack.back();
        const Slot& s = m_slots[id];
        if (child == ChildCount(s)) {
            stack.pop_back();
            continue;
        }
        std::uint32_t c = FirstChild(s) + child++;
        if (IsRead(m_slots[c])) {
            recordOf[c] = next++;
            stack.push_back({c, 0});
        }
    }
    return recordOf;
}

void WalkAssembly::BuildRecords(ScanResult& result) {
    FolderArray& folders = result.m_folders;
    std::optional<ExportTeller> teller;
    if (m_export) {
        teller.emplace(*m_export, m_exportTexts, m_exportPieces, m_slots.ClaimedSlots());
    }
    PreorderPass pass(m_slots, m_sink, m_tree, folders,
                      m_slots.BlockUses(m_tree.rootSlot, m_carvers), teller ? &*teller : nullptr);
    for (std::int32_t record : pass.Run()) {
        const FolderInfo& rec = folders[static_cast<std::size_t>(record)];
        result.unreadable.push_back(folders.PathOf(static_cast<std::size_t>(record)));
        m_sink.SetItemImage(rec.hItem, kImageIncompleteFolder, kImageIncompleteFolder);
    }
}

// With hard links counted once, each linked file counts in the folder where it comes first in
// pre-order (then in listing order); the rest are told apart. Returns the candidates of the
// largest-files list: every thread's and the linked files that count.
std::vector<FileCandidate> WalkAssembly::ResolveLinkedFiles(
    ScanResult& result, const std::vector<std::int32_t>& recordOf) {
    std::vector<FileCandidate> candidates;
    std::vector<LinkedFile> links;
    for (ThreadFindings* findings : m_findings) {
        std::vector<FileCandidate>& kept = findings->Largest();
        std::move(kept.begin(), kept.end(), std::back_inserter(candidates));
        std::move(findings->links.begin(), findings->links.end(), std::back_inserter(links));
    }
    std::sort(links.begin(), links.end(), [&](const LinkedFile& a, const LinkedFile& b) {
        if (a.id.device != b.id.device || a.id.inode != b.id.inode) {
            return a.id.device != b.id.device ? a.id.device < b.id.device : a.id.inode < b.id.inode;
        }
        if (a.slot != b.slot) {
            return recordOf[a.slot] < recordOf[b.slot];
        }
        return a.ordinal < b.ordinal;
    });
    for (std::size_t i = 0; i < links.size(); ++i) {
        LinkedFile& l = links[i];
        if (i > 0 && links[i - 1].id == l.id) {
            result.hardLinkBytes += l.size;
            ++result.hardLinkFiles;
            continue;
        }
        ByteTotals add;
        add.bytes = l.size;
        add.allocBytes = l.allocSize;
        m_slots.AddTotals(l.slot, add);
        m_slots.AddFiles(l.slot, 1);
        m_kinds.Add(l.kind, l.size, l.allocSize);
        ++m_linkedFiles;
        if (m_options.largestFiles != 0) {
            candidates.push_back({l.size, l.allocSize, l.slot, l.ordinal, std::move(l.name)});
        }
    }
    return candidates;
}

void WalkAssembly::StoreLargest(std::vector<FileCandidate> candidates,
                                const std::vector<std::int32_t>& recordOf,
                                ScanResult& result) const {
    auto recordOfSlot = [&](std::uintptr_t folder) {
        return recordOf[static_cast<std::size_t>(folder)];
    };
    std::sort(candidates.begin(), candidates.end(),
              [&](const FileCandidate& a, const FileCandidate& b) {
                  return RanksBefore(a, b, [&](std::uintptr_t x, std::uintptr_t y) {
                      return recordOfSlot(x) < recordOfSlot(y);
                  });
              });
    if (candidates.size() > m_options.largestFiles) {
        candidates.resize(m_options.largestFiles);
    }
    for (FileCandidate& c : candidates) {
        result.largestFiles.push_back(
            {c.size, c.allocSize, recordOfSlot(c.folder), std::move(c.name)});
    }
}

}  // namespace tamrisk
