/*
 * Turns a scan result and the state of its folder tree into one compact file, and such a file back
 * into both. What is written is a short plain header, then a single zstd frame holding a head
 * block, the folders in pre-order, and the lists of incomplete folders, largest files and kinds.
 * The writer first fixes the folders' order, because the lists name folders by their position in
 * it, then passes blocks through the frame compressor to the caller's sink. The reader runs the
 * same sequence: the counts in the head say how much each later section holds, so neither side can
 * reorder a section alone. Faults in reading travel as exceptions up to the entry point, which
 * hands over a result only when the whole content was read.
 */
#include "document/SavedScan.h"

#include <zstd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "document/ByteCoding.h"
#include "document/RecordChildren.h"
#include "document/ResultNames.h"
#include "scan/ScanWorker.h"

namespace tamrisk {

namespace {

// Sole value that the header's flags field may have: the writer stores it and the reader compares
// for equality, so a file with any further bit set is refused.
constexpr std::uint16_t kFlagZstdFrame = 1;
// The magic fills bytes 0 to 7, the version bytes 8 and 9, the flags bytes 10 and 11. The reader
// addresses the last two by these offsets, so a magic of another length would break it.
constexpr std::size_t kHeaderBytes = 12;

// Blocks: the writer closes one at 4096 entries or past 4 MiB; the reader takes up to 16 MiB,
// so that what it holds at once stays bounded whatever a length field claims.
constexpr std::size_t kBlockEntries = 4096;
// Also the amount that FrameWriter collects before it calls zstd.
constexpr std::size_t kBlockTargetBytes = std::size_t{4} << 20;
constexpr std::uint64_t kMaxBlockBytes = std::uint64_t{16} << 20;
// Records and items are counted in 32 bits, parents in signed ones.
constexpr std::uint64_t kMaxFolders = 0x7ffffffe;
// Our own files use zstd's windows up to level 19's; a frame may not ask for more.
constexpr int kWindowLog = 23;
// Levels above this could use larger windows than the reader's limit admits, so the writer clamps
// to it.
constexpr int kMaxLevel = 19;

// A folder's flags.
constexpr std::uint8_t kFolderOpen = 1;
// Set when either image differs from 0. Only such folders have two bytes in the images column, and
// the reader gives the others 0 for both.
constexpr std::uint8_t kFolderOwnImage = 2;
// Set when the two totals stand as doubles in the last column instead of as varints in the sizes
// and extras columns.
constexpr std::uint8_t kFolderRawSizes = 4;
// The folder flags above taken together (1 + 2 + 4). A new flag must be added here too, or the
// reader refuses the folders that carry it.
constexpr std::uint8_t kFolderFlagsKnown = 7;

// The result's flags.
constexpr std::uint8_t kGeometryKnown = 1;
constexpr std::uint8_t kCancelled = 2;
constexpr std::uint8_t kHardLinksOnce = 4;
constexpr std::uint8_t kCrossFileSystems = 8;
constexpr std::uint8_t kKindsAsOfScan = 16;  // version 2 on
// The sum of the result flags above, 1 + 2 + 4 + 8 + 16; a bit outside it makes the reader refuse
// the file.
constexpr std::uint8_t kResultFlagsKnown = 31;
// A kind's extension in the file: a marker, and for a named kind its text.
constexpr std::uint64_t kKindNone = 0;
constexpr std::uint64_t kKindRest = 1;
// Also the upper bound that the reader sets on a marker, so a further marker has to raise it
// there.
constexpr std::uint64_t kKindNamed = 2;

// The largest image number of the drive image strip.
constexpr int kMaxImage = kImageIncompleteFolder;

// A total that is a whole number of bytes below 2^64 is written as a varint; any other (after
// changes in place in floating point, say) as its double.
bool PlainSize(double d) {
    // The bound is 2^64, which keeps the callers' cast to a 64-bit integer defined. NaN fails the
    // first comparison and infinity the second, so both take the path for doubles.
    return d >= 0.0 && d < 18446744073709551616.0 && std::floor(d) == d;
}

// Low byte first whatever the machine's own order: 0x0102 is written as 02 01.
void PutU16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>(v >> 8);
}

// The content on its way into one zstd frame with its checksum, compressed on many threads.
class FrameWriter {
  public:
    // Keeps a reference to the sink, which must therefore outlive the writer. The compressor's
    // settings have to be made here, before the first piece is compressed, as zstd fixes them when
    // a frame starts.
    FrameWriter(const ChunkSink& sink, const SaveOptions& options) : m_sink(sink) {
        m_cctx = ZSTD_createCCtx();
        if (!m_cctx) {
            throw std::bad_alloc();
        }
        ZSTD_CCtx_setParameter(m_cctx, ZSTD_c_compressionLevel,
                               std::clamp(options.level, 1, kMaxLevel));
        // The reader demands a content checksum in the frame, so a file made without this would be
        // refused on loading.
        ZSTD_CCtx_setParameter(m_cctx, ZSTD_c_checksumFlag, 1);
        // A count of 0 or less in the options means the default number of threads.
        const int threads = options.threads > 0 ? options.threads : DefaultScanThreads();
        if (threads > 1) {
            // Without zstd's threads this fails and the frame is made on this thread.
            ZSTD_CCtx_setParameter(m_cctx, ZSTD_c_nbWorkers, threads);
            // Jobs of 1 MiB: a collected piece of 4 MiB spans about four of them, which lets
            // several workers run on one piece.
            ZSTD_CCtx_setParameter(m_cctx, ZSTD_c_jobSize, 1 << 20);
        }
        m_out.resize(ZSTD_CStreamOutSize());
    }
    ~FrameWriter() { ZSTD_freeCCtx(m_cctx); }
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

    // Collects content; hands it to zstd in large pieces, so that its threads have jobs to share.
    bool Add(std::string_view bytes) {
        // Below 4 MiB the bytes are only kept and the call succeeds, so a failing sink or
        // compressor may show up in a later Add or in Finish. Callers have to check each result,
        // the last one above all.
        m_pending.append(bytes);
        if (m_pending.size() < kBlockTargetBytes) {
            return true;
        }
        bool ok = Compress(ZSTD_e_continue);
        // Clearing is right because Compress in this mode returns true only after zstd has taken
        // in the whole buffer; on failure the writing stops anyway.
        m_pending.clear();
        return ok;
    }
    // Compresses what is still collected and closes the frame with its checksum. Without this call
    // the last piece, up to 4 MiB, would be missing and the frame would stay open.
    bool Finish() { return Compress(ZSTD_e_end); }
    const std::string& Error() const { return m_error; }

