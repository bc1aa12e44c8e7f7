#pragma once

#include <string>

#include "document/TamriskDoc.h"
#include "document/TextReport.h"
#include "platform/AtomicFile.h"

namespace tamrisk {

// The cell of one name, into `cell`, in the text's encoding: formula-like names get an
// apostrophe, and a cell with a comma or a double quote is quoted (RFC 4180), so that a
// spreadsheet reads it as the one text it is.
void NameCell(std::string& cell, std::string_view name, const ReportText& text);

// M: the deepest level among the listed folders; 0 when the tree has no items.
int GetMaxListedLevel(const CTamriskDoc& doc);

// One data row, CR LF included: the names from the scan root down to the folder, empty cells up to
// level M, then the level, the displayed size and the percentage. A name cell that begins with
// '=', '+', '-' or '@' gets a leading apostrophe so that a spreadsheet does not run it as a
// formula; a cell holding a comma or a double quote is quoted with inner quotes doubled, so every
// row keeps the header's number of cells.
std::string BuildCsvRow(const CTamriskDoc& doc, TreeItem item, double base, int M,
                        ReportEncoding encoding = ReportEncoding::kCp932);

// The whole file: a header row and one row per listed folder; empty when there are no records.
// With `change`, two more cells end each row: "Change", the folder's growth since the earlier
// result in bytes (a minus sign for less), and "Earlier", its size then, empty for a folder
// that result lacks. With `newest`, one more at the end: "Newest", the time of the newest file
// below the folder (FormatLocalTime), empty for a folder without files below it.
std::string BuildCsv(const CTamriskDoc& doc, ReportEncoding encoding = ReportEncoding::kCp932,
                     const ChangeColumn* change = nullptr, bool newest = false);
// The same bytes in pieces (see WriteReport). False when the sink stopped it.
bool WriteCsvTo(const CTamriskDoc& doc, ReportEncoding encoding, const ChunkSink& sink,
                const ChangeColumn* change = nullptr, bool newest = false);

// Writes the CSV to `path` through an AtomicFileWriter: on failure the previous file is as it was
// and the result says why.
FileWriteResult WriteCsv(const CTamriskDoc& doc, const std::string& path);

}  // namespace tamrisk
