#pragma once

// Opening a result file of either kind: Tamrisk's saved scan or ncdu's JSON export (plain, gzip
// or zstd), told apart by their first bytes.

#include <string>

#include "document/NcduImport.h"
#include "document/ResultInput.h"
#include "document/SavedScan.h"

namespace tamrisk {

enum class ResultFormat { kSavedScan, kNcduJson };

// Reads a result from `source`. `options` count for an export only: a saved scan carries its
// own. On failure `out` is left as it was and `fault` says where and why.
bool ReadResult(ByteSource& source, const NcduImportOptions& options, LoadedResult* out,
                InputFault* fault, ResultFormat* format = nullptr);

// The same for the file `path` ("-": standard input); `message` names the file and the byte.
bool OpenResultFile(const std::string& path, const NcduImportOptions& options, LoadedResult* out,
                    std::string* message, ResultFormat* format = nullptr);

}  // namespace tamrisk