  private:
    // Feeds the collected bytes to zstd and passes on each filled output buffer, as often as it
    // takes. A false result has two causes that the caller tells apart by Error(): a zstd failure
    // sets the text, a sink that refuses leaves it empty.
    bool Compress(ZSTD_EndDirective mode) {
        ZSTD_inBuffer in{m_pending.data(), m_pending.size(), 0};
        for (;;) {
            ZSTD_outBuffer out{m_out.data(), m_out.size(), 0};
            const std::size_t left = ZSTD_compressStream2(m_cctx, &out, &in, mode);
            if (ZSTD_isError(left)) {
                m_error = std::string("compression failed: ") + ZSTD_getErrorName(left);
                return false;
            }
            if (out.pos > 0 && !m_sink(std::string_view(m_out.data(), out.pos))) {
                return false;
            }
            // When ending the frame, zstd returns how much it still has to flush, and only 0 means
            // that the frame is complete. When continuing, it is enough that the input was
            // consumed; output may stay inside zstd until a later call.
            const bool done = mode == ZSTD_e_end ? left == 0 : in.pos == in.size;
            if (done) {
                return true;
            }
        }
    }

    const ChunkSink& m_sink;
    ZSTD_CCtx* m_cctx = nullptr;
    std::vector<char> m_out;
    std::string m_pending;
    std::string m_error;
};

// The records in the order the file keeps: pre-order from the root, siblings by their index,
// which is their listing order whatever changes in place did to the slots.
struct CanonicalOrder {
    std::vector<std::uint32_t> order;     // position in the file -> record index
    std::vector<std::int32_t> position;   // record index -> position; -1: a free slot
    std::vector<std::uint32_t> children;  // by position: how many sub-folders
};

// Walks the tree from the root with an explicit stack and fills the three arrays of `c`. An array
// without records gives an empty order and succeeds. A result that is no single tree below record
// 0 is refused, with the reason in `why`, which must not be null here.
bool MakeCanonicalOrder(const FolderArray& folders, CanonicalOrder* c, std::string* why) {
    if (folders.empty()) {
        return true;
    }
    if (FolderArray::IsFree(folders[0]) || folders[0].nParent != -1) {
        *why = "the result has no root folder";
        return false;
    }
    if (folders.LiveCount() > kMaxFolders) {
        *why = "too many folders to save";
        return false;
    }
    RecordChildren children;
    std::size_t bad = 0;
    if (!children.Build(folders, &bad)) {
        *why = "the folder " + std::string(folders[bad].strName) + " has no parent in the result";
        return false;
    }
    c->position.assign(folders.size(), -1);
    c->order.reserve(folders.LiveCount());
    c->children.reserve(folders.LiveCount());
    std::vector<std::uint32_t> stack{0};
    // Sub-folders are pushed in reverse so that the first is popped first. With children 3, 5 and
    // 8 the stack receives 8, 5, 3; record 3 is taken next, and its whole subtree comes out before
    // 5. That gives the pre-order on which the reader relies to find each folder's parent.
    while (!stack.empty()) {
        const std::uint32_t r = stack.back();
        stack.pop_back();
        c->position[r] = static_cast<std::int32_t>(c->order.size());
        c->order.push_back(r);
        const auto kids = children.Of(r);
        c->children.push_back(static_cast<std::uint32_t>(kids.size()));
        stack.insert(stack.end(), kids.rbegin(), kids.rend());
    }
    // Records whose parents form a ring all have a parent, so Build accepts them, but the walk
    // from the root never reaches them. The comparison with the number of live records finds that.
    if (c->order.size() != folders.LiveCount()) {
        *why = "some folders of the result hang below no root";
        return false;
    }
    return true;
}

// Appends the fields that ReadHead takes back in the same order and with the same encodings; a
// change here needs the same change there. The counts at the end tell the reader how many entries
// each later section has.
void PutHead(std::string& out, const ScanResult& r, const SavedScanInfo& info,
             std::uint64_t folders) {
    PutString(out, info.program);
    PutSigned(out, info.scanTime);
    PutString(out, info.rootPath);
    PutVarint(out, r.m_nBytesPerCluster);
    PutDouble(out, r.m_dCapacity);
    PutDouble(out, r.m_dScanCapacity);
    PutDouble(out, r.m_dUsed);
    PutSigned(out, r.m_nFiles);
    PutSigned(out, r.m_nFolders);
    PutVarint(out, r.geometry.sectorsPerCluster);
    PutVarint(out, r.geometry.bytesPerSector);
    PutVarint(out, r.geometry.freeClusters);
    PutVarint(out, r.geometry.totalClusters);
    std::uint8_t flags = 0;
    flags |= r.geometryKnown ? kGeometryKnown : 0;
    flags |= r.cancelled ? kCancelled : 0;
    flags |= r.options.hardLinksOnce ? kHardLinksOnce : 0;
    flags |= r.options.crossFileSystems ? kCrossFileSystems : 0;
    flags |= r.kinds.asOfScan ? kKindsAsOfScan : 0;
    out += static_cast<char>(flags);
    PutVarint(out, r.options.largestFiles);
    const std::vector<std::string>& excludes = r.options.excludes.Patterns();
    PutVarint(out, excludes.size());
    for (const std::string& pattern : excludes) {
        PutString(out, pattern);
    }
    PutVarint(out, r.hardLinkBytes);
    PutSigned(out, r.hardLinkFiles);
    // The number of folders in the saved order, not the size of the array, which may include free
    // slots.
    PutVarint(out, folders);
    PutVarint(out, r.unreadable.size());
    PutVarint(out, r.largestFiles.size());
    PutVarint(out, r.kinds.rows.size());
}

// The columns of one block of folders, positions [first, last).
void PutFolderBlock(std::string& out, const ScanResult& result, const TreeCtrl& tree,
                    const CanonicalOrder& c, std::size_t first, std::size_t last) {
    // One string for each column, so that like values lie together, which helps compression.
    // Flags, counts, lengths, names, files and times have an entry for each folder; sizes and
    // extras, images and raws only for the folders whose flags say so.
    std::string flags, counts, lengths, names, sizes, extras, files, owns, newests, images, raws;
    for (std::size_t pos = first; pos < last; ++pos) {
        const FolderInfo& r = result.m_folders[c.order[pos]];
        std::uint8_t f = 0;
        int image = 0;
        int selected = 0;
        // A record without a valid tree item is saved as closed and with images 0 and 0.
        if (tree.IsValid(r.hItem)) {
            f |= tree.IsExpanded(r.hItem) ? kFolderOpen : 0;
            image = tree.GetItemImage(r.hItem);
            selected = tree.GetItemSelectedImage(r.hItem);
        }
        if (image != 0 || selected != 0) {
            f |= kFolderOwnImage;
            images += static_cast<char>(image);
            images += static_cast<char>(selected);
        }
        // The allocated size is stored as what it adds to the exact one: 5000 bytes in 8192
        // allocated become 5000 and 3192. The difference is unsigned, so an allocated size below
        // the exact one would wrap around; such a pair goes to the doubles instead.
        if (PlainSize(r.dSize) && PlainSize(r.dAllocSize) && r.dAllocSize >= r.dSize) {
            const auto size = static_cast<std::uint64_t>(r.dSize);
            PutVarint(sizes, size);
            PutVarint(extras, static_cast<std::uint64_t>(r.dAllocSize) - size);
        } else {
            f |= kFolderRawSizes;
            PutDouble(raws, r.dSize);
            PutDouble(raws, r.dAllocSize);
        }
        flags += static_cast<char>(f);
        PutVarint(counts, c.children[pos]);
        PutVarint(lengths, r.strName.size());
        names += r.strName;
        PutVarint(files, r.nFiles);
        PutVarint(owns, r.nOwnNewest);
        PutVarint(newests, r.nNewest);
    }
    std::string block;
    block.reserve(flags.size() * 8 + names.size() + raws.size());
    PutVarint(block, last - first);
    // The order of the columns is part of the format and must match ReadColumns. Flags come first
    // because they tell the reader how long the sparse columns are; the raw totals come last
    // because they are read folder by folder at the end.
    for (const std::string* column : {&flags, &counts, &lengths, &names, &sizes, &extras, &files,
                                      &owns, &newests, &images, &raws}) {
        block += *column;
    }
    // The length in front covers the entry count as well as the columns, and lets the reader fetch
    // the block as one span.
    PutVarint(out, block.size());
    out += block;
}

// The records whose path each incomplete folder is, where one is: the file then names the
// record instead of the path.
std::vector<std::int64_t> UnreadableRecords(const ScanResult& result, const TreeCtrl& tree,
                                            const CanonicalOrder& c) {
    // Only folders shown with the incomplete-folder image are indexed, so a path need not be built
    // for each record. Should two records give the same path, emplace keeps the earlier one.
    std::unordered_map<std::string, std::uint32_t> byPath;
    for (std::size_t pos = 0; pos < c.order.size(); ++pos) {
        const FolderInfo& r = result.m_folders[c.order[pos]];
        if (tree.IsValid(r.hItem) && tree.GetItemImage(r.hItem) == kImageIncompleteFolder) {
            byPath.emplace(result.m_folders.PathOf(c.order[pos]), static_cast<std::uint32_t>(pos));
        }
    }
    std::vector<std::int64_t> records;
    records.reserve(result.unreadable.size());
    for (const std::string& path : result.unreadable) {
        auto found = byPath.find(path);
        // -1 marks a path that no indexed folder has; PutLists then writes the path itself.
        records.push_back(found == byPath.end() ? -1 : found->second);
    }
    return records;
}

// Writes the list's entries in blocks; `put(out, i)` appends entry i.
template <typename Put>
bool PutListBlocks(FrameWriter& frame, std::size_t count, Put put, std::string* why) {
    std::string block;
    std::string framed;
    // An empty list writes nothing at all, not even an empty block; the reader expects none, as it
    // knows the count from the head.
    for (std::size_t first = 0; first < count;) {
        block.clear();
        std::size_t last = first;
        std::string entries;
        // The size is tested before an entry is added, so a block can pass 4 MiB by its last
        // entry, and it has at least one entry however long that is. Only a very long entry can
        // thus carry a block past the 16 MiB tested below.
        while (last < count && last - first < kBlockEntries && entries.size() < kBlockTargetBytes) {
            put(entries, last++);
        }
        PutVarint(block, last - first);
        block += entries;
        if (block.size() > kMaxBlockBytes) {
            *why = "an entry too long to save";
            return false;
        }
        framed.clear();
        PutVarint(framed, block.size());
        framed += block;
        if (!frame.Add(framed)) {
            return false;
        }
        first = last;
    }
    return true;
}

}  // namespace

