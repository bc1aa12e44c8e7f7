#include "document/TextReport.h"

#include <charconv>
#include <vector>

#include "scan/Cp932Codec.h"
#include "scan/TextHelpers.h"

namespace tamrisk {

namespace {

// The drawing strings, as UTF-8; in CP932 each of the box characters and squares is two bytes.
constexpr std::string_view kBranch = "\xE2\x94\x9C";   // ├ the folder has a later sibling
constexpr std::string_view kLast = "\xE2\x94\x94";     // └ the folder is the last sibling
constexpr std::string_view kLine = "\xE2\x94\x82";     // │ an ancestor has a later sibling
constexpr std::string_view kBlank = "\xE3\x80\x80";    // full-width space: it is the last
constexpr std::string_view kOpen = "\xE2\x96\xA1 ";    // □ listed children, or none
constexpr std::string_view kFolded = "\xE2\x96\xA0 ";  // ■ children that are not listed
constexpr int kPrefixWidth = 2;
constexpr int kMarkerWidth = 3;

}  // namespace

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

std::size_t ReportText::Width(std::string_view utf8) const {
    switch (m_encoding) {
        case ReportEncoding::kCp932:
            return Cp932Length(utf8);
        case ReportEncoding::kUtf8:
            return TerminalWidth(utf8);
    }
    return 0;
}

std::string FormatWhole(double value) {
    char buf[400];
    auto [end, error] = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::fixed, 0);
    return error == std::errc() ? std::string(buf, end) : std::string("0");
}

std::string FormatPercent(double value, int width) {
    char buf[400];
    auto [end, error] = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::fixed, 1);
    std::string s = error == std::errc() ? std::string(buf, end) : std::string("0.0");
    if (static_cast<int>(s.size()) < width) {
        s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
    }
    return s;
}

int GetNameColumnWidth(const CTamriskDoc& doc, const ReportText& text) {
    std::size_t widest = 0;
    doc.ForEachListed([&](TreeItem, const FolderInfo* rec) {
        if (rec) {
            std::size_t w =
                static_cast<std::size_t>(kPrefixWidth) * static_cast<std::size_t>(rec->nLevel) +
                kMarkerWidth + text.Width(rec->strName);
            widest = std::max(widest, w);
        }
    });
    return static_cast<int>(widest);
}

namespace {

void AppendReportLine(std::string& line, const CTamriskDoc& doc, TreeItem item, int W, int S,
                      double base, const ReportText& text, std::vector<char>& later) {
    int index = doc.FindFolder(0, item);
    if (index < 0) {
        return;  // outside a scan every listed item has its record
    }
    const TreeCtrl& tree = doc.GetTreeCtrl();
    const FolderInfo& rec = doc.m_folders[static_cast<std::size_t>(index)];
    const int L = rec.nLevel;
    const double size = doc.DisplayedSize(rec);
    const double pct = CTamriskDoc::Percentage(size, base);

    // Whether each ancestor (level 1 to L - 1) and the folder itself has a later listed sibling.
    later.assign(static_cast<std::size_t>(L) + 1, 0);
    TreeItem at = item;
    for (int level = L; level >= 1 && at != TreeItem::kNone; --level) {
        later[static_cast<std::size_t>(level)] = tree.GetNextSiblingItem(at) != TreeItem::kNone;
        at = tree.GetParentItem(at);
    }
    std::size_t n = 0;
    for (int i = 1; i < L; ++i) {
        text.Append(line, later[static_cast<std::size_t>(i)] ? kLine : kBlank);
        n += kPrefixWidth;
    }
    if (L != 0) {
        text.Append(line, later[static_cast<std::size_t>(L)] ? kBranch : kLast);
        n += kPrefixWidth;
    }
    bool folded = tree.ItemHasChildren(item) && !tree.IsExpanded(item);
    text.Append(line, folded ? kFolded : kOpen);
    n += kMarkerWidth;
    text.Append(line, rec.strName);
    n += text.Width(rec.strName);
    if (n <= static_cast<std::size_t>(W)) {
        line.append(static_cast<std::size_t>(W) - n + 1, ' ');
    }
    std::string num = InsertThousandsCommas(FormatWhole(size));
    if (static_cast<int>(num.size()) < S) {
        line.append(static_cast<std::size_t>(S) - num.size(), ' ');
    }
    line += num;
    line += " BYTES ";
    line += FormatPercent(pct, 5);
    line += "%\r\n";
}

}  // namespace

std::string BuildReportLine(const CTamriskDoc& doc, TreeItem item, int W, int S, double base,
                            const ReportText& text) {
    std::string line;
    std::vector<char> later;
    AppendReportLine(line, doc, item, W, S, base, text, later);
    return line;
}

std::string BuildReport(const CTamriskDoc& doc, ReportEncoding encoding) {
    std::string out;
    if (doc.m_folders.empty()) {
        return out;
    }
    ReportText text(encoding);
    const double base = doc.PercentBase();
    const int W = GetNameColumnWidth(doc, text);
    const int S = static_cast<int>(InsertThousandsCommas(FormatWhole(base)).size());
    std::vector<char> later;
    for (TreeItem item = doc.GetTreeCtrl().GetRootItem(); item != TreeItem::kNone;
         item = doc.NextListedItem(item)) {
        AppendReportLine(out, doc, item, W, S, base, text, later);
    }
    return out;
}

std::string BuildClipboardText(const CTamriskDoc& doc) {
    return Cp932ToUtf8(BuildReport(doc, ReportEncoding::kCp932));
}

}  // namespace tamrisk
