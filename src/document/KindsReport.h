#pragma once

// The kinds of files of a result as text and CSV, and the words they are shown by.

#include <string>
#include <vector>

#include "document/TextReport.h"
#include "scan/FileKinds.h"
#include "scan/ScanResult.h"

namespace tamrisk {

// What a kind is shown as: its extension, or the words for no extension and for the rest.
std::string KindLabel(const KindKey& key);
// A row's bytes as the display shows them: rounded up to clusters or exact.
inline double KindBytes(const KindRow& row, bool byCluster) {
    return static_cast<double>(byCluster ? row.totals.allocBytes : row.totals.bytes);
}
// The rows in the order a report lists them: the kinds by their bytes as shown, the most first
// (equal ones in the table's order), then the files without an extension and the rest.
std::vector<const KindRow*> KindsInReportOrder(const KindTable& table, bool byCluster);

// One line per kind: the kind, its files and its bytes as shown, both grouped with commas and
// right-aligned, " BYTES ", and its share of all the kinds' bytes ("%5.1f%"); in the report's
// encoding with its line end (LineEnd). False when the sink stopped it.
bool WriteKindsReport(const ScanResult& result, bool byCluster, ReportEncoding encoding,
                      const ChunkSink& sink);
// The same as CSV: "Kind,Files,Size,Percentage", then a row per kind (the kind's cell guarded as
// the CSV export's names).
bool WriteKindsCsv(const ScanResult& result, bool byCluster, ReportEncoding encoding,
                   const ChunkSink& sink);

}  // namespace tamrisk