// A head shorter than the magic gives false.
bool IsSavedScan(std::string_view head) {
    return head.starts_with(kSavedScanMagic);
}

namespace {

// The blocks of folders, each closed at 4096 folders or past 4 MiB of names.
bool PutFolders(FrameWriter& frame, const ScanResult& result, const TreeCtrl& tree,
                const CanonicalOrder& c, std::string* why) {
    std::string block;
    for (std::size_t first = 0; first < c.order.size();) {
        std::size_t last = first;
        std::size_t nameBytes = 0;
        // Only the names are measured; the other columns take less than 100 bytes a folder, under
        // half a mebibyte for 4096 of them. The test comes before each folder is added, so the
        // last name may exceed the target, and the check below catches one that takes the block
        // past the reader's limit.
        while (last < c.order.size() && last - first < kBlockEntries &&
               nameBytes < kBlockTargetBytes) {
            nameBytes += result.m_folders[c.order[last++]].strName.size();
        }
        block.clear();
        PutFolderBlock(block, result, tree, c, first, last);
        if (block.size() > kMaxBlockBytes) {
            *why = "a folder name too long to save";
            return false;
        }
        if (!frame.Add(block)) {
            return false;
        }
        first = last;
    }
    return true;
}

// The incomplete folders and the largest files.
bool PutLists(FrameWriter& frame, const ScanResult& result, const TreeCtrl& tree,
              const CanonicalOrder& c, std::string* why) {
    const std::vector<std::int64_t> records = UnreadableRecords(result, tree, c);
    auto putUnreadable = [&](std::string& out, std::size_t i) {
        // A reference of 0 says that a path follows. A position is therefore stored plus one: the
        // root, at position 0, is written as 1.
        if (records[i] < 0) {
            PutVarint(out, 0);
            PutString(out, result.unreadable[i]);
        } else {
            PutVarint(out, static_cast<std::uint64_t>(records[i]) + 1);
        }
    };
    auto putLargest = [&](std::string& out, std::size_t i) {
        const LargeFile& f = result.largestFiles[i];
        PutVarint(out, f.size);
        PutVarint(out, f.allocSize);
        // The result names the folder by its record index, the file by its position in the saved
        // order. MakeSavable has already made sure that the index is in range and its position is
        // not -1, without which the cast would yield a huge number.
        PutVarint(out, static_cast<std::uint64_t>(c.position[static_cast<std::size_t>(f.folder)]));
        PutString(out, f.name);
    };
    auto putKind = [&](std::string& out, std::size_t i) {
        const KindRow& k = result.kinds.rows[i];
        if (k.key.IsNone() || k.key.IsRest()) {
            PutVarint(out, k.key.IsNone() ? kKindNone : kKindRest);
        } else {
            PutVarint(out, kKindNamed);
            PutString(out, k.key.Text());
        }
        PutVarint(out, k.totals.bytes);
        PutVarint(out, k.totals.allocBytes);
        PutVarint(out, static_cast<std::uint64_t>(k.totals.files));
    };
    // The reader expects the lists in this order. The first that fails stops the others and leaves
    // its reason, if it has one, in `why`.
    return PutListBlocks(frame, result.unreadable.size(), putUnreadable, why) &&
           PutListBlocks(frame, result.largestFiles.size(), putLargest, why) &&
           PutListBlocks(frame, result.kinds.rows.size(), putKind, why);
}

// Whether the result can be saved as it is: a tree below its root, each largest file in a folder.
bool MakeSavable(const ScanResult& result, CanonicalOrder* c, std::string* why) {
    // Fills `c` first, since the check of the largest files looks up its positions. An index
    // outside the array and one of a free slot are both refused, so PutLists can use `position`
    // without testing again.
    if (!MakeCanonicalOrder(result.m_folders, c, why)) {
        return false;
    }
    for (const LargeFile& f : result.largestFiles) {
        if (f.folder < 0 || static_cast<std::size_t>(f.folder) >= c->position.size() ||
            c->position[static_cast<std::size_t>(f.folder)] < 0) {
            *why = "the largest file " + f.name + " lies in no folder of the result";
            return false;
        }
    }
    return true;
}

}  // namespace

