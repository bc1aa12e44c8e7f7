#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "scan/FolderListing.h"

namespace tamrisk {

// Puts `rows` (distinct indices of listed files of `listing`) in `order`; files that compare equal
// keep the listing's order, whichever the direction. Looks at `cancel` (when given) every few
// milliseconds of work: false, with `rows` as they were, when it was raised.
bool OrderFiles(const FolderListing& listing, FileOrder order, std::vector<std::uint32_t>& rows,
                const std::atomic<int>* cancel = nullptr);

// The indices of the listed files (kListed) among entries [from, to) of the listing, in order.
void AppendListed(const FolderListing& listing, std::size_t from, std::size_t to,
                  std::vector<std::uint32_t>& rows);

}  // namespace tamrisk
