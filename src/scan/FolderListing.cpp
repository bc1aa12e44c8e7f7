/*
 * Holds the working parts behind one folder's listing: compact storage for names, running totals
 * of the listed files, and the comparison of those totals with what the scan recorded. Names are
 * packed into fixed blocks and found again by a 32-bit code. ChangeSinceScan weighs the totals and
 * the folder's modification time to tell whether the folder still matches the scan.
 */
#include "scan/FolderListing.h"

#include <cstring>
#include <ctime>

#include "scan/ScanWorker.h"

namespace tamrisk {

Timestamp TimestampNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return {now.tv_sec, static_cast<std::uint32_t>(now.tv_nsec)};
}

std::string FolderListingRequest::Path() const {
    std::string path = root;
    for (const std::string& name : below) {
        // Root "/" with "usr" gives "/usr", not "//usr".
        if (path.empty() || path.back() != '/') {
            path += '/';
        }
        path += name;
    }
    return path;
}

std::uint32_t NameBlocks::Append(const char* name, std::size_t length) {
    // A name and its terminator never span two blocks, so one that does not fit in the rest starts
    // a new block and the rest stays unused. On kFull nothing has changed.
    if (m_used + length + 1 > kBlockBytes) {
        if (m_block == kBlocks || length + 1 > kBlockBytes) {
            return kFull;
        }
        // Not cleared: only what is written is read.
        m_table[m_block++].reset(new char[kBlockBytes]);
        m_used = 0;
    }
    const std::size_t block = m_block - 1;
    char* at = m_table[block].get() + m_used;
    std::memcpy(at, name, length);
    at[length] = '\0';
    // The block number goes above the low kShift bits and the offset into them: block 2, offset 40
    // becomes (2 << kShift) | 40.
    const auto code = static_cast<std::uint32_t>((block << kShift) | m_used);
    m_used += length + 1;
    return code;
}

std::uint64_t FolderListing::AllocSize(const FolderFile& f) const {
    return AllocatedSize(f.size, clusterBytes);
}

void ListedTotals::Add(const FolderFile& f, std::uint64_t allocSize) {
    ++count;
    bytes += f.size;
    allocBytes += allocSize;
    if (f.linked) {
        ++linkedCount;
        linkedBytes += f.size;
        linkedAllocBytes += allocSize;
    }
}

// Undoes one Add, so the file must have been added with the same size, link flag and allocated
// size.
void ListedTotals::Remove(const FolderFile& f, std::uint64_t allocSize) {
    --count;
    bytes -= f.size;
    allocBytes -= allocSize;
    if (f.linked) {
        --linkedCount;
        linkedBytes -= f.size;
        linkedAllocBytes -= allocSize;
    }
}

void ListedTotals::Add(const ListedTotals& other) {
    count += other.count;
    bytes += other.bytes;
    allocBytes += other.allocBytes;
    linkedCount += other.linkedCount;
    linkedBytes += other.linkedBytes;
    linkedAllocBytes += other.linkedAllocBytes;
}

namespace {

// Whether the scan's figure lies between what the listing counts at least and at most.
bool Within(double scanned, unsigned __int128 least, unsigned __int128 most, double tolerance) {
    return scanned >= static_cast<double>(least) - tolerance &&
           scanned <= static_cast<double>(most) + tolerance;
}

}  // namespace

FolderChange ChangeSinceScan(const FolderListing& listing, const ListedTotals& totals,
                             const ScannedFiles& scanned, Timestamp scannedAt) {
    if (listing.status != ListingStatus::kListed) {
        return FolderChange::kUnknown;
    }
    if (!listing.lookedInto) {
        return FolderChange::kNotScanned;
    }
    // Needs both times: without the folder's own time or a scan time, it counts as not modified.
    const bool modified =
        listing.folderStatKnown && scannedAt != Timestamp{} && listing.folderModified > scannedAt;
    // Incomplete figures on either side cannot be compared, so only the modification time can
    // still tell something.
    if (!scanned.known || listing.readError || listing.tooLarge || listing.notExamined > 0) {
        return modified ? FolderChange::kModified : FolderChange::kUnknown;
    }
    // Where a file of several links counts once, the scan counted each linked file here or
    // where it met the file first: anything from none of them to all of them.
    const ListedTotals& t = totals;
    const bool once = listing.hardLinksOnce;
    // With 10 files, 3 of them linked, the scan may have counted 7 to 10 here. Without the once
    // rule both bounds are 10.
    const std::uint64_t leastCount = once ? t.count - t.linkedCount : t.count;
    const unsigned __int128 leastBytes = once ? t.bytes - t.linkedBytes : t.bytes;
    const unsigned __int128 leastAlloc = once ? t.allocBytes - t.linkedAllocBytes : t.allocBytes;
    const bool countFits =
        !scanned.filesKnown || (scanned.files >= leastCount && scanned.files <= t.count);
    // Differing figures outrank the modification time. The tolerance widens the byte ranges only;
    // the file count must fit exactly.
    if (!countFits || !Within(scanned.bytes, leastBytes, t.bytes, scanned.tolerance) ||
        !Within(scanned.allocBytes, leastAlloc, t.allocBytes, scanned.tolerance)) {
        return FolderChange::kFilesDiffer;
    }
    // The totals can fit although the folder changed, as after a rename, which only the time
    // shows.
    return modified ? FolderChange::kModified : FolderChange::kSame;
}

std::string_view ExtensionOf(std::string_view name) {
    // Takes the last dot, so "a.tar.gz" gives "gz"; ".bashrc" and "file." give nothing. The result
    // points into the given name and lives no longer than it.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) {
        return {};
    }
    const std::string_view ext = name.substr(dot + 1);
    // "python3.11", "perl5.36.0", "syslog.1": a version or a count, not a kind.
    if (ext.find_first_not_of("0123456789") == std::string_view::npos) {
        return {};
    }
    return ext;
}

}  // namespace tamrisk