// The root's name is the scanned path, so it is taken from record 0. For a result without folders
// the path stays empty.
SavedScanInfo SavedScanInfoOf(const ScanResult& result, std::string program) {
    SavedScanInfo info;
    info.program = std::move(program);
    info.scanTime = result.scanTime;
    if (!result.m_folders.empty()) {
        info.rootPath = std::string(result.m_folders[0].strName);
    }
    return info;
}

// Checks the result before the first byte goes out, so a result without a proper tree leaves the
// sink untouched. A name or an entry that is too long is found only while its block is made, when
// the sink may already have received data; the caller has to discard that output.
bool WriteSavedScan(const ScanResult& result, const TreeCtrl& tree, const SavedScanInfo& info,
                    const ChunkSink& sink, std::string* why, const SaveOptions& options) {
    std::string ignored;
    if (!why) {
        why = &ignored;
    }
    CanonicalOrder c;
    if (!MakeSavable(result, &c, why)) {
        return false;
    }
    std::string header(kSavedScanMagic);
    PutU16(header, kSavedScanVersion);
    PutU16(header, kFlagZstdFrame);
    if (!sink(header)) {
        return false;
    }
    FrameWriter frame(sink, options);
    std::string head;
    // The head is framed like the later blocks, with its length in front, but has no entry count,
    // because there is only one.
    PutHead(head, result, info, c.order.size());
    std::string framed;
    PutVarint(framed, head.size());
    framed += head;
    // The frame is finished only when each section went in, so a failed save never ends in a
    // complete frame that would read as a valid file.
    const bool ok = frame.Add(framed) && PutFolders(frame, result, tree, c, why) &&
                    PutLists(frame, result, tree, c, why) && frame.Finish();
    if (!ok && why->empty()) {
        *why = frame.Error();  // empty when the sink stopped it
    }
    return ok;
}

FileWriteResult SaveScanFile(const std::string& path, const ScanResult& result,
                             const TreeCtrl& tree, const SavedScanInfo& info,
                             const SaveOptions& options) {
    // The sink passes on the writer's own result, so a failing disk ends the compression at once.
    // In that case `why` is empty and the code falls through to Commit, which reports the error; a
    // non-empty `why` returns before Commit, and the old file stays.
    AtomicFileWriter file(path);
    std::string why;
    const bool ok = WriteSavedScan(
        result, tree, info, [&](std::string_view bytes) { return file.Write(bytes); }, &why,
        options);
    if (!ok && !why.empty()) {
        // Refused for a reason of its own: the file is left as it was (the writer, not
        // committed, takes its temporary file away).
        return {false, 0, path + ": " + why};
    }
    // A write that failed is kept by the writer, and its commit then says so.
    return file.Commit();
}

namespace {

// Reads the content after the header: the head, the folders, the lists; builds the result.
class SavedScanReader {
  public:
    SavedScanReader(ContentReader& in, LoadedResult& out, std::uint16_t version)
        : m_in(in), m_out(out), m_version(version) {}

    // The order is that of the file and also a need of its own: the head supplies the counts for
    // the loops, and the lists refer to folders that must already be loaded.
    void Read() {
        ReadHead();
        ReadFolders();
        ReadUnreadable();
        ReadLargest();
        ReadKinds();
        // Asking for the end also finishes the stream, and that end is only reported once the
        // frame is complete and its checksum agrees. Dropping this test would let damage that
        // still reads as sensible values go unnoticed.
        if (!m_in.AtEnd()) {
            m_in.Fail("more content after the last list");
        }
        m_out.tree.BuildIndex();
    }

  private:
    // One block: its length, its bytes, and the number of entries it says it holds (1 to
    // `most`; the head block has none).
    SpanReader Block(const char* what) {
        const std::uint64_t at = m_in.Offset();
        std::uint64_t length = 0;
        // The length is decoded byte by byte because no span exists yet. Each byte gives seven
        // bits, lowest first, and its high bit says that more follow: AC 02 is 44 + 2 * 128 = 300.
        for (int shift = 0;; shift += 7) {
            const auto byte = static_cast<unsigned char>(m_in.Take(1, what)[0]);
            // After nine bytes 63 bits are filled, so the tenth may only be 0 or 1. This also
            // refuses a tenth byte with the high bit set, which bounds the loop.
            if (shift == 63 && byte > 1) {
                m_in.FailAt(at, "a number past 64 bits");
            }
            length |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
            if ((byte & 0x80) == 0) {
                break;
            }
        }
        // Tested before Take, which would otherwise collect as many bytes as a damaged length asks
        // for.
        if (length > kMaxBlockBytes) {
            m_in.FailAt(at, std::string(what) + " of " + std::to_string(length) +
                                " bytes, more than a block may hold");
        }
        const std::uint64_t base = m_in.Offset();
        // The span lives only until the next call on m_in, so a block must be used up before the
        // next one is fetched. `base` is the content offset of its first byte, from which errors
        // inside the block get their position.
        return SpanReader(m_in.Take(static_cast<std::size_t>(length), what), m_in, base);
    }
    std::uint64_t Entries(SpanReader& block, std::uint64_t left) {
        const std::uint64_t at = block.Offset();
        const std::uint64_t k = block.Varint();
        // A block with no entries would not bring the caller's loop forward, and one with more
        // than `left` would exceed the count in the head.
        if (k == 0 || k > kBlockEntries || k > left) {
            block.FailAt(at, "a block of " + std::to_string(k) + " entries where " +
                                 std::to_string(std::min<std::uint64_t>(left, kBlockEntries)) +
                                 " at most are due");
        }
        return k;
    }

