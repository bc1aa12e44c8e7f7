/*
 * Turns the folders listed in the document's tree into fixed-width text lines: tree prefix,
 * marker, name, size, percentage and, on request, growth and newest time. A report walks the
 * listed folders twice, because the column widths must be known before the first line: one walk
 * measures, the other appends lines to a buffer that stays whole for the caller or goes in pieces
 * to a sink. One ReportText serves both walks, so measuring and writing agree on the encoding. The
 * number formatters append to the caller's string and share no state.
 */
#include "document/TextReport.h"

#include <charconv>
#include <ctime>

#include "scan/Cp932Codec.h"

namespace tamrisk {

namespace {

// Appends one line up to its percentage; later[i] (1 <= i <= L) tells whether the folder's
// ancestor at level i, or at level L the folder itself, has a later listed sibling.
void AppendReportLine(std::string& out, const CTamriskDoc& doc, TreeItem item,
                      const FolderInfo& rec, const std::vector<char>& later, int W, int S,
                      double base, const ReportText& text) {
    const TreeCtrl& tree = doc.GetTreeCtrl();
    const int L = rec.nLevel;
    const double size = doc.DisplayedSize(rec);
    std::size_t n = 0;
    // Levels 1 to L-1 draw the ancestors and level L the folder's own branch, L prefixes in all;
    // the root, at level 0, has none. MeasureListed counts the same way, and the two must stay in
    // step or the columns shift.
    for (int i = 1; i < L; ++i) {
        out += later[static_cast<std::size_t>(i)] ? text.line : text.blank;
        n += text.prefixWidth;
    }
    if (L != 0) {
        out += later[static_cast<std::size_t>(L)] ? text.branch : text.last;
        n += text.prefixWidth;
    }
    out += tree.ItemHasChildren(item) && !tree.IsExpanded(item) ? text.folded : text.open;
    n += text.markerWidth;
    text.Append(out, rec.strName);
    n += text.Width(rec.strName);
    // The extra 1 keeps a space after the widest name: with W = 20, a line of 17 gets 4 spaces and
    // one of 20 gets 1.
    if (n <= static_cast<std::size_t>(W)) {
        out.append(static_cast<std::size_t>(W) - n + 1, ' ');
    }
    // The number is written first and then pushed right, since its length is known only
    // afterwards. One longer than S stays whole.
    std::size_t numberStart = out.size();
    AppendGroupedWhole(out, size);
    std::size_t length = out.size() - numberStart;
    if (length < static_cast<std::size_t>(S)) {
        out.insert(numberStart, static_cast<std::size_t>(S) - length, ' ');
    }
    out += " BYTES ";
    AppendPercent(out, CTamriskDoc::Percentage(size, base), 5);
    out += '%';
}

// A folder's change since the earlier result, and whether that result lacks it.
struct Change {
    double growth = 0.0;
    bool isNew = false;
};

// Growth and EarlierOf take the document's record index, so the comparison must have been made
// against the records as they now stand. An item without a record counts as unchanged and not new.
Change ChangeOf(const CTamriskDoc& doc, const ChangeColumn& change, TreeItem item) {
    const int index = doc.FindFolder(0, item);
    if (index < 0) {
        return {};
    }
    const auto i = static_cast<std::size_t>(index);
    return {change.comparison.Growth(doc.m_folders, change.earlier, i, doc.m_nDispByCluster == 1),
            change.comparison.EarlierOf(i) < 0};
}

// The change column of one line, `width` the widest change text.
void AppendChangeField(std::string& out, const Change& c, std::size_t width) {
    out += ' ';
    const std::size_t start = out.size();
    AppendGroupedChange(out, c.growth);
    if (const std::size_t n = out.size() - start; n < width) {
        out.insert(start, width - n, ' ');
    }
    out += c.isNew ? " BYTES NEW" : " BYTES";
}

}  // namespace

// The sign is written here and only the magnitude is grouped, because AppendGroupedWhole counts
// every character: -123456 passed directly would come out as "-,123,456".
void AppendGroupedChange(std::string& out, double growth) {
    if (growth > 0.0) {
        out += '+';
    } else if (growth < 0.0) {
        out += '-';
    }
    AppendGroupedWhole(out, growth < 0.0 ? -growth : growth);
}

// Any ambiguous width other than 2 counts as 1. The order in the body matters: prefixWidth is
// measured before the blank is chosen by it.
ReportText::ReportText(ReportEncoding encoding, int ambiguousWidth)
    : m_encoding(encoding), m_ambiguousWidth(ambiguousWidth == 2 ? 2 : 1) {
    Append(branch, "\xE2\x94\x9C");  // ├ the folder has a later sibling
    Append(last, "\xE2\x94\x94");    // └ the folder is the last of its siblings
    Append(line, "\xE2\x94\x82");    // │ the ancestor there has a later sibling
    prefixWidth = Width("\xE2\x94\x82");
    // The blank of an ancestor that is the last: the full-width space, as wide as the box
    // drawing unless that takes one column.
    Append(blank, prefixWidth == 1 ? " " : "\xE3\x80\x80");
    Append(open, "\xE2\x96\xA1 ");    // □ no sub-folders, or listed ones
    Append(folded, "\xE2\x96\xA0 ");  // ■ sub-folders that are not listed
    markerWidth = Width("\xE2\x96\xA1 ");
}

void ReportText::Append(std::string& out, std::string_view utf8) const {
    switch (m_encoding) {
        case ReportEncoding::kCp932:
            AppendCp932(out, utf8);
            return;
        case ReportEncoding::kUtf8:
            out += ToTerminalText(utf8);
            return;
    }
}

// Must measure in the unit that suits what Append writes for the same encoding, as all padding is
// worked out from it.
std::size_t ReportText::Width(std::string_view utf8) const {
    switch (m_encoding) {
        case ReportEncoding::kCp932:
            return Cp932Length(utf8);
        case ReportEncoding::kUtf8:
            return TerminalWidth(utf8, m_ambiguousWidth);
    }
    return 0;
}

void AppendWhole(std::string& out, double value) {
    // Room for any finite double: the largest has 309 digits before the point. to_chars writes no
    // terminator, so the end pointer gives the length; on an error nothing is appended.
    char buf[400];
    auto [end, error] = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::fixed, 0);
    out.append(buf, error == std::errc() ? end : buf);
}

