/*
 * Builds the texts that describe a folder's row: its size, its share of the document's percent
 * base and, if asked, a mark for an incomplete folder, joined by one separator. RowDetailsText
 * puts these together from a record, ItemDetailsText first finds the record of a tree item, and
 * RowFullText sets the name in front.
 */
#include "views/RowTexts.h"

#include <string>

#include "document/TamriskDoc.h"
#include "document/TextReport.h"
#include "resources/Resources.h"
#include "scan/ScanWorker.h"

namespace tamrisk {

namespace {

QString Utf8(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

QString RowSizeText(const CTamriskDoc& doc, const FolderInfo& record) {
    std::string s;
    AppendGroupedWhole(s, doc.DisplayedSize(record));
    return QString::fromStdString(s) + " Bytes";
}

QString RowShareText(const CTamriskDoc& doc, const FolderInfo& record) {
    std::string s;
    AppendPercent(s, CTamriskDoc::Percentage(doc.DisplayedSize(record), doc.PercentBase()), 0);
    return QString::fromStdString(s) + '%';
}

QString RowDetailsText(const CTamriskDoc& doc, const FolderInfo& record, bool incomplete) {
    const QString separator = Utf8(kStrAccSeparator);
    QString text = RowSizeText(doc, record) + separator + RowShareText(doc, record);
    if (incomplete) {
        text += separator + Utf8(kStrAccIncomplete);
    }
    return text;
}

QString ItemDetailsText(const CTamriskDoc& doc, TreeItem item) {
    const int record = doc.FindFolder(0, item);
    // An item without a record gives an empty text.
    if (record < 0) {
        return {};
    }
    // Whether the folder is incomplete is read from the image the tree shows for it, not from its
    // record.
    const bool incomplete = doc.GetTreeCtrl().GetItemImage(item) == kImageIncompleteFolder;
    return RowDetailsText(doc, doc.m_folders[static_cast<std::size_t>(record)], incomplete);
}

QString RowFullText(const QString& name, const QString& details) {
    return name + Utf8(kStrAccSeparator) + details;
}

}  // namespace tamrisk