    // Reads a double that serves as a size and refuses NaN, infinities and negative values, naming
    // the offset where the double starts.
    static double Size(SpanReader& s) {
        const std::uint64_t at = s.Offset();
        const double d = s.Double();
        if (std::isnan(d) || std::isinf(d)) {
            s.FailAt(at, "a size that is not a number");
        }
        if (d < 0.0) {
            s.FailAt(at, "a negative size");
        }
        return d;
    }

    // Takes the fields in the order in which PutHead appended them. Numbers kept in 32 bits are
    // bounded before the cast, so that a larger one is reported rather than cut off.
    void ReadHead() {
        SpanReader s = Block("the head of the file");
        ScanResult& r = m_out.result;
        m_out.info.program = std::string(s.String("the program's name"));
        m_out.info.scanTime = s.Signed();
        r.scanTime = m_out.info.scanTime;
        m_out.info.rootPath = std::string(s.String("the root path"));
        r.m_nBytesPerCluster = static_cast<std::uint32_t>(s.Bounded(0xffffffff, "cluster bytes"));
        r.m_dCapacity = Size(s);
        r.m_dScanCapacity = Size(s);
        r.m_dUsed = Size(s);
        r.m_nFiles = Count(s, "the file count");
        r.m_nFolders = Count(s, "the folder count");
        r.geometry.sectorsPerCluster =
            static_cast<std::uint32_t>(s.Bounded(0xffffffff, "sectors per cluster"));
        r.geometry.bytesPerSector =
            static_cast<std::uint32_t>(s.Bounded(0xffffffff, "bytes per sector"));
        r.geometry.freeClusters = s.Varint();
        r.geometry.totalClusters = s.Varint();
        const std::uint64_t flagsAt = s.Offset();
        const std::uint8_t flags = s.Byte();
        if ((flags & ~kResultFlagsKnown) != 0) {
            s.FailAt(flagsAt, "flags this version does not know");
        }
        r.geometryKnown = (flags & kGeometryKnown) != 0;
        r.cancelled = (flags & kCancelled) != 0;
        r.options.hardLinksOnce = (flags & kHardLinksOnce) != 0;
        r.options.crossFileSystems = (flags & kCrossFileSystems) != 0;
        r.kinds.asOfScan = (flags & kKindsAsOfScan) != 0;
        r.options.largestFiles = s.Varint();
        const std::uint64_t patterns = s.Bounded(kMaxBlockBytes, "a count of patterns");
        std::vector<std::string> excludes;
        for (std::uint64_t i = 0; i < patterns; ++i) {
            excludes.emplace_back(s.String("an exclusion pattern"));
        }
        r.options.excludes = ExcludeRules(std::move(excludes));
        r.hardLinkBytes = s.Varint();
        r.hardLinkFiles = Count(s, "the hard-link file count");
        // The counts of the sections stay in members until their turn. No memory is reserved from
        // them, so a false count costs nothing here and fails later, when the entries do not come.
        m_folders = s.Bounded(kMaxFolders, "a count of folders");
        m_unreadable = s.Varint();
        m_largest = s.Varint();
        // A head of version 1 ends before this count. m_kinds then stays 0, and ReadKinds reads no
        // block.
        if (m_version >= 2) {
            m_kinds = s.Bounded(KindTable::kRows + 2, "a count of kinds");
        }
        if (!s.AtEnd()) {
            s.Fault("more in the head than this version knows");
        }
    }

    static std::int64_t Count(SpanReader& s, const char* what) {
        const std::uint64_t at = s.Offset();
        const std::int64_t v = s.Signed();
        // -1 is let through as a value that a result may hold; only lower numbers are refused.
        if (v < -1) {
            s.FailAt(at, std::string(what) + " is negative");
        }
        return v;
    }

    // Where each open folder stands in the walk down the file: its record and how many of its
    // sub-folders are still to come.
    struct Open {
        std::int32_t record;
        std::uint64_t left;
    };

    // Reads blocks until the head's count of folders is reached; AddFolder rebuilds the hierarchy
    // from the sub-folder counts alone, as the file stores no parent numbers. Opening the tree's
    // items and checking the names wait until the last folder is in.
    void ReadFolders() {
        std::uint64_t done = 0;
        while (done < m_folders) {
            const std::uint64_t blockAt = m_in.Offset();
            SpanReader s = Block("a block of folders");
            const std::uint64_t k = Entries(s, m_folders - done);
            m_blockStarts.emplace_back(done, blockAt);
            ReadFolderBlock(s, k);
            done += k;
            if (!s.AtEnd()) {
                s.Fault("more in a block of folders than its folders");
            }
        }
        // Folders that got all their children were popped or stand at 0. One with a rest here
        // announced more sub-folders than the file holds, a fault that no single block shows.
        for (const Open& o : m_open) {
            if (o.left != 0) {
                m_in.Fail(
                    "the folders end before the last sub-folders that their parents announce");
            }
        }
        // A folder comes before its sub-folders in the file, so when its item was inserted it had
        // no children yet. Opening waits until they exist.
        for (TreeItem item : m_toOpen) {
            m_out.tree.ExpandItem(item, TreeCtrl::Expand::kExpand);
        }
        CheckSiblingNames();
    }

    // The columns of a block of folders, up to its raw totals, which are read folder by folder.
    struct FolderColumns {
        // This and the other views point into the block's bytes, so the columns must not be kept
        // after the next block is fetched.
        std::string_view flags;
        std::vector<std::uint64_t> counts;
        std::vector<std::uint32_t> lengths;
        // The content offset of the first name, so that a bad name is reported at its own place
        // and not at the end of the columns.
        std::uint64_t namesAt = 0;
        std::string_view names;
        std::vector<std::uint64_t> sizes;   // of the folders whose totals are not raw
        std::vector<std::uint64_t> extras;  // the rounded totals less the exact ones
        std::vector<std::uint32_t> files;
        std::vector<std::uint32_t> owns;     // the newest times of own files; none before 2
        std::vector<std::uint32_t> newests;  // and of all below
        std::string_view images;             // two bytes for each folder with images of its own
    };

