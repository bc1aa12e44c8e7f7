#pragma once

#include <string>

#include "document/TextReport.h"
#include "scan/ScanResult.h"

namespace tamrisk {

// The full path of one of the largest files.
std::string LargeFilePath(const ScanResult& result, const LargeFile& file);

// The largest files of a scan as text: one a line, largest first, the exact size grouped with
// commas and right-aligned, a space, the path; CR LF line ends, in the report's encoding. False
// when the sink stopped it.
bool WriteLargestFiles(const ScanResult& result, ReportEncoding encoding, const ChunkSink& sink);
// The same as CSV: a "Size,Path" header, then the size in bytes and the path (quoted and guarded
// as the CSV export's names).
bool WriteLargestFilesCsv(const ScanResult& result, ReportEncoding encoding, const ChunkSink& sink);

}  // namespace tamrisk
