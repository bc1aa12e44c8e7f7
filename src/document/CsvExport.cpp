/*
 * Turns the listed folders of a scan document into CSV text. One producer serves the whole-file
 * functions, whether the text stays in a string or goes to a sink: a first walk over the listing
 * finds the deepest level and a size estimate, then the header is written, and a second walk
 * writes the rows. BuildCsvRow makes a single row by climbing the tree's parents instead, but ends
 * in the same row formatter. A row therefore fits a header only when it is given that header's
 * deepest level as M.
 */
#include "document/CsvExport.h"

#include <charconv>
#include <vector>

namespace tamrisk {

// Works in two steps: apostrophe and conversion first, then quoting of the result, so the
// apostrophe ends up inside the quotes. The name =a,"b" first becomes '=a,"b" and then
// "'=a,""b""".
void NameCell(std::string& cell, std::string_view name, const ReportText& text) {
    cell.clear();
    if (!name.empty() && (name[0] == '=' || name[0] == '+' || name[0] == '-' || name[0] == '@')) {
        cell += '\'';
    }
    text.Append(cell, name);
    // Searching the converted bytes is sound: a second byte in CP932 is 0x40 or higher and UTF-8
    // sequences use bytes from 0x80 up, so neither a comma (0x2C) nor a double quote (0x22) can be
    // half of another character.
    if (cell.find_first_of(",\"") == std::string::npos) {
        return;
    }
    std::string quoted = "\"";
    for (char c : cell) {
        if (c == '"') {
            quoted += '"';
        }
        quoted += c;
    }
    quoted += '"';
    cell = std::move(quoted);
}

namespace {

// Appends one row from the cells of the folder's chain (the scan root's first) and its record.
void AppendCsvRow(std::string& out, const CTamriskDoc& doc, const FolderInfo& rec,
                  const std::vector<std::string>& chain, std::size_t chainLength, double base,
                  int M) {
    const int L = rec.nLevel;
    const double size = doc.DisplayedSize(rec);
    for (std::size_t i = 0; i < chainLength; ++i) {
        out += chain[i];
        out += ',';
    }
    int n = static_cast<int>(chainLength);
    // The header has M + 1 name columns, so M + 1 commas are due before the level. The chain of a
    // folder on level L normally gives L + 1 of them, this step M - L - 1 and the next one the
    // last. With M = 3 and L = 1 that is 2 + 1 + 1 = 4; with L = M both steps add nothing.
    if (n < M) {
        out.append(static_cast<std::size_t>(M - n), ',');
    }
    if (L < M) {
        out += ',';
    }
    char digits[16];
    // to_chars writes no terminating zero, so the text is appended as the range up to the returned
    // end pointer. An int needs at most 11 characters with its sign.
    out.append(digits, std::to_chars(digits, digits + sizeof(digits), L).ptr);
    out += ',';
    AppendWhole(out, size);
    out += ',';
    AppendPercent(out, CTamriskDoc::Percentage(size, base), 5);
}

// The change cells of record `index`'s row.
void AppendChangeCells(std::string& out, const CTamriskDoc& doc, const ChangeColumn& change,
                       std::size_t index) {
    // The same test as in DisplayRule, so that the growth is counted in the same kind of size as
    // the Size and Earlier cells.
    const bool byCluster = doc.m_nDispByCluster == 1;
    out += ',';
    AppendWhole(out, change.comparison.Growth(doc.m_folders, change.earlier, index, byCluster));
    out += ',';
    // A negative index means that the earlier result has no such folder. The comma is already out,
    // so the row keeps its number of cells.
    if (const std::int32_t then = change.comparison.EarlierOf(index); then >= 0) {
        AppendWhole(out, doc.DisplayedSize(change.earlier[static_cast<std::size_t>(then)]));
    }
}

}  // namespace

// Items without a record are passed over. A listing with nothing but the scan root also gives 0,
// so 0 does not mean an empty tree. ProduceCsv finds the same value in its own first walk.
int GetMaxListedLevel(const CTamriskDoc& doc) {
    int deepest = 0;
    doc.ForEachListed([&](TreeItem, const FolderInfo* rec) {
        if (rec && rec->nLevel > deepest) {
            deepest = rec->nLevel;
        }
    });
    return deepest;
}

// An item without a record gives an empty string, without even a line end. Each call converts the
// names of the whole chain again, which ProduceCsv avoids for a full listing.
std::string BuildCsvRow(const CTamriskDoc& doc, TreeItem item, double base, int M,
                        ReportEncoding encoding) {
    std::string row;
    int index = doc.FindFolder(0, item);
    if (index < 0) {
        return row;
    }
    ReportText text(encoding);
    std::vector<std::string> chain;
    for (TreeItem at = item; at != TreeItem::kNone; at = doc.GetTreeCtrl().GetParentItem(at)) {
        int i = doc.FindFolder(0, at);
        if (i >= 0) {
            std::string cell;
            NameCell(cell, doc.m_folders[static_cast<std::size_t>(i)].strName, text);
            // The climb goes from the folder up to the root, so each cell is put in front of those
            // already there to leave the root first.
            chain.insert(chain.begin(), std::move(cell));
        }
    }
    AppendCsvRow(row, doc, doc.m_folders[static_cast<std::size_t>(index)], chain, chain.size(),
                 base, M);
    row += LineEnd(encoding);
    return row;
}

namespace {

// Shared body of BuildCsv and WriteCsvTo. `out` collects the text and `sink` may be null. Without
// records nothing is written, not even the header, and that counts as success.
bool ProduceCsv(const CTamriskDoc& doc, ReportEncoding encoding, std::string& out,
                const ChunkSink* sink, const ChangeColumn* change, bool newest) {
    if (doc.m_folders.empty()) {
        return true;
    }
    ReportText text(encoding);
    const double base = doc.PercentBase();
    // One walk for M and the file's size: a row holds the cells of its whole chain.
    int M = 0;
    std::size_t bytes = 0;
    std::vector<std::size_t> chainBytes;
    doc.ForEachListed([&](TreeItem, const FolderInfo* rec) {
        if (!rec) {
            return;
        }
        auto level = static_cast<std::size_t>(rec->nLevel);
        // chainBytes[level] is the width of all names down to that level, each with its comma.
        // Cutting the vector to level + 1 drops the entries of a deeper branch left behind, while
        // the parent's entry stands because parents are walked first. A root name of width 3 gives
        // 4, and a child's name of width 5 below it gives 4 + 5 + 1 = 10.
        chainBytes.resize(level + 1);
        chainBytes[level] = (level == 0 ? 0 : chainBytes[level - 1]) + text.Width(rec->strName) + 1;
        bytes += chainBytes[level] + 40;
        M = std::max(M, rec->nLevel);
    });
    ChunkedOutput output(out, sink);
    output.Reserve(bytes + static_cast<std::size_t>(M) * 16, 4096);
    out += "Root,";
    // For M = 2 the header begins Root,Folder1,Folder2, and the level column follows.
    for (int k = 1; k <= M; ++k) {
        out += "Folder" + std::to_string(k) + ",";
    }
    out += change ? "Level,Size,Percentage,Change,Earlier" : "Level,Size,Percentage";
    out += newest ? ",Newest" : "";
    out += LineEnd(encoding);
    // The walk is in pre-order: a row's ancestors put their cells in place on their own rows, so
    // every name is converted once.
    std::vector<std::string> chain;
    const bool complete = doc.ForEachListedWhile([&](TreeItem item, const FolderInfo* rec) {
        if (!rec) {
            return true;
        }
        auto level = static_cast<std::size_t>(rec->nLevel);
        // The vector only grows. After a row on level 3, a row on level 1 leaves the old cells 2
        // and 3 in place, and passing level + 1 as the chain length keeps them out of the row.
        if (chain.size() <= level) {
            chain.resize(level + 1);
        }
        NameCell(chain[level], rec->strName, text);
        AppendCsvRow(out, doc, *rec, chain, level + 1, base, M);
        if (change) {
            // The comparison goes by record index, while the walk hands over only the item and its
            // record, so the index is looked up here.
            AppendChangeCells(out, doc, *change, static_cast<std::size_t>(doc.FindFolder(0, item)));
        }
        if (newest) {
            out += ',';
            out += FormatLocalTime(rec->nNewest);
        }
        out += LineEnd(encoding);
        // Called after the line end, when the row is complete; a false result ends the walk.
        return output.LineDone();
    });
    // A stopped walk skips Finish and reports false.
    if (!complete) {
        return false;
    }
    return output.Finish();
}

}  // namespace

std::string BuildCsv(const CTamriskDoc& doc, ReportEncoding encoding, const ChangeColumn* change,
                     bool newest) {
    std::string out;
    ProduceCsv(doc, encoding, out, nullptr, change, newest);
    return out;
}

bool WriteCsvTo(const CTamriskDoc& doc, ReportEncoding encoding, const ChunkSink& sink,
                const ChangeColumn* change, bool newest) {
    std::string buffer;
    return ProduceCsv(doc, encoding, buffer, &sink, change, newest);
}

FileWriteResult WriteCsv(const CTamriskDoc& doc, const std::string& path) {
    AtomicFileWriter writer(path);
    // The result of WriteCsvTo is not used here; the caller learns the outcome from Commit. For a
    // document without records the sink is never called, and the commit still runs.
    WriteCsvTo(doc, ReportEncoding::kCp932,
               [&](std::string_view chunk) { return writer.Write(chunk); });
    return writer.Commit();
}

}  // namespace tamrisk