// The width is a minimum: with 5, 7.3 becomes "  7.3", 100 becomes "100.0", and 1234.5 keeps its
// six characters.
void AppendPercent(std::string& out, double value, int width) {
    char buf[400];
    auto [end, error] = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::fixed, 1);
    std::size_t n = error == std::errc() ? static_cast<std::size_t>(end - buf) : 0;
    if (n < static_cast<std::size_t>(width)) {
        out.append(static_cast<std::size_t>(width) - n, ' ');
    }
    out.append(buf, n);
}

void AppendGroupedWhole(std::string& out, double value) {
    char buf[400];
    auto [end, error] = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::fixed, 0);
    std::size_t n = error == std::errc() ? static_cast<std::size_t>(end - buf) : 0;
    // A comma before every group of three counted from the right, never first.
    char grouped[540];
    // Even 400 characters would take only 133 commas, 533 in all, so the array cannot overflow.
    // For 1234567, n is 7 and commas go in before i = 1 and i = 4.
    std::size_t g = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (i != 0 && (n - i) % 3 == 0) {
            grouped[g++] = ',';
        }
        grouped[g++] = buf[i];
    }
    out.append(grouped, g);
}

std::string FormatWhole(double value) {
    std::string s;
    AppendWhole(s, value);
    return s;
}

std::string FormatPercent(double value, int width) {
    std::string s;
    AppendPercent(s, value, width);
    return s;
}

