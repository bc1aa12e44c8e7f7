#include "document/CsvExport.h"

#include <vector>

#include "document/TextReport.h"

namespace tamrisk {

namespace {

void AppendNameCell(std::string& out, std::string_view name, const ReportText& text) {
    std::string cell;
    if (!name.empty() && (name[0] == '=' || name[0] == '+' || name[0] == '-' || name[0] == '@')) {
        cell += '\'';
    }
    text.Append(cell, name);
    if (cell.find_first_of(",\"") == std::string::npos) {
        out += cell;
        return;
    }
    out += '"';
    for (char c : cell) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
}

void AppendCsvRow(std::string& out, const CTamriskDoc& doc, TreeItem item, double base, int M,
                  const ReportText& text, std::vector<const FolderInfo*>& chain) {
    int index = doc.FindFolder(0, item);
    if (index < 0) {
        return;
    }
    const FolderInfo& rec = doc.m_folders[static_cast<std::size_t>(index)];
    const int L = rec.nLevel;
    const double size = doc.DisplayedSize(rec);
    const double pct = CTamriskDoc::Percentage(size, base);

    chain.clear();
    for (TreeItem at = item; at != TreeItem::kNone; at = doc.GetTreeCtrl().GetParentItem(at)) {
        int i = doc.FindFolder(0, at);
        if (i >= 0) {
            chain.push_back(&doc.m_folders[static_cast<std::size_t>(i)]);
        }
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        AppendNameCell(out, (*it)->strName, text);
        out += ',';
    }
    int n = static_cast<int>(chain.size());
    if (n < M) {
        out.append(static_cast<std::size_t>(M - n), ',');
    }
    if (L < M) {
        out += ',';
    }
    out += std::to_string(L);
    out += ',';
    out += FormatWhole(size);
    out += ',';
    out += FormatPercent(pct, 5);
    out += "\r\n";
}

}  // namespace

int GetMaxListedLevel(const CTamriskDoc& doc) {
    int deepest = 0;
    doc.ForEachListed([&](TreeItem, const FolderInfo* rec) {
        if (rec && rec->nLevel > deepest) {
            deepest = rec->nLevel;
        }
    });
    return deepest;
}

std::string BuildCsvRow(const CTamriskDoc& doc, TreeItem item, double base, int M,
                        ReportEncoding encoding) {
    std::string row;
    std::vector<const FolderInfo*> chain;
    AppendCsvRow(row, doc, item, base, M, ReportText(encoding), chain);
    return row;
}

std::string BuildCsv(const CTamriskDoc& doc, ReportEncoding encoding) {
    ReportText text(encoding);
    std::string out;
    if (doc.m_folders.empty()) {
        return out;
    }
    const double base = doc.PercentBase();
    const int M = GetMaxListedLevel(doc);
    out += "Root,";
    for (int k = 1; k <= M; ++k) {
        out += "Folder" + std::to_string(k) + ",";
    }
    out += "Level,Size,Percentage\r\n";
    std::vector<const FolderInfo*> chain;
    for (TreeItem item = doc.GetTreeCtrl().GetRootItem(); item != TreeItem::kNone;
         item = doc.NextListedItem(item)) {
        AppendCsvRow(out, doc, item, base, M, text, chain);
    }
    return out;
}

FileWriteResult WriteCsv(const CTamriskDoc& doc, const std::string& path) {
    return WriteFileAtomically(path, BuildCsv(doc));
}

}  // namespace tamrisk