    // One folder as its block describes it.
    struct FolderFields {
        std::string_view name;
        std::uint64_t subfolders = 0;
        double size = 0;
        double alloc = 0;
        std::uint32_t files = 0;
        // These two keep their defaults for files of version 1, which have no times.
        std::uint32_t ownNewest = kNoTime;
        std::uint32_t newest = kNoTime;
        int image = 0;
        int selected = 0;
        bool open = false;
    };

    // The exact totals of `n` folders and their rounded totals less the exact ones.
    static void ReadSizeColumns(SpanReader& s, std::uint64_t n, FolderColumns& c) {
        c.sizes.resize(n);
        for (std::uint64_t& v : c.sizes) {
            v = s.Varint();
        }
        c.extras.resize(n);
        for (std::size_t i = 0; i < c.extras.size(); ++i) {
            const std::uint64_t at = s.Offset();
            c.extras[i] = s.Varint();
            // Tested by subtraction because the sum itself could wrap: with a size of 2^64 - 1
            // even an extra of 1 is too much. ReadFolderBlock then adds the two without a further
            // test.
            if (c.extras[i] > ~std::uint64_t{0} - c.sizes[i]) {
                s.FailAt(at, "a rounded size past 64 bits");
            }
        }
    }

    // The newest times of `n` folders' own files and of all below them.
    static void ReadTimeColumns(SpanReader& s, std::uint64_t n, FolderColumns& c) {
        c.owns.resize(n);
        for (std::uint32_t& v : c.owns) {
            v = static_cast<std::uint32_t>(s.Bounded(0xffffffff, "a modification time"));
        }
        c.newests.resize(c.owns.size());
        for (std::size_t i = 0; i < c.newests.size(); ++i) {
            const std::uint64_t at = s.Offset();
            c.newests[i] = static_cast<std::uint32_t>(s.Bounded(0xffffffff, "a modification time"));
            // The newest time below a folder includes its own files, so it cannot be lower than
            // theirs.
            if (c.newests[i] < c.owns[i]) {
                s.FailAt(at, "a folder older than its own files");
            }
        }
    }

    static FolderColumns ReadColumns(SpanReader& s, std::uint64_t k, std::uint16_t version) {
        // The flags are read first and counted, as the sizes, extras and images columns have no
        // lengths of their own. With 10 folders, 2 of them raw and 3 with images, there follow 8
        // sizes, 8 extras and 6 image bytes.
        FolderColumns c;
        c.flags = s.Bytes(k, "the folders' flags");
        std::uint64_t raw = 0;
        std::uint64_t images = 0;
        for (char flag : c.flags) {
            const auto f = static_cast<std::uint8_t>(flag);
            if ((f & ~kFolderFlagsKnown) != 0) {
                s.Fault("a folder with flags this version does not know");
            }
            raw += (f & kFolderRawSizes) != 0;
            images += (f & kFolderOwnImage) != 0;
        }
        c.counts.resize(k);
        for (std::uint64_t& v : c.counts) {
            v = s.Bounded(kMaxFolders, "a sub-folder count");
        }
        c.lengths.resize(k);
        std::uint64_t nameBytes = 0;
        for (std::uint32_t& v : c.lengths) {
            v = static_cast<std::uint32_t>(s.Bounded(kMaxBlockBytes, "a name length"));
            // Up to 4096 lengths of 16 MiB at most add up to 2^36, so the 64-bit sum cannot
            // overflow. A sum larger than the block is caught when the names are taken.
            nameBytes += v;
        }
        c.namesAt = s.Offset();
        c.names = s.Bytes(nameBytes, "the folders' names");
        ReadSizeColumns(s, k - raw, c);
        c.files.resize(k);
        for (std::uint32_t& v : c.files) {
            v = static_cast<std::uint32_t>(s.Bounded(0xffffffff, "a file count"));
        }
        // Version 1 kept no times: its folders read as of no file's age.
        ReadTimeColumns(s, version >= 2 ? k : 0, c);
        c.images = s.Bytes(images * 2, "the folders' images");
        for (char b : c.images) {
            if (static_cast<unsigned char>(b) > kMaxImage) {
                s.Fault("an image this version does not know");
            }
        }
        return c;
    }

    // Walks the folders with a cursor for each column that is not indexed by folder. For flags 0,
    // 4, 2, the first folder uses size 0, the second reads its doubles from the span, and the
    // third uses size 1 and image bytes 0 and 1.
    void ReadFolderBlock(SpanReader& s, std::uint64_t k) {
        const FolderColumns c = ReadColumns(s, k, m_version);
        std::size_t nameAt = 0;
        std::size_t plain = 0;
        std::size_t image = 0;
        for (std::uint64_t i = 0; i < k; ++i) {
            const auto flags = static_cast<std::uint8_t>(c.flags[i]);
            FolderFields f;
            f.name = c.names.substr(nameAt, c.lengths[i]);
            // The array is empty only for the file's very first folder. Its name is a path and may
            // contain '/', which the rule for entries forbids.
            const bool root = m_out.result.m_folders.empty();
            if (const char* wrong = root ? RootNameFault(f.name) : EntryNameFault(f.name)) {
                s.FailAt(c.namesAt + nameAt, wrong);
            }
            nameAt += c.lengths[i];
            if (flags & kFolderRawSizes) {
                // These doubles are the block's last column, so the span stands at them once the
                // others are read. They must be taken in the folders' order, exact total first.
                f.size = Size(s);
                f.alloc = Size(s);
            } else {
                f.size = static_cast<double>(c.sizes[plain]);
                f.alloc = static_cast<double>(c.sizes[plain] + c.extras[plain]);
                ++plain;
            }
            if (flags & kFolderOwnImage) {
                f.image = static_cast<unsigned char>(c.images[image]);
                f.selected = static_cast<unsigned char>(c.images[image + 1]);
                image += 2;
            }
            f.subfolders = c.counts[i];
            f.files = c.files[i];
            // Empty for version 1; indexing the columns then would go out of bounds.
            if (!c.owns.empty()) {
                f.ownNewest = c.owns[i];
                f.newest = c.newests[i];
            }
            f.open = (flags & kFolderOpen) != 0;
            AddFolder(s, f);
        }
    }