namespace {

struct Listing {
    std::size_t widest = 0;  // W
    std::size_t lines = 0;
    std::size_t widestChange = 0;
};

// The change width is measured on the formatted text, sign and commas included; without a change
// column it stays 0.
Listing MeasureListed(const CTamriskDoc& doc, const ReportText& text,
                      const ChangeColumn* change = nullptr) {
    Listing listing;
    // Kept outside the walk so that its storage is reused from folder to folder.
    std::string changeText;
    doc.ForEachListed([&](TreeItem item, const FolderInfo* rec) {
        if (rec) {
            std::size_t w = text.prefixWidth * static_cast<std::size_t>(rec->nLevel) +
                            text.markerWidth + text.Width(rec->strName);
            listing.widest = std::max(listing.widest, w);
            ++listing.lines;
            if (change) {
                changeText.clear();
                AppendGroupedChange(changeText, ChangeOf(doc, *change, item).growth);
                listing.widestChange = std::max(listing.widestChange, changeText.size());
            }
        }
    });
    return listing;
}

}  // namespace

int GetNameColumnWidth(const CTamriskDoc& doc, const ReportText& text) {
    return static_cast<int>(MeasureListed(doc, text).widest);
}

// Builds a line on its own by climbing from the item to the root, at a cost of the folder's depth;
// ProduceReport keeps the flags between lines instead. The change and newest-time columns are not
// part of it.
std::string BuildReportLine(const CTamriskDoc& doc, TreeItem item, int W, int S, double base,
                            const ReportText& text) {
    std::string line;
    int index = doc.FindFolder(0, item);
    if (index < 0) {
        return line;  // outside a scan every listed item has its record
    }
    const FolderInfo& rec = doc.m_folders[static_cast<std::size_t>(index)];
    const TreeCtrl& tree = doc.GetTreeCtrl();
    std::vector<char> later(static_cast<std::size_t>(rec.nLevel) + 1, 0);
    TreeItem at = item;
    // Level and item climb together, so each flag lands at its own ancestor's level. Entry 0 stays
    // unset, as the root has no prefix to draw.
    for (int level = rec.nLevel; level >= 1 && at != TreeItem::kNone; --level) {
        later[static_cast<std::size_t>(level)] = tree.GetNextSiblingItem(at) != TreeItem::kNone;
        at = tree.GetParentItem(at);
    }
    AppendReportLine(line, doc, item, rec, later, W, S, base, text);
    line += LineEnd(text.Encoding());
    return line;
}

void ChunkedOutput::Reserve(std::size_t wholeBytes, std::size_t lineBytes) {
    // With a sink the buffer passes a piece's size by at most the line that filled it, since
    // LineDone runs after each line.
    m_out.reserve(m_sink ? kChunkBytes + lineBytes : wholeBytes);
}

// The size is tested only between lines, so a piece always ends at a line end. The text is cleared
// even when the sink says stop.
bool ChunkedOutput::LineDone() {
    if (!m_sink || m_out.size() < kChunkBytes) {
        return true;
    }
    bool goOn = (*m_sink)(m_out);
    m_out.clear();
    return goOn;
}

bool ChunkedOutput::Finish() {
    // An empty remainder is not handed on, so the sink never receives an empty piece.
    if (!m_sink || m_out.empty()) {
        return true;
    }
    bool goOn = (*m_sink)(m_out);
    m_out.clear();
    return goOn;
}

