#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DiskGeometry.h"

namespace tamrisk {

// What an entry is, as far as the directory listing tells without a stat.
enum class EntryKind : std::uint8_t {
    kDirectory,  // a real directory (a symbolic link to one is not)
    kOther,      // a file, a symbolic link, a device, ...
    kUnknown,    // the file system did not say; StatAt tells
};

struct DirEntry {
    const char* name;  // NUL-terminated; valid until the next ReadPage on the same page
    std::uint32_t length;
    EntryKind kind;
};

// One page of a directory listing. Reused from page to page so that listing allocates nothing
// per entry.
struct DirPage {
    static constexpr std::size_t kBytes = 64 * 1024;

    DirPage();
    // Mapped apart from the heap, so that the buffers of a walk's threads leave with them.
    struct FreePages {
        void operator()(char* buffer) const;
    };
    std::unique_ptr<char, FreePages> buffer;  // not cleared: the listing fills what it uses
    std::size_t capacity;
    std::vector<DirEntry> entries;
};

// What a stat found an entry to be.
enum class FileType : std::uint8_t {
    kRegular,
    kDirectory,
    kSymlink,
    kFifo,
    kSocket,
    kCharDevice,
    kBlockDevice,
    kOther,
};

struct EntryStat {
    std::uint64_t size = 0;
    bool isDirectory = false;
    FileType type = FileType::kRegular;
    std::uint32_t links = 1;  // hard links
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    // The last change of the entry's content (of a folder: of its entries), since the epoch.
    std::int64_t mtime = 0;
    std::uint32_t mtimeNsec = 0;
};

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// What the walk needs to know of an open directory.
struct DirIdentity {
    FileIdentity id;
    // The directory is the root of a mount, or the system cannot tell. Only such a folder can be
    // its own ancestor (a folder bind-mounted inside itself).
    bool mountRoot = true;
};

// The file-system operations that the scan, the folder chooser and the path helpers use, behind
// one interface so that a fake can stand in for cases a real tree cannot show. Directories are
// reached relative to an open parent, never by a full path, so depth is not limited by PATH_MAX.
// Implementations are safe to call from several threads at once on different handles.
class FileSystem {
  public:
    using Handle = int;
    static constexpr Handle kInvalid = -1;

    // A directory opened, or the errno of the failure.
    struct Opened {
        Handle handle = kInvalid;
        int error = 0;
    };

    virtual ~FileSystem() = default;

    // Opens a directory by path (absolute or relative to the current directory, of any length).
    // A symbolic link given here is followed: the user named it.
    virtual Opened OpenPath(const std::string& path) = 0;
    // Opens the directory `name` inside `dir`; a symbolic link is not followed, so a folder that
    // was swapped for a link after it was listed fails to open (ELOOP).
    virtual Opened OpenAt(Handle dir, const char* name) = 0;
    // The parent of an open directory (its "..").
    virtual Opened OpenParent(Handle dir) = 0;
    // 0, or the errno of the failure.
    virtual int Identify(Handle dir, DirIdentity* identity) = 0;
    // Reads the next page of entries, "." and ".." left out, in the order the file system returns
    // them. Returns the number of entries (> 0), 0 at the end, -1 on a read error.
    virtual int ReadPage(Handle dir, DirPage& page) = 0;
    // Size and type of an entry of `dir`, without following a symbolic link. 0, or the errno of
    // the failure: ENOENT when the entry is gone, anything else when it cannot be examined.
    virtual int StatAt(Handle dir, const char* name, EntryStat* stat) = 0;
    virtual void Close(Handle dir) = 0;

    // Size and type of a path; `follow` follows a final symbolic link. 0, or the errno of the
    // failure.
    virtual int StatPath(const std::string& path, bool follow, EntryStat* stat) = 0;
    // Whether the file system on `device` (a DirIdentity's) holds no user data: proc, sysfs, ...
    virtual bool IsPseudoFileSystem(std::uint64_t device) = 0;
    // Cluster geometry of the file system that holds `path`; false when it cannot be queried.
    virtual bool Geometry(const std::string& path, DiskGeometry* geometry) = 0;
    // The drive type (DriveType values) when `path` is a drive root (a mount point); otherwise
    // kDriveNoRootDir.
    virtual int DriveTypeOf(const std::string& path) = 0;
};

// The real file system of this machine. One instance serves every thread.
FileSystem& RealFileSystem();

}  // namespace tamrisk
