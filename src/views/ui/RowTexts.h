#pragma once

#include <QString>

#include "platform/TreeCtrl.h"

namespace tamrisk {

class CTamriskDoc;
struct FolderInfo;

// A folder's figures as the share graph writes them beside its bar, under the document's display
// rule: the displayed size in grouped digits with " Bytes" ("405,504 Bytes"), the share of 100 %
// with one decimal ("83.2%").
QString RowSizeText(const CTamriskDoc& doc, const FolderInfo& record);
QString RowShareText(const CTamriskDoc& doc, const FolderInfo& record);

// What assistive technology reads for a folder's row beside its name: its size, its share and,
// for a folder that could not be read completely, that state.
QString RowDetailsText(const CTamriskDoc& doc, const FolderInfo& record, bool incomplete);
// The same for the folder of the tree's `item` (empty when it has no record).
QString ItemDetailsText(const CTamriskDoc& doc, TreeItem item);
// The name and the details together, for a line of the share graph.
QString RowFullText(const QString& name, const QString& details);

}  // namespace tamrisk
