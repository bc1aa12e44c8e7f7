#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "document/ScanComparison.h"
#include "document/TamriskDoc.h"

namespace tamrisk {

// The encoding of a report. CP932 is the file format (and the clipboard's, before it becomes
// Unicode); widths then count CP932 bytes. UTF-8 is for terminals: names as they are on disk,
// widths in the terminal's columns (East Asian ambiguous characters, the box drawing among them,
// one or two columns as the terminal is set).
enum class ReportEncoding { kCp932, kUtf8 };

// The line end of an encoding: CR LF in CP932 (the window's files), LF in UTF-8 (text for a
// terminal or a pipe, as the tools beside it write it).
constexpr std::string_view LineEnd(ReportEncoding encoding) {
    return encoding == ReportEncoding::kCp932 ? "\r\n" : "\n";
}

// Appends text in a report's encoding and measures it; holds the drawing strings ready encoded.
class ReportText {
  public:
    // `ambiguousWidth` (1 or 2) counts for UTF-8 only.
    explicit ReportText(ReportEncoding encoding, int ambiguousWidth = 1);
    void Append(std::string& out, std::string_view utf8) const;
    std::size_t Width(std::string_view utf8) const;
    ReportEncoding Encoding() const { return m_encoding; }

    // ├ └ │ and the blank of a level, each `prefixWidth` wide: two CP932 bytes, or the columns
    // of the box drawing (where it is one column wide the blank is a space, not the full-width
    // one, so that the tree keeps its shape); □ and ■ with a space, `markerWidth`.
    std::string branch, last, line, blank, open, folded;
    std::size_t prefixWidth = 2;
    std::size_t markerWidth = 3;

  private:
    ReportEncoding m_encoding;
    int m_ambiguousWidth;
};

// "%0.0f" and "%5.1f" (with `width` in place of 5): a whole number of bytes, a percentage with
// one decimal.
std::string FormatWhole(double value);
std::string FormatPercent(double value, int width);
void AppendWhole(std::string& out, double value);
void AppendPercent(std::string& out, double value, int width);
// The whole number grouped with commas ("%0.0f", then InsertThousandsCommas).
void AppendGroupedWhole(std::string& out, double value);

// The name column's width W: the largest 2 * nLevel + 3 + width of the name over the listed
// folders (in CP932; the prefix and marker widths of `text` in general); 0 when the tree has no
// items.
int GetNameColumnWidth(const CTamriskDoc& doc, const ReportText& text);

// One line of the text report, its line end included, for the listed folder `item`; S is the size
// column's width and `base` the percentage base. The tree prefix comes from the item's ancestors:
// an ancestor has a later listed sibling exactly when it has a next sibling, since siblings are
// listed together.
std::string BuildReportLine(const CTamriskDoc& doc, TreeItem item, int W, int S, double base,
                            const ReportText& text);

// Receives an output in pieces of some 64 KiB; false stops the output.
using ChunkSink = std::function<bool(std::string_view chunk)>;

// Collects an output: whole when there is no sink, else handed on in pieces of about 64 KiB.
class ChunkedOutput {
  public:
    ChunkedOutput(std::string& out, const ChunkSink* sink) : m_out(out), m_sink(sink) {}
    std::string& Text() { return m_out; }
    // Reserves room: for the whole output, or for one piece and a line.
    void Reserve(std::size_t wholeBytes, std::size_t lineBytes);
    // After each line: a full piece goes on. False once the sink has stopped the output.
    bool LineDone();
    // The last piece. False when the sink stopped the output.
    bool Finish();

  private:
    static constexpr std::size_t kChunkBytes = 64 * 1024;
    std::string& m_out;
    const ChunkSink* m_sink;
};

// A column of the report and the CSV beside the figures: how much each listed folder grew since
// an earlier result whose folders the comparison matched with the document's, in displayed sizes.
struct ChangeColumn {
    const ScanComparison& comparison;
    const FolderArray& earlier;
};

// The change of a folder as the report shows it: "+1,234", "-56" or "0".
void AppendGroupedChange(std::string& out, double growth);

// A time a record keeps (see StoredTime) as the outputs write it: "YYYY-MM-DD HH:MM:SS" in the
// local time zone; empty for kNoTime. `withTime` false: the date alone.
std::string FormatLocalTime(std::uint32_t stored, bool withTime = true);

// The whole report of the listed folders (what a save writes and the clipboard receives); empty
// when there are no records. Linear in the size of the report. With `change`, each line ends in
// the change since the earlier result, right-aligned, " BYTES", and " NEW" for a folder the
// earlier result lacks, after the percentage and a space; the rest of the line is as without.
// With `newest`, a space and the newest file's time (FormatLocalTime) end the line of each
// folder that has files below it.
std::string BuildReport(const CTamriskDoc& doc, ReportEncoding encoding = ReportEncoding::kCp932,
                        int ambiguousWidth = 1, const ChangeColumn* change = nullptr,
                        bool newest = false);
// The same bytes in pieces, so that a large report need not be held whole. False when the sink
// stopped it.
bool WriteReport(const CTamriskDoc& doc, ReportEncoding encoding, const ChunkSink& sink,
                 int ambiguousWidth = 1, const ChangeColumn* change = nullptr, bool newest = false);

// The clipboard's text: the CP932 report, as Unicode (UTF-8).
std::string BuildClipboardText(const CTamriskDoc& doc);

// The name a save under a name proposes: the document's path, or, without one, its title cut
// before the first space, '#', '%', ';', '/' or '\\'. No extension is added.
std::string ProposedSaveName(const CTamriskDoc& doc);

}  // namespace tamrisk
