#pragma once

#include <cstddef>
#include <vector>

#include "document/TamriskDoc.h"

namespace tamrisk::bench {

// Fills `doc` with a deterministic result of `n` folders, as a scan leaves it: one folder holds a
// tenth of all folders directly, a chain runs 60 levels deep with a leaf beside every link, and the
// rest is a bushy tree up to 19 levels deep; names of 4 to 17 characters, one in twenty with
// Japanese in it. Returns the bytes of all names.
std::size_t BuildSyntheticResult(CTamriskDoc& doc, int n);

// The same result as a scan hands it over, before a document takes it (its root open).
void BuildSyntheticScan(int n, ScanResult* result, TreeCtrl* tree);
// A chain of `depth` folders below the root, with a leaf folder beside every link (larger than
// the link's own files, so that by size the leaf comes first), as a scan hands it over.
void BuildSyntheticChain(int depth, ScanResult* result, TreeCtrl* tree);

// The deepest folder of a result whose subtree holds exactly `want` folders, itself included (-1:
// none). Counted from the deepest level up, so that the order of the records does not matter.
int FindSubtree(const CTamriskDoc& doc, std::size_t want);

// The folder counts a benchmark's command line asks for (default: 100,000 and 1,000,000).
std::vector<int> FolderCounts(int argc, char** argv);

}  // namespace tamrisk::bench
