#pragma once

// The files of one folder as the disk holds them now, read apart from any scan: every entry of
// the folder that is not a folder, with its size, its size rounded to the result's clusters, its
// modified time and its type. Counted as the scan counts (a symbolic link is a file of its own
// size, never followed; the scan's exclusions leave the same files out), so that when nothing
// changed the listed files add up to what the scan found directly in the folder.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"
#include "scan/ScanOptions.h"

namespace tamrisk {

// A moment as the file system gives it: seconds and nanoseconds since the epoch.
struct Timestamp {
    std::int64_t sec = 0;
    std::uint32_t nsec = 0;
    auto operator<=>(const Timestamp&) const = default;
};

// The wall clock now, in the file system's terms.
Timestamp TimestampNow();

// What a scan's result says of a folder's own files (those directly in it), for telling whether
// the folder changed since.
struct ScannedFiles {
    // False when the result cannot say: the scan did not read the folder completely.
    bool known = false;
    std::uint64_t files = 0;
    bool filesKnown = true;  // false: more files than the result's record holds a count of
    double bytes = 0.0;
    double allocBytes = 0.0;
    // The record's own figures come from a difference of totals; above 2^53 bytes they carry the
    // rounding of that many bytes in a double.
    double tolerance = 0.0;
};

// Which column a listing is ordered by.
enum class FileColumn : std::uint8_t {
    kName,       // the name's bytes in order (code-point order for UTF-8), as the tree's names
    kSize,       // the exact size
    kAllocSize,  // the size rounded to whole clusters
    kModified,
    kKind,  // the extension, ASCII letters folded; then the entries that are not regular files
};

struct FileOrder {
    FileColumn column = FileColumn::kSize;
    bool descending = true;
    bool operator==(const FileOrder&) const = default;
};

struct FolderListingRequest {
    // The scanned folder, opened as the scan opened it (a symbolic link given here is followed),
    // and the names of the folders from it down to the one to list (empty: the scanned folder
    // itself), each opened without following a link, as the walk did.
    std::string root;
    std::vector<std::string> below;
    std::uint32_t clusterBytes = 0;  // the result's; 0: sizes are taken as they are
    // The scan's exclusions, hard-link rule and file-system crossing.
    ScanOptions options;
    FileOrder order;                   // the order the listing ends in
    FileSystem* fileSystem = nullptr;  // null: the real file system
    int threads = 0;                   // examining the entries; 0: one per core

    // The folder's full path: the root, then each name below it after a '/'.
    std::string Path() const;
};

// A folder of a scan's result: how to list its files, and what the result holds of them.
struct ResultFolderFiles {
    FolderListingRequest request;
    ScannedFiles scanned;
    // When the result's figures for the folder were taken (the start of the scan or rescan that
    // read it, or the last change the program made in it); a folder modified later may hold
    // other entries. {0, 0}: unknown.
    Timestamp scannedAt;
};

enum class FileState : std::uint8_t {
    kPending,      // not yet examined
    kListed,       // a file of the listing
    kFolder,       // the listing gave no type and the entry is a folder: not a file
    kGone,         // removed since it was listed
    kNotExamined,  // its size could not be read
};

// One entry of the listing. Only entries in kListed are files; the others hold their place.
struct FolderFile {
    std::uint64_t size = 0;
    std::int64_t mtime = 0;        // modified, seconds since the epoch
    std::uint32_t nameOffset = 0;  // its place in FolderListing::names
    std::uint32_t nameLength = 0;
    std::uint32_t mtimeNsec = 0;
    FileType type = FileType::kRegular;
    // Written last, and read before the rest, by a reader on another thread (through
    // std::atomic_ref): once it has left kPending, the entry is final.
    FileState state = FileState::kPending;
    bool linked = false;  // more than one hard link

    Timestamp Modified() const { return {mtime, mtimeNsec}; }
};
static_assert(sizeof(FolderFile) == 32, "a million of them in 32 MB");

// An array that grows in blocks which never move, found through a table made with the array:
// the entries already appended may be read on another thread while more are appended, once the
// writer has told that thread (through an atomic of its own) how many there are.
template <typename T, unsigned Shift, std::size_t Blocks>
class BlockArray {
  public:
    static constexpr std::size_t kBlock = std::size_t{1} << Shift;
    static constexpr std::size_t kCapacity = Blocks * kBlock;

    BlockArray() : m_table(std::make_unique<std::unique_ptr<T[]>[]>(Blocks)) {}

    // The writer's count (anyone's once the writing is over).
    std::size_t size() const { return m_size; }
    T& operator[](std::size_t i) { return m_table[i >> Shift][i & (kBlock - 1)]; }
    const T& operator[](std::size_t i) const { return m_table[i >> Shift][i & (kBlock - 1)]; }
    // False when the array is full.
    bool push_back(const T& value) {
        if (m_size == kCapacity) {
            return false;
        }
        if ((m_size & (kBlock - 1)) == 0) {
            m_table[m_size >> Shift] = std::make_unique<T[]>(kBlock);
        }
        (*this)[m_size++] = value;
        return true;
    }

