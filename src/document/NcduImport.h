#pragma once

// Reads ncdu's JSON export (format 1.x: `[1, minor, {metadata}, [root-info, entries...]]`, a
// folder an array whose first element is its info object, a file an object), as ncdu -o and
// gdu -o write it, plain or compressed with gzip or zstd, into a result as a scan leaves it.
//
// What the export says becomes what the scan would have found: a folder's totals are its files'
// apparent sizes summed exactly (128 bits, then stored as doubles), rounded up to whole clusters
// for the rounded total; a file of several links (`ino` with `nlink` above 1 or `hlnkc`) counts at
// each link or, as the caller asks, once where the walk would first meet it; an entry excluded by
// a pattern is left out; a folder on another file system (`excluded` "otherfs", "kernfs",
// "frmlnk") is a folder with nothing in it; a folder with `read_error` is incomplete, and so is a
// folder holding a file with `read_error`, which is not counted. Folders' own sizes are not
// counted, as the scan does not count them. Extended fields (`mode`, `mtime`, ...) and unknown
// keys are skipped.
//
// The reading is streamed and takes no recursion per level, so that an export of any depth
// opens; memory holds the result, a buffer, the folders that are open and the names of their
// entries (to refuse two entries of one name). Anything the format does not allow, or that no
// directory can hold (a name with '/' or NUL, two entries of one name, a negative size, a number
// past 64 bits, a lone surrogate, an unescaped control character), is refused at its byte; a name
// that is not valid UTF-8 is taken as the bytes it is, as ncdu writes such names.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "document/ResultInput.h"
#include "document/SavedScan.h"

namespace tamrisk {

struct NcduImportOptions {
    // Cluster bytes for the rounded totals, where the export does not say (one that Tamrisk
    // wrote does); 0 leaves them exact.
    std::uint32_t clusterBytes = 0;
    bool hardLinksOnce = false;
    // An export Tamrisk wrote counts links as its scan did (its metadata says how), whatever
    // hardLinksOnce says.
    bool hardLinksAsWritten = false;
    std::size_t largestFiles = 0;
    // Any value other than 0 stops the reading, which then fails as cancelled.
    const std::atomic<int>* cancel = nullptr;
};

// The metadata key under which Tamrisk's export keeps what ncdu's format has no place for: the
// cluster size, the drive's geometry, the root's image and the scan's options.
inline constexpr const char* kNcduTamriskKey = "tamrisk";

// Reads the export from `source`. On success `out` holds the whole result; on failure it is left
// as it was and `fault` says at which byte what was wrong.
bool ReadNcduJson(ByteSource& source, const NcduImportOptions& options, LoadedResult* out,
                  InputFault* fault);

}  // namespace tamrisk
