#pragma once

// Tamrisk's own file of a scan result: everything a result is (its records with their totals and
// own file counts, names as bytes, the tree items' images and open folders, the drive figures,
// the counts, the incomplete folders, the scan's options, the largest files, the hard-link
// figures), where and when the scan ran, and the program that wrote it. Read back, it gives the
// same result, so every output made from it is the live scan's byte for byte.
//
// The file: a header of 12 bytes that is not compressed,
//
//     magic    89 54 4D 52 0D 0A 1A 0A   ("\x89TMR\r\n\x1a\n": a text or 7-bit transfer shows)
//     version  u16 little-endian, 2 (1 still reads: without the times and the kinds)
//     flags    u16 little-endian, bit 0 set: the content is one zstd frame with its checksum;
//              every other bit 0 (a reader refuses bits it does not know)
//
// then the content as one zstd frame with its content checksum (XXH64), nothing after it.
// zstd because it is in Debian everywhere, compresses in parallel on every core, decompresses
// at memory speed and checks its content; the checksum lets a damaged or cut-off file be refused
// whole instead of read in part. The content, in order (numbers are LEB128 varints, signed ones
// zigzag-coded, doubles 8 bytes little-endian, a string a varint length and its bytes):
//
//     info       program, scan time (signed, seconds since 1970), root path
//     result     cluster bytes, capacity, scan capacity, used (doubles), files, folders (signed),
//                the geometry's sectors per cluster, bytes per sector, free and total clusters,
//                a byte of flags (geometry known, cancelled, hard links once, cross file systems,
//                kinds as of the scan),
//                largest files asked for, the exclusion patterns (a count and strings), hard-link
//                bytes, hard-link files (signed), the counts of folders, incomplete folders,
//                largest files and (from version 2) kinds
//     folders    their count, then blocks of at most 4096 folders in pre-order, siblings in their
//                listing order; each block is its byte length and then, column by column: a
//                byte of flags per folder (open, own image, raw sizes), the sub-folder counts,
//                the name lengths, the names, the exact totals, the rounded totals less the
//                exact ones, the own file counts, (from version 2) the newest times of the own
//                files and of all below (seconds, see StoredTime), then the images (two bytes) of
//                the folders flagged so and the raw totals (two doubles) of those flagged so
//     unreadable a count, then each: a varint, 0 and a path string, or 1 + the index of the
//                folder whose path it is
//     largest    a count, then each: size, rounded size, folder index, name
//     kinds      (from version 2) a count, then each: 0 (no extension), 1 (the rest) or 2 and
//                the extension, bytes, rounded bytes, files
//
// Columns compress far better than records: like beside like.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "document/ResultInput.h"
#include "document/TextReport.h"
#include "platform/AtomicFile.h"
#include "platform/TreeCtrl.h"
#include "scan/ScanResult.h"

namespace tamrisk {

// What a result file says of itself beside the result.
struct SavedScanInfo {
    std::string program;        // what wrote it, e.g. "Tamrisk 1.07" or "ncdu 1.18"
    std::int64_t scanTime = 0;  // when the scan ran, seconds since 1970 UTC; 0: not known.
                                // A result read back has it as its ScanResult::scanTime too.
    std::string rootPath;       // the scanned folder
};

// A result as a reader hands it over: ready for CTamriskDoc::AdoptScan. The tree's items stand
// in the records' order (listing order), each item's data value its own handle; the tree's names
// point into the result's name pool.
struct LoadedResult {
    ScanResult result;
    TreeCtrl tree;
    SavedScanInfo info;
    // The file named no cluster size (an export by another program): the rounded totals are
    // the reader's caller's cluster size's.
    bool clusterAssumed = false;
};

// What a save of `result` says of itself: `program`, the scan's time and its root.
SavedScanInfo SavedScanInfoOf(const ScanResult& result, std::string program);

inline constexpr std::string_view kSavedScanMagic{"\x89TMR\r\n\x1a\n", 8};
// Version 2 added the folders' newest times and the kinds; version 1 still reads.
inline constexpr std::uint16_t kSavedScanVersion = 2;
inline constexpr std::uint16_t kOldestSavedScanVersion = 1;

// Whether a file's first bytes are a saved scan's (of any version).
bool IsSavedScan(std::string_view head);

struct SaveOptions {
    int level = 3;    // zstd's compression level
    int threads = 0;  // compressing threads; 0: one per core
};

// Writes the saved scan of `result` and its `tree` to `sink`, in pieces. False when the sink
// stopped it, or with `why` when the result cannot be saved (a record without a live parent).
bool WriteSavedScan(const ScanResult& result, const TreeCtrl& tree, const SavedScanInfo& info,
                    const ChunkSink& sink, std::string* why,
                    const SaveOptions& options = SaveOptions());

// The same into the file `path`, which is replaced only once the whole file is written.
FileWriteResult SaveScanFile(const std::string& path, const ScanResult& result,
                             const TreeCtrl& tree, const SavedScanInfo& info,
                             const SaveOptions& options = SaveOptions());

// Reads a saved scan. On success `out` holds the whole result; on failure `out` is left as it was
// and `fault` says at which byte what was wrong. Never returns a part of a result.
bool ReadSavedScan(ByteSource& source, LoadedResult* out, InputFault* fault);

}  // namespace tamrisk
