#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/FileSystem.h"

namespace tamrisk {

// An in-memory file system for the cases a real tree cannot show: a folder that cannot be listed
// even by root, one that vanishes between its listing and its opening, entries of 4 GiB and more
// without the disk, another device, a read error halfway through a listing, no geometry.
class FakeFileSystem final : public FileSystem {
  public:
    using NodeId = int;

    enum Flag : unsigned {
        kUnlistable = 1,       // a folder that cannot be opened (access denied)
        kVanishes = 2,         // listed by its parent, but gone when opened or examined
        kOtherDevice = 4,      // a folder on another file system
        kUnknownKind = 8,      // the listing gives no type; only a stat tells
        kReadError = 16,       // the listing fails after its first page
        kStatDenied = 32,      // an entry that cannot be examined (EACCES)
        kStatIoError = 64,     // an entry whose examination fails with EIO
        kMountOfParent = 128,  // a folder that is its parent mounted again (a bind mount)
        kPseudo = 256,         // a folder on a pseudo file system (proc, sysfs, ...)
    };

    explicit FakeFileSystem(std::string rootPath = "/fake");

    NodeId Root() const { return 0; }
    NodeId AddFolder(NodeId parent, const std::string& name, unsigned flags = 0);
    NodeId AddFile(NodeId parent, const std::string& name, std::uint64_t size, unsigned flags = 0);
    // Moves an entry into `newParent` as `newName`, as rename(2) does: it keeps its identity, and
    // a new entry may take its old name. Not while another thread uses the file system.
    void Move(NodeId node, NodeId newParent, const std::string& newName);

    void SetGeometry(std::optional<DiskGeometry> geometry) { m_geometry = geometry; }
    void SetDriveType(int type) { m_driveType = type; }
    void SetPageSize(std::size_t entries) { m_pageSize = entries; }
    // Called with the folder's node whenever a folder is opened, so a test can act mid-walk.
    void SetOnOpen(std::function<void(NodeId)> onOpen) { m_onOpen = std::move(onOpen); }
    // Called after each page of a listing with the folder and the page's result (0: the end).
    void SetOnReadPage(std::function<void(NodeId, int)> onReadPage) {
        m_onReadPage = std::move(onReadPage);
    }
    // Called before each entry is examined.
    void SetOnStat(std::function<void()> onStat) { m_onStat = std::move(onStat); }
    int OpenHandles() const;
    // The most handles that were open at one time.
    int PeakOpenHandles() const;

    Opened OpenPath(const std::string& path) override;
    Opened OpenAt(Handle dir, const char* name) override;
    Opened OpenParent(Handle dir) override;
    int Identify(Handle dir, DirIdentity* identity) override;
    int ReadPage(Handle dir, DirPage& page) override;
    int StatAt(Handle dir, const char* name, EntryStat* stat) override;
    void Close(Handle dir) override;
    int StatPath(const std::string& path, bool follow, EntryStat* stat) override;
    bool Geometry(const std::string& path, DiskGeometry* geometry) override;
    int DriveTypeOf(const std::string& path) override;
    bool IsPseudoFileSystem(std::uint64_t device) override { return device == 3; }

  private:
    struct Node {
        std::string name;
        bool isFolder = false;
        std::uint64_t size = 0;
        unsigned flags = 0;
        NodeId parent = -1;
        std::vector<NodeId> children;
        std::unordered_map<std::string_view, NodeId> byName;
    };
    struct Open {
        NodeId node;
        std::size_t cursor = 0;
        bool failedOnce = false;
    };

    NodeId Add(NodeId parent, const std::string& name, bool isFolder, std::uint64_t size,
               unsigned flags);
    NodeId Resolve(const std::string& path) const;
    NodeId Child(NodeId folder, const char* name) const;
    Opened OpenNode(NodeId node);
    // The node an open handle stands for, or -1.
    NodeId NodeOf(Handle dir) const;

    std::string m_rootPath;
    std::deque<Node> m_nodes;
    std::optional<DiskGeometry> m_geometry;
    int m_driveType = kDriveFixed;
    std::size_t m_pageSize = 1000;
    std::function<void(NodeId)> m_onOpen;
    std::function<void(NodeId, int)> m_onReadPage;
    std::function<void()> m_onStat;

    mutable std::mutex m_mutex;
    std::unordered_map<Handle, Open> m_open;
    Handle m_nextHandle = 100;
    int m_peakOpen = 0;
};

}  // namespace tamrisk