    // Finds the parent from the sub-folder counts. Say the root announces 2, A below it 1, and B
    // and C none. A leaves the root 1 to come; B goes below A, which then has 0; for C, B and A
    // are popped and the root is the parent again. Records are appended in file order, so a
    // position in the file is also the record index.
    void AddFolder(SpanReader& s, const FolderFields& f) {
        FolderArray& folders = m_out.result.m_folders;
        TreeCtrl& tree = m_out.tree;
        std::int32_t parent = -1;
        TreeItem parentItem = TreeItem::kNone;
        if (!folders.empty()) {
            while (!m_open.empty() && m_open.back().left == 0) {
                m_open.pop_back();
            }
            // Even the root has no sub-folder left to come, so this folder has no place in the
            // tree.
            if (m_open.empty()) {
                s.Fault("a folder after the end of the tree");
            }
            --m_open.back().left;
            parent = m_open.back().record;
            parentItem = folders[static_cast<std::size_t>(parent)].hItem;
        }
        // The folders still open are just the ancestors, so their number is the level: 0 for the
        // root, 1 for its children.
        const auto level = static_cast<std::int32_t>(m_open.size());
        FolderInfo& r =
            folders.AppendStored(folders.Names().StoreTerminated(f.name), level, parent);
        r.dSize = f.size;
        r.dAllocSize = f.alloc;
        r.nFiles = f.files;
        r.nOwnNewest = f.ownNewest;
        r.nNewest = f.newest;
        // Takes the stored name rather than f.name, which is a view into the block and ends with
        // it.
        r.hItem = tree.InsertItem(r.strName, parentItem);
        tree.SetItemData(r.hItem, static_cast<ItemData>(r.hItem));
        tree.SetItemImage(r.hItem, f.image, f.selected);
        if (f.open) {
            m_toOpen.push_back(r.hItem);
        }
        // Pushed even with no sub-folders to come; the next call pops it, and the check at the end
        // of ReadFolders passes over it.
        m_open.push_back({static_cast<std::int32_t>(folders.size() - 1), f.subfolders});
    }

    // Sub-folders of one folder have names of their own; the file may not say otherwise. The
    // folders are split among threads: each finds the first folder of its share with two
    // sub-folders of one name.
    void CheckSiblingNames() {
        // Runs after loading because siblings can lie in different blocks, with whole subtrees
        // between them.
        const FolderArray& folders = m_out.result.m_folders;
        RecordChildren children;
        children.Build(folders);
        const std::size_t n = folders.size();
        // One thread for each full 65536 folders, at least one and at most the default number:
        // 200000 folders give 3.
        const auto threads = static_cast<std::size_t>(
            std::clamp<std::size_t>(n / 65536, 1, static_cast<std::size_t>(DefaultScanThreads())));
        // `n` stands for nothing found. Each thread writes only its own element, so no lock is
        // needed.
        std::vector<std::size_t> first(threads, n);
        auto check = [&](std::size_t share) {
            std::vector<std::string_view> names;
            // The shares meet without gaps or overlaps: 10 folders on 3 threads give 0 to 2, 3 to
            // 5 and 6 to 9.
            for (std::size_t r = n * share / threads; r < n * (share + 1) / threads; ++r) {
                const auto kids = children.Of(r);
                if (kids.size() < 2) {
                    continue;
                }
                names.clear();
                for (std::uint32_t k : kids) {
                    names.push_back(folders[k].strName);
                }
                // Sorting brings equal names next to each other, so comparing neighbours is
                // enough.
                std::sort(names.begin(), names.end());
                if (std::adjacent_find(names.begin(), names.end()) != names.end()) {
                    first[share] = r;
                    return;
                }
            }
        };
        {
            // The closing brace of this scope joins the threads, which must happen before `first`
            // is read below.
            std::vector<std::jthread> pool;
            for (std::size_t share = 1; share < threads; ++share) {
                pool.emplace_back(check, share);
            }
            check(0);
        }
        // The lowest record over the shares, so the message names the same folder whatever the
        // number of threads. Its names are then gathered again, as the threads kept only the
        // index.
        const std::size_t bad = *std::min_element(first.begin(), first.end());
        if (bad == n) {
            return;
        }
        std::vector<std::string_view> names;
        for (std::uint32_t k : children.Of(bad)) {
            names.push_back(folders[k].strName);
        }
        std::sort(names.begin(), names.end());
        FailInFolderBlock(bad, "two sub-folders of " + folders.PathOf(bad) + " named " +
                                   std::string(*std::adjacent_find(names.begin(), names.end())));
    }

    [[noreturn]] void FailInFolderBlock(std::size_t record, const std::string& reason) const {
        // Looks for the first block that starts after the record and steps back one. With blocks
        // starting at folders 0, 4096 and 8192, record 5000 finds 8192 and reports the offset of
        // the block at 4096.
        auto block =
            std::upper_bound(m_blockStarts.begin(), m_blockStarts.end(), record,
                             [](std::uint64_t r, const std::pair<std::uint64_t, std::uint64_t>& b) {
                                 return r < b.first;
                             });
        m_in.FailAt(block == m_blockStarts.begin() ? 0 : std::prev(block)->second, reason);
    }

    // A list's blocks, `count` entries in all; `entry(s)` reads one.
    template <typename Entry>
    void ReadListBlocks(std::uint64_t count, const char* what, Entry entry) {
        // A count of 0 reads nothing, matching the writer. Each block must be used up exactly by
        // its entries, so a wrong entry count is noticed in its own block.
        for (std::uint64_t done = 0; done < count;) {
            SpanReader s = Block(what);
            const std::uint64_t k = Entries(s, count - done);
            for (std::uint64_t i = 0; i < k; ++i) {
                entry(s);
            }
            if (!s.AtEnd()) {
                s.Fault(std::string("more in ") + what + " than its entries");
            }
            done += k;
        }
    }

    void ReadUnreadable() {
        ScanResult& r = m_out.result;
        const std::uint64_t folders = r.m_folders.size();
        ReadListBlocks(m_unreadable, "a block of incomplete folders", [&](SpanReader& s) {
            // The bound is the number of folders and not one less, because references are shifted
            // by one: 0 announces a path, 1 is the root at record 0.
            const std::uint64_t ref = s.Bounded(folders, "a folder reference");
            if (ref == 0) {
                r.unreadable.emplace_back(s.String("a path"));
            } else {
                r.unreadable.push_back(r.m_folders.PathOf(ref - 1));
            }
        });
    }

