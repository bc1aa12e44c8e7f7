/*
 * Lists a result's largest files as aligned text or as CSV, in the order result.largestFiles holds
 * them; nothing is sorted here. Both writers build the path with LargeFilePath, append to a buffer
 * shared with ChunkedOutput, and stop as soon as LineDone returns false.
 */
#include "document/LargestFilesList.h"

#include <algorithm>
#include <charconv>

#include "document/CsvExport.h"

namespace tamrisk {

std::string LargeFilePath(const ScanResult& result, const LargeFile& file) {
    std::string path = result.m_folders.PathOf(static_cast<std::size_t>(file.folder));
    // A root of "/" already ends in the separator: "/" and "a" give "/a", while "/home" and "a"
    // give "/home/a".
    if (!path.ends_with('/')) {
        path += '/';
    }
    path += file.name;
    return path;
}

bool WriteLargestFiles(const ScanResult& result, ReportEncoding encoding, const ChunkSink& sink) {
    ReportText text(encoding);
    std::size_t widest = 0;
    for (const LargeFile& f : result.largestFiles) {
        std::string grouped;
        AppendGroupedWhole(grouped, static_cast<double>(f.size));
        widest = std::max(widest, grouped.size());
    }
    std::string out;
    ChunkedOutput output(out, &sink);
    output.Reserve(0, 4096);
    for (const LargeFile& f : result.largestFiles) {
        std::size_t start = out.size();
        AppendGroupedWhole(out, static_cast<double>(f.size));
        // The size is written first and then pushed right by inserting spaces at start, since the
        // buffer may still hold earlier lines. With widest 9, "1,234" gets four spaces.
        out.insert(start, widest - (out.size() - start), ' ');
        out += ' ';
        text.Append(out, LargeFilePath(result, f));
        out += LineEnd(encoding);
        if (!output.LineDone()) {
            return false;
        }
    }
    return output.Finish();
}

bool WriteLargestFilesCsv(const ScanResult& result, ReportEncoding encoding,
                          const ChunkSink& sink) {
    ReportText text(encoding);
    std::string out = "Size,Path";
    out += LineEnd(encoding);
    ChunkedOutput output(out, &sink);
    std::string cell;
    for (const LargeFile& f : result.largestFiles) {
        // A 64-bit number takes at most 20 characters. to_chars adds no terminator, so the append
        // ends at the pointer it returns.
        char digits[24];
        out.append(digits, std::to_chars(digits, digits + sizeof(digits), f.size).ptr);
        out += ',';
        NameCell(cell, LargeFilePath(result, f), text);
        out += cell;
        out += LineEnd(encoding);
        if (!output.LineDone()) {
            return false;
        }
    }
    return output.Finish();
}

}  // namespace tamrisk