  private:
    // Apart: the table is read for every entry by every thread, the count written for every
    // entry appended.
    alignas(64) std::unique_ptr<std::unique_ptr<T[]>[]> m_table;
    alignas(64) std::size_t m_size = 0;
};

// Names, each followed by a NUL, in blocks of 1 MiB that never move (so that they can be read
// as BlockArray's entries are); a name is found by a 32-bit code.
class NameBlocks {
  public:
    static constexpr std::uint32_t kFull = 0xFFFFFFFF;  // no name has this code

    NameBlocks() : m_table(std::make_unique<std::unique_ptr<char[]>[]>(kBlocks)) {}

    // The code of the name stored, or kFull when it does not fit.
    std::uint32_t Append(const char* name, std::size_t length);
    const char* At(std::uint32_t code) const {
        return m_table[code >> kShift].get() + (code & (kBlockBytes - 1));
    }

  private:
    static constexpr unsigned kShift = 20;
    static constexpr std::size_t kBlockBytes = std::size_t{1} << kShift;
    static constexpr std::size_t kBlocks = 4096;  // 4 GiB of names

    // Apart, as BlockArray's.
    alignas(64) std::unique_ptr<std::unique_ptr<char[]>[]> m_table;
    alignas(64) std::size_t m_block = 0;
    std::size_t m_used = kBlockBytes;  // of block m_block - 1; none at first
};

enum class ListingStatus : std::uint8_t {
    kListed,
    kGone,        // the folder (or one above it) is no longer there as the scan met it
    kUnreadable,  // it cannot be opened or listed
    kCancelled,
};

// What listed files add up to.
struct ListedTotals {
    std::uint64_t count = 0;
    unsigned __int128 bytes = 0;
    unsigned __int128 allocBytes = 0;
    // Of the files that have more than one link, for a scan that counts such a file once, where
    // it is first met.
    std::uint64_t linkedCount = 0;
    unsigned __int128 linkedBytes = 0;
    unsigned __int128 linkedAllocBytes = 0;

    void Add(const FolderFile& f, std::uint64_t allocSize);
    void Remove(const FolderFile& f, std::uint64_t allocSize);
    void Add(const ListedTotals& other);
};

struct FolderListing {
    std::string path;
    ListingStatus status = ListingStatus::kListed;
    int error = 0;           // errno of the failure, for kGone and kUnreadable
    bool readError = false;  // the listing broke off: what was read is listed
    bool tooLarge = false;   // more entries or names than a listing holds: it stops there
    bool lookedInto = true;  // false: the scan did not enter the folder (another file system...)
    bool hardLinksOnce = false;  // the scan counted a file of several links once
    bool folderStatKnown = false;
    Timestamp folderModified;  // of the folder itself, when known

    std::uint32_t clusterBytes = 0;
    // In the order of the folder's listing: up to 256 M entries, 4 GiB of names.
    BlockArray<FolderFile, 14, 16384> files;
    NameBlocks names;

    ListedTotals totals;  // of the kListed entries
    std::uint64_t notExamined = 0;
    std::uint64_t excluded = 0;  // left out by the scan's patterns
    std::uint64_t folders = 0;   // sub-folders, not listed

    std::string_view Name(const FolderFile& f) const {
        return {names.At(f.nameOffset), f.nameLength};
    }
    std::uint64_t AllocSize(const FolderFile& f) const;
};

// What a listing shows of the folder's change since its scan.
enum class FolderChange : std::uint8_t {
    kSame,         // the files add up as the scan found them, and the folder was not modified since
    kFilesDiffer,  // their number or their bytes differ from the scan's
    kModified,     // they add up, but the folder was modified after its figures were taken (a
                   // file renamed, or replaced by one of the same size)
    kUnknown,      // the result cannot tell: the scan or the listing did not read it completely
    kNotScanned,   // the scan did not look into the folder (another file system, ...)
};
// `totals`: what the listed files that are still there add up to (the listing's own, less the
// files removed since); `scanned` and `scannedAt`: what the result holds of the folder now.
FolderChange ChangeSinceScan(const FolderListing& listing, const ListedTotals& totals,
                             const ScannedFiles& scanned, Timestamp scannedAt);

// The extension of a file's name: what follows its last dot when that dot is neither the first
// nor the last character and it is not all digits ("a.tar.gz" -> "gz"; ".bashrc", "a.",
// "python3.11" -> none).
std::string_view ExtensionOf(std::string_view name);

}  // namespace tamrisk
