#pragma once

// An export of the tree written while the walk runs (ncdu's JSON, say): every entry the walk
// meets, files included, with the folders in the pre-order of the records.
//
// The walk calls, in this order:
//
//     Begin(result, rootImage)                       once the drive's figures are known
//     EnterFolder(root path, device, incomplete)
//         Entries(text) ...                          its listing, as the Append members made it
//         EnterFolder(name, ...) ... LeaveFolder()   its sub-folders in listing order, and among
//         NotEntered(name, kernel)                   them those recorded but not entered
//     LeaveFolder()
//
// from one thread at a time, though not always the same one. The Append members format the
// entries of one listing into a buffer of the calling thread: they keep no state, and every
// walker thread calls them at once. A folder's entries reach Entries in listing order, whole or
// in pieces. The one-thread walk tells each folder once its listing is read; the parallel walk
// lists folders in any order, so it keeps every folder's text and tells the tree at its end.

#include <cstdint>
#include <string>
#include <string_view>

namespace tamrisk {

struct ScanResult;

class WalkExport {
  public:
    // A file as the walk examined it.
    struct File {
        std::string_view name;
        std::uint64_t size = 0;
        std::uint64_t allocSize = 0;  // rounded up to whole clusters
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::uint32_t links = 1;
        bool notRegular = false;  // a symbolic link, a device, ...
    };

    virtual ~WalkExport() = default;

    // The result holds the drive's figures, the cluster size, the options and the scan's time.
    virtual void Begin(const ScanResult& result, int rootImage) = 0;

    // `folderDevice` is the device of the folder listed.
    virtual void AppendFile(std::string& out, const File& file,
                            std::uint64_t folderDevice) const = 0;
    // An entry that could not be examined: not counted, and its folder is incomplete.
    virtual void AppendFileError(std::string& out, std::string_view name) const = 0;
    // An entry left out by an exclusion pattern.
    virtual void AppendLeftOut(std::string& out, std::string_view name) const = 0;

    // `device` is the folder's file system (its parent's where it could not be opened);
    // `incomplete`: it could not be listed, or some entry of it could not be examined.
    virtual void EnterFolder(std::string_view name, std::uint64_t device, bool incomplete) = 0;
    virtual void Entries(std::string_view text) = 0;
    // A folder recorded but not entered: another file system (`kernel`: a pseudo one), or a
    // folder that is its own ancestor.
    virtual void NotEntered(std::string_view name, bool kernel) = 0;
    virtual void LeaveFolder() = 0;
};

}  // namespace tamrisk
