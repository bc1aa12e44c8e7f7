/*
 * Turns a folder record's figures into display strings, the longer texts being joined from the
 * shorter ones with one shared separator. ItemDetailsText first finds the record of a tree item;
 * the others are handed theirs.
 */
#include "views/ui/RowTexts.h"

#include <string>

#include "document/TamriskDoc.h"
#include "document/TextReport.h"
#include "resources/Resources.h"
#include "resources/ui/UiText.h"
#include "scan/ScanWorker.h"

namespace tamrisk {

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
    const QString separator = UiText(kStrAccSeparator);
    QString text = RowSizeText(doc, record) + separator + RowShareText(doc, record);
    if (incomplete) {
        text += separator + UiText(kStrAccIncomplete);
    }
    return text;
}

QString ItemDetailsText(const CTamriskDoc& doc, TreeItem item) {
    // A negative index means the item has no record. It must be caught before the cast to size_t
    // below, which would turn -1 into a huge subscript.
    const int record = doc.FindFolder(0, item);
    if (record < 0) {
        return {};
    }
    // The incomplete state is read from the row's image in the tree.
    const bool incomplete = doc.GetTreeCtrl().GetItemImage(item) == kImageIncompleteFolder;
    return RowDetailsText(doc, doc.m_folders[static_cast<std::size_t>(record)], incomplete);
}

QString RowFullText(const QString& name, const QString& details) {
    return name + UiText(kStrAccSeparator) + details;
}

}  // namespace tamrisk