    void ReadLargest() {
        ScanResult& r = m_out.result;
        const std::uint64_t folders = r.m_folders.size();
        ReadListBlocks(m_largest, "a block of largest files", [&](SpanReader& s) {
            LargeFile f;
            f.size = s.Varint();
            f.allocSize = s.Varint();
            // Has to come before the bound below, where `folders - 1` would wrap around to the
            // largest 64-bit number.
            if (folders == 0) {
                s.Fault("a largest file in a result without folders");
            }
            f.folder = static_cast<std::int32_t>(s.Bounded(folders - 1, "a folder index"));
            const std::uint64_t at = s.Offset();
            f.name = std::string(s.String("a file name"));
            if (const char* wrong = EntryNameFault(f.name)) {
                s.FailAt(at, wrong);
            }
            r.largestFiles.push_back(std::move(f));
        });
    }

    void ReadKinds() {
        KindTable& table = m_out.result.kinds;
        ReadListBlocks(m_kinds, "a block of kinds", [&](SpanReader& s) {
            KindRow k;
            const std::uint64_t at = s.Offset();
            const std::uint64_t marker = s.Bounded(kKindNamed, "a kind's marker");
            // For kKindNone neither branch applies, and the key stays as KindRow constructs it.
            if (marker == kKindRest) {
                k.key = KindKey::Rest();
            } else if (marker == kKindNamed) {
                const std::string_view text = s.String("an extension");
                k.key = KindKey::OfExtension(text);
                // The text must come back unchanged from the key made of it. Otherwise two
                // spellings in a file could stand for one kind, or a name could pass for the rest.
                if (text.empty() || k.key.IsRest() || k.key.Text() != text) {
                    s.FailAt(at, "an extension that is no kind");
                }
            }
            k.totals.bytes = s.Varint();
            k.totals.allocBytes = s.Varint();
            k.totals.files = static_cast<std::int64_t>(
                s.Bounded(std::numeric_limits<std::int64_t>::max(), "a kind's file count"));
            // A plain search is enough, since the head bounds the number of kinds.
            for (const KindRow& before : table.rows) {
                if (before.key == k.key) {
                    s.FailAt(at, "a kind named twice");
                }
            }
            table.rows.push_back(k);
        });
    }

    ContentReader& m_in;
    LoadedResult& m_out;
    const std::uint16_t m_version;
    std::uint64_t m_kinds = 0;
    std::uint64_t m_folders = 0;
    std::uint64_t m_unreadable = 0;
    std::uint64_t m_largest = 0;
    // The path from the root to the folder added last. It is kept across blocks, as a folder's
    // children may continue in the next one.
    std::vector<Open> m_open;
    std::vector<TreeItem> m_toOpen;
    // Each block of folders: its first folder's index and its offset, for messages.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> m_blockStarts;
};

}  // namespace

namespace {

// Checks the header and leaves `raw` at the content; returns the format's version.
std::uint16_t ReadHeader(RawInput& raw) {
    // Peek may return fewer bytes than asked for. The magic is tested first, so a short file of
    // another kind is called no saved scan, while one that has the magic but stops early is called
    // cut off.
    const std::string_view head = raw.Peek(kHeaderBytes);
    if (!IsSavedScan(head)) {
        throw InputFaultError{{0, false, "not a saved scan of Tamrisk"}};
    }
    if (head.size() < kHeaderBytes) {
        throw InputFaultError{{head.size(), false, "the file ends within its header"}};
    }
    const auto u16 = [&](std::size_t at) {
        // The low byte comes first, as PutU16 writes it. The casts to unsigned char keep bytes
        // from 0x80 up from being extended as negative numbers.
        return static_cast<std::uint16_t>(static_cast<unsigned char>(head[at]) |
                                          static_cast<unsigned char>(head[at + 1]) << 8);
    };
    const std::uint16_t version = u16(8);
    if (version < kOldestSavedScanVersion || version > kSavedScanVersion) {
        throw InputFaultError{{8, false,
                               "a saved scan of format version " + std::to_string(version) +
                                   "; this Tamrisk reads versions " +
                                   std::to_string(kOldestSavedScanVersion) + " to " +
                                   std::to_string(kSavedScanVersion)}};
    }
    if (u16(10) != kFlagZstdFrame) {
        throw InputFaultError{{10, false, "a saved scan with features this version lacks"}};
    }
    // `head` is a view into the buffer of `raw`, so it is not used after this point.
    raw.Consume(kHeaderBytes);
    if (SniffCompression(raw.Peek(4)) != Compression::kZstd) {
        throw InputFaultError{{raw.Offset(), false,
                               raw.Peek(1).empty() ? "the file ends after its header"
                                                   : "its content is not zstd-compressed"}};
    }
    return version;
}

// Reads the content into `loaded`.
void ReadContent(ContentPieces& pieces, LoadedResult& loaded, std::uint16_t version) {
    // Parses the content and, when parsing fails, decides which of two errors to report.
    ContentReader content(pieces);
    try {
        SavedScanReader reader(content, loaded, version);
        reader.Read();
    } catch (const InputFaultError& e) {
        // A damaged or cut-off file reads as nonsense before its checksum is reached: the
        // stream's own complaint, where it has one, is the one to give.
        if (e.fault.inContent) {
            // Reads on to the end of the stream. If the frame is damaged, Next throws its own
            // fault here, and that replaces the parser's. If the stream ends well, the content
            // itself is wrong and the parser's fault is thrown again. A fault that is not in the
            // content already came from the stream, so there is nothing to look for.
            while (!pieces.Next().empty()) {
            }
        }
        throw;
    }
}

}  // namespace

// Chains the raw bytes, the decompressor, the optional read-ahead and the parser. They are
// declared in that order because destruction runs backwards: the feed stops its thread before the
// stream and the raw input that the thread uses are gone. The result is built in a local object,
// so `*out` is left alone when reading fails.
bool ReadSavedScan(ByteSource& source, LoadedResult* out, InputFault* fault) {
    return CatchInputFaults(
        [&] {
            RawInput raw(source);
            const std::uint16_t version = ReadHeader(raw);
            ContentStream::Limits limits;
            // As a power of two: 2^23 is a window of 8 MiB.
            limits.zstdWindowLog = kWindowLog;
            limits.requireChecksum = true;
            limits.single = true;
            ContentStream stream(raw, Compression::kZstd, limits);
            ContentFeed feed(stream, source);
            LoadedResult loaded;
            ReadContent(feed.Pieces(), loaded, version);
            *out = std::move(loaded);
        },
        fault);
}

}  // namespace tamrisk
