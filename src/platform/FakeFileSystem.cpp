/*
 * Simulates a directory tree in memory, with failures switched on by flags on its nodes. Nodes are
 * named by their index in m_nodes; an open handle maps to a node and a listing cursor in m_open.
 * Resolve turns a path into a node and Child a name, and OpenNode then hands out the handle that
 * Identify, ReadPage and StatAt look up again. m_mutex guards the handle table but not the tree,
 * the hooks or the settings, so changes to those must not overlap use from another thread.
 */
#include "platform/FakeFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tamrisk {

FakeFileSystem::FakeFileSystem(std::string rootPath) : m_rootPath(std::move(rootPath)) {
    // The root is node 0 and has the whole root path as its name. Its parent of -1 is what
    // OpenParent tests to stop here.
    m_nodes.push_back(Node{m_rootPath, true, 0, 0, -1, {}, {}});
    // 8 sectors of 512 bytes make a cluster of 4,096 bytes, so the default disk holds
    // 4,096,000,000 bytes, a quarter of them free.
    DiskGeometry g;
    g.sectorsPerCluster = 8;
    g.bytesPerSector = 512;
    g.totalClusters = 1000000;
    g.freeClusters = 250000;
    m_geometry = g;
}

FakeFileSystem::NodeId FakeFileSystem::Add(NodeId parent, const std::string& name, bool isFolder,
                                           std::uint64_t size, unsigned flags) {
    auto id = static_cast<NodeId>(m_nodes.size());
    m_nodes.push_back(Node{name, isFolder, size, flags, parent, {}, {}});
    Node& p = m_nodes[static_cast<std::size_t>(parent)];
    p.children.push_back(id);
    // The key is a view of the name inside the node, not of the argument, which may be gone after
    // the call. A deque leaves its elements in place on push_back, so the view stays valid. With a
    // duplicate name emplace keeps the first: both children are listed, but a lookup finds the
    // older one.
    p.byName.emplace(m_nodes.back().name, id);
    return id;
}

FakeFileSystem::NodeId FakeFileSystem::AddFolder(NodeId parent, const std::string& name,
                                                 unsigned flags) {
    return Add(parent, name, true, 0, flags);
}

FakeFileSystem::NodeId FakeFileSystem::AddFile(NodeId parent, const std::string& name,
                                               std::uint64_t size, unsigned flags) {
    return Add(parent, name, false, size, flags);
}

void FakeFileSystem::Move(NodeId node, NodeId newParent, const std::string& newName) {
    Node& n = m_nodes[static_cast<std::size_t>(node)];
    Node& from = m_nodes[static_cast<std::size_t>(n.parent)];
    // The old key must go while n.name still holds the old text, because the key is a view into
    // that string. The root cannot be moved: its parent of -1 is no index.
    from.byName.erase(n.name);
    from.children.erase(std::find(from.children.begin(), from.children.end(), node));
    n.name = newName;
    n.parent = newParent;
    Node& to = m_nodes[static_cast<std::size_t>(newParent)];
    to.children.push_back(node);
    to.byName.emplace(n.name, node);
}

int FakeFileSystem::PeakOpenHandles() const {
    std::lock_guard lock(m_mutex);
    return m_peakOpen;
}

int FakeFileSystem::OpenHandles() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_open.size());
}

FakeFileSystem::NodeId FakeFileSystem::Child(NodeId folder, const char* name) const {
    const auto& byName = m_nodes[static_cast<std::size_t>(folder)].byName;
    auto it = byName.find(name);
    return it == byName.end() ? -1 : it->second;
}

// Walks down from the root and gives -1 once a component is missing or vanishes. For "/fake/a//b"
// it finds a, skips the empty part between the slashes and ends at b. "/fakes" has the right
// prefix but fails, as an 's' stands where a slash must.
FakeFileSystem::NodeId FakeFileSystem::Resolve(const std::string& path) const {
    if (!path.starts_with(m_rootPath)) {
        return -1;
    }
    NodeId node = 0;
    std::size_t pos = m_rootPath.size();
    while (node >= 0 && pos < path.size()) {
        if (path[pos] != '/') {
            return -1;
        }
        ++pos;
        std::size_t end = path.find('/', pos);
        std::string component = path.substr(pos, end == std::string::npos ? end : end - pos);
        if (!component.empty()) {
            node = Child(node, component.c_str());
            if (node >= 0 && (m_nodes[static_cast<std::size_t>(node)].flags & kVanishes)) {
                node = -1;
            }
        }
        pos = end == std::string::npos ? path.size() : end;
    }
    return node;
}

FileSystem::Opened FakeFileSystem::OpenNode(NodeId node) {
    if (node < 0) {
        return {kInvalid, ENOENT};
    }
    const Node& n = m_nodes[static_cast<std::size_t>(node)];
    if (!n.isFolder || (n.flags & (kUnlistable | kVanishes))) {
        // kVanishes is tested first, so a vanished file gives ENOENT, not ENOTDIR.
        return {kInvalid, (n.flags & kVanishes) ? ENOENT : !n.isFolder ? ENOTDIR : EACCES};
    }
    // The hook runs before the lock is taken: std::mutex is not recursive, so a hook that calls
    // OpenHandles would otherwise deadlock. The handle being opened is not counted yet.
    if (m_onOpen) {
        m_onOpen(node);
    }
    std::lock_guard lock(m_mutex);
    Handle h = m_nextHandle++;
    m_open.emplace(h, Open{node});
    m_peakOpen = std::max(m_peakOpen, static_cast<int>(m_open.size()));
    return {h, 0};
}

