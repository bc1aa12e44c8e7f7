#pragma once

#include "document/TamriskDoc.h"
#include "scan/FolderListing.h"

namespace tamrisk {

// The files of record `index` as the result measured them: the listing that reaches the folder
// from the result's scanned folder through the records' names, with the result's cluster size
// and scan options, and the figures the result holds of the files directly in the folder (its
// totals less its sub-folders'). `scannedAt`: when those figures were taken ({0, 0}: unknown).
// `index` must be a live record.
ResultFolderFiles FolderFilesOf(const CTamriskDoc& doc, int index, Timestamp scannedAt);

}  // namespace tamrisk
