/*
 * Turns a scan's table of kinds into a padded text report or into CSV, one line at a time through
 * a sink. Both writers take their rows from KindsInReportOrder and the total behind the shares
 * from AllBytes, passing the same byCluster on, so order, figures and percentages agree. Lines are
 * appended to a string shared with ChunkedOutput. LineDone after a line lets text move on to the
 * sink, and a false from it ends the writer early.
 */
#include "document/KindsReport.h"

#include <algorithm>

#include "document/CsvExport.h"
#include "resources/Resources.h"

namespace tamrisk {

std::string KindLabel(const KindKey& key) {
    if (key.IsNone()) {
        return std::string(kStrKindNone);
    }
    if (key.IsRest()) {
        return std::string(kStrKindRest);
    }
    return key.Text();
}

// The pointers lead into table.rows, so the table must outlive the result and its rows must not be
// moved meanwhile. The none and rest rows skip the sort and stay last, however many bytes they
// hold.
std::vector<const KindRow*> KindsInReportOrder(const KindTable& table, bool byCluster) {
    std::vector<const KindRow*> rows;
    std::vector<const KindRow*> last;
    for (const KindRow& r : table.rows) {
        (r.key.IsNone() || r.key.IsRest() ? last : rows).push_back(&r);
    }
    std::stable_sort(rows.begin(), rows.end(), [&](const KindRow* a, const KindRow* b) {
        return KindBytes(*a, byCluster) > KindBytes(*b, byCluster);
    });
    rows.insert(rows.end(), last.begin(), last.end());
    return rows;
}

namespace {

// The none and rest rows count here too, so the shares are parts of the whole table.
double AllBytes(const KindTable& table, bool byCluster) {
    double all = 0.0;
    for (const KindRow& r : table.rows) {
        all += KindBytes(r, byCluster);
    }
    return all;
}

// `text` right-aligned in `width` characters.
void AppendRight(std::string& out, const std::string& text, std::size_t width) {
    // Sizes are unsigned: without the test, a text longer than width would wrap to a huge count.
    // "1,234" in a width of 9 gets four spaces.
    out.append(width > text.size() ? width - text.size() : 0, ' ');
    out += text;
}

}  // namespace

bool WriteKindsReport(const ScanResult& result, bool byCluster, ReportEncoding encoding,
                      const ChunkSink& sink) {
    const ReportText text(encoding);
    const std::vector<const KindRow*> rows = KindsInReportOrder(result.kinds, byCluster);
    const double all = AllBytes(result.kinds, byCluster);
    // Figures are formatted before any line is written, because the first line already needs the
    // widest of each column.
    std::vector<std::string> files(rows.size());
    std::vector<std::string> bytes(rows.size());
    std::size_t nameWidth = 0;
    std::size_t filesWidth = 0;
    std::size_t bytesWidth = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        nameWidth = std::max(nameWidth, text.Width(KindLabel(rows[i]->key)));
        AppendGroupedWhole(files[i], static_cast<double>(rows[i]->totals.files));
        AppendGroupedWhole(bytes[i], KindBytes(*rows[i], byCluster));
        filesWidth = std::max(filesWidth, files[i].size());
        bytesWidth = std::max(bytesWidth, bytes[i].size());
    }
    std::string out;
    ChunkedOutput output(out, &sink);
    output.Reserve(0, 4096);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string label = KindLabel(rows[i]->key);
        text.Append(out, label);
        // nameWidth is the maximum over these same labels, so the subtraction can't wrap. With
        // nameWidth 12, a label 4 wide gets 9 spaces and the widest gets one.
        out.append(nameWidth - text.Width(label) + 1, ' ');
        AppendRight(out, files[i], filesWidth);
        out += " FILES ";
        AppendRight(out, bytes[i], bytesWidth);
        out += " BYTES ";
        AppendPercent(out, CTamriskDoc::Percentage(KindBytes(*rows[i], byCluster), all), 5);
        out += '%';
        out += LineEnd(encoding);
        if (!output.LineDone()) {
            return false;
        }
    }
    return output.Finish();
}

bool WriteKindsCsv(const ScanResult& result, bool byCluster, ReportEncoding encoding,
                   const ChunkSink& sink) {
    const ReportText text(encoding);
    const double all = AllBytes(result.kinds, byCluster);
    // The header is in the buffer before the loop, so it does not depend on there being rows.
    std::string out = "Kind,Files,Size,Percentage";
    out += LineEnd(encoding);
    ChunkedOutput output(out, &sink);
    std::string cell;
    for (const KindRow* r : KindsInReportOrder(result.kinds, byCluster)) {
        NameCell(cell, KindLabel(r->key), text);
        out += cell;
        out += ',';
        AppendWhole(out, static_cast<double>(r->totals.files));
        out += ',';
        // Not grouped as in the text report: the commas of 1,234,567 would split the figure into
        // three cells.
        AppendWhole(out, KindBytes(*r, byCluster));
        out += ',';
        AppendPercent(out, CTamriskDoc::Percentage(KindBytes(*r, byCluster), all), 5);
        out += LineEnd(encoding);
        if (!output.LineDone()) {
            return false;
        }
    }
    return output.Finish();
}

}  // namespace tamrisk