FakeFileSystem::NodeId FakeFileSystem::NodeOf(Handle dir) const {
    std::lock_guard lock(m_mutex);
    auto it = m_open.find(dir);
    return it == m_open.end() ? -1 : it->second.node;
}

FileSystem::Opened FakeFileSystem::OpenPath(const std::string& path) {
    return OpenNode(Resolve(path));
}

FileSystem::Opened FakeFileSystem::OpenAt(Handle dir, const char* name) {
    const NodeId folder = NodeOf(dir);
    if (folder < 0) {
        return {kInvalid, EBADF};
    }
    return OpenNode(Child(folder, name));
}

FileSystem::Opened FakeFileSystem::OpenParent(Handle dir) {
    const NodeId folder = NodeOf(dir);
    if (folder < 0) {
        return {kInvalid, EBADF};
    }
    NodeId parent = m_nodes[static_cast<std::size_t>(folder)].parent;
    // The parent of the root is the root itself, opened under a new handle.
    return OpenNode(parent < 0 ? folder : parent);
}

int FakeFileSystem::Identify(Handle dir, DirIdentity* identity) {
    std::lock_guard lock(m_mutex);
    auto it = m_open.find(dir);
    if (it == m_open.end()) {
        return EBADF;
    }
    NodeId node = it->second.node;
    const Node& n = m_nodes[static_cast<std::size_t>(node)];
    identity->mountRoot =
        (n.flags & (kOtherDevice | kMountOfParent | kPseudo)) != 0 || node == Root();
    // If node 1 has a child 2 with kMountOfParent, both report inode 2, which lets a test build a
    // folder that is its own ancestor.
    if (n.flags & kMountOfParent) {
        node = n.parent;  // the same folder as its parent, reached again
    }
    // Device 3 is the one that IsPseudoFileSystem recognises. The flags are those of the opened
    // folder itself, not of its ancestors.
    identity->id.device = (n.flags & kPseudo) ? 3 : (n.flags & kOtherDevice) ? 2 : 1;
    identity->id.inode = static_cast<std::uint64_t>(node) + 1;
    return 0;
}

int FakeFileSystem::ReadPage(Handle dir, DirPage& page) {
    page.entries.clear();
    NodeId node;
    int result;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_open.find(dir);
        if (it == m_open.end()) {
            return -1;
        }
        Open& open = it->second;
        node = open.node;
        const Node& folder = m_nodes[static_cast<std::size_t>(open.node)];
        // The cursor is above 0 only after a page with entries, so an empty folder with kReadError
        // ends normally with 0.
        if ((folder.flags & kReadError) && open.cursor > 0) {
            result = -1;
        } else {
            // The cursor belongs to the handle, so two handles on one folder list it
            // independently. With 2,500 children and pages of 1,000 the results are 1000, 1000,
            // 500 and 0.
            while (open.cursor < folder.children.size() && page.entries.size() < m_pageSize) {
                const Node& child =
                    m_nodes[static_cast<std::size_t>(folder.children[open.cursor++])];
                EntryKind kind = (child.flags & kUnknownKind) ? EntryKind::kUnknown
                                 : child.isFolder             ? EntryKind::kDirectory
                                                              : EntryKind::kOther;
                page.entries.push_back(
                    {child.name.c_str(), static_cast<std::uint32_t>(child.name.size()), kind});
            }
            result = static_cast<int>(page.entries.size());
        }
    }
    // Called with the lock released, so the hook may use the file system, even close this handle;
    // node was copied for that reason.
    if (m_onReadPage) {
        m_onReadPage(node, result);
    }
    return result;
}

int FakeFileSystem::StatAt(Handle dir, const char* name, EntryStat* stat) {
    if (m_onStat) {
        m_onStat();
    }
    // NodeOf takes and releases m_mutex itself, so it must not be called with the lock held.
    const NodeId folder = NodeOf(dir);
    if (folder < 0) {
        return EBADF;
    }
    NodeId node = Child(folder, name);
    if (node < 0 || (m_nodes[static_cast<std::size_t>(node)].flags & kVanishes)) {
        return ENOENT;
    }
    const Node& n = m_nodes[static_cast<std::size_t>(node)];
    if (n.flags & (kStatDenied | kStatIoError)) {
        return (n.flags & kStatDenied) ? EACCES : EIO;
    }
    stat->size = n.size;
    stat->isDirectory = n.isFolder;
    stat->type = n.isFolder ? FileType::kDirectory : FileType::kRegular;
    stat->device = 1;
    stat->inode = static_cast<std::uint64_t>(node) + 1;
    return 0;
}

void FakeFileSystem::Close(Handle dir) {
    std::lock_guard lock(m_mutex);
    m_open.erase(dir);
}

// The follow argument has no effect because the tree holds only folders and files, no links.
int FakeFileSystem::StatPath(const std::string& path, bool, EntryStat* stat) {
    NodeId node = Resolve(path);
    if (node < 0) {
        return ENOENT;
    }
    const Node& n = m_nodes[static_cast<std::size_t>(node)];
    stat->size = n.size;
    stat->isDirectory = n.isFolder;
    stat->type = n.isFolder ? FileType::kDirectory : FileType::kRegular;
    return 0;
}

bool FakeFileSystem::Geometry(const std::string&, DiskGeometry* geometry) {
    if (!m_geometry) {
        return false;
    }
    *geometry = *m_geometry;
    return true;
}

int FakeFileSystem::DriveTypeOf(const std::string& path) {
    return path == m_rootPath ? m_driveType : kDriveNoRootDir;
}

}  // namespace tamrisk