namespace {

// Builds the report into `out`, handing it to `sink` whenever it has grown past a chunk (with no
// sink it all stays in `out`).
bool ProduceReport(const CTamriskDoc& doc, const ReportText& text, std::string& out,
                   const ChunkSink* sink, const ChangeColumn* change, bool newest) {
    // Has to come before PercentBase, which needs at least one record. An empty result counts as
    // success and the sink is not called.
    if (doc.m_folders.empty()) {
        return true;
    }
    const double base = doc.PercentBase();
    const Listing listing = MeasureListed(doc, text, change);
    const int W = static_cast<int>(listing.widest);
    std::string grouped;
    // The base sets the size column: for 1,234,567 S is 9, and 4,096 gets four spaces in front.
    AppendGroupedWhole(grouped, base);
    const int S = static_cast<int>(grouped.size());
    // Nearly every line is W + 1 + S + " BYTES " + "100.0%\r\n" long.
    std::size_t lineBytes = listing.widest + grouped.size() + 16 + listing.widestChange + 11;
    ChunkedOutput output(out, sink);
    // Only an estimate to save reallocations; the string still grows if lines turn out longer.
    output.Reserve(listing.lines * lineBytes, lineBytes);
    const TreeCtrl& tree = doc.GetTreeCtrl();
    // The walk is in pre-order, so the flags of a line's ancestors were set on their own lines.
    std::vector<char> later;
    const bool complete = doc.ForEachListedWhile([&](TreeItem item, const FolderInfo* rec) {
        if (!rec) {
            // Skips the item but goes on; false would read as the sink having stopped the output.
            return true;
        }
        auto level = static_cast<std::size_t>(rec->nLevel);
        // The vector only grows. After a return to a shallower level the deeper flags are stale,
        // but each is set again on its own folder's line before a deeper line reads it.
        if (later.size() <= level) {
            later.resize(level + 1);
        }
        later[level] = tree.GetNextSiblingItem(item) != TreeItem::kNone;
        AppendReportLine(out, doc, item, *rec, later, W, S, base, text);
        if (change) {
            AppendChangeField(out, ChangeOf(doc, *change, item), listing.widestChange);
        }
        if (newest && rec->nNewest != kNoTime) {
            out += ' ';
            out += FormatLocalTime(rec->nNewest);
        }
        out += LineEnd(text.Encoding());
        return output.LineDone();
    });
    if (!complete) {
        // Returns without Finish, so a sink that has said stop is not called again.
        return false;
    }
    return output.Finish();
}

}  // namespace

std::string BuildReport(const CTamriskDoc& doc, ReportEncoding encoding, int ambiguousWidth,
                        const ChangeColumn* change, bool newest) {
    std::string out;
    // The result can be ignored: without a sink nothing stops the walk.
    ProduceReport(doc, ReportText(encoding, ambiguousWidth), out, nullptr, change, newest);
    return out;
}

bool WriteReport(const CTamriskDoc& doc, ReportEncoding encoding, const ChunkSink& sink,
                 int ambiguousWidth, const ChangeColumn* change, bool newest) {
    std::string buffer;
    return ProduceReport(doc, ReportText(encoding, ambiguousWidth), buffer, &sink, change, newest);
}

std::string FormatLocalTime(std::uint32_t stored, bool withTime) {
    // Tested first, since the marker would otherwise be formatted as if it were a real time.
    if (stored == kNoTime) {
        return {};
    }
    const auto t = static_cast<time_t>(stored);
    tm local{};
    if (!localtime_r(&t, &local)) {
        return {};
    }
    char text[32];
    const std::size_t n =
        std::strftime(text, sizeof text, withTime ? "%Y-%m-%d %H:%M:%S" : "%Y-%m-%d", &local);
    return std::string(text, n);
}

std::string ProposedSaveName(const CTamriskDoc& doc) {
    if (!doc.m_strPathName.empty()) {
        return doc.m_strPathName;
    }
    // Without any of these characters find_first_of gives npos and the whole title is kept;
    // "data/2024 old" gives "data", and a title that begins with one gives an empty name.
    return doc.m_strTitle.substr(0, doc.m_strTitle.find_first_of(" #%;/\\"));
}

std::string BuildClipboardText(const CTamriskDoc& doc) {
    // Going through CP932 and back gives the clipboard the same text as the file format, CR LF
    // line ends included, rather than the names as the UTF-8 report shows them.
    return Cp932ToUtf8(BuildReport(doc, ReportEncoding::kCp932));
}

}  // namespace tamrisk
