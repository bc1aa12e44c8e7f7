#pragma once

#include <cstdint>
#include <string>

namespace tamrisk::testing {

// A temporary directory under $TMPDIR (or /tmp), removed with everything in it on destruction,
// even where a test made parts of it unreadable.
class TempTree {
  public:
    TempTree();
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& Root() const { return m_root; }
    std::string Path(const std::string& relative) const { return m_root + "/" + relative; }

    // Creates a folder (and its parents) below the root.
    void Folder(const std::string& relative) const;
    // Creates a file of `size` bytes, and its folders; `sparse` makes it with ftruncate, so it
    // takes no disk.
    void File(const std::string& relative, std::uint64_t size, bool sparse = false) const;
    void Symlink(const std::string& relative, const std::string& target) const;

  private:
    std::string m_root;
};

// Removes a tree without following symlinks, restoring permissions where needed.
void RemoveTree(const std::string& path);

// The whole content of a file (empty when it cannot be read).
std::string ReadWholeFile(const std::string& path);

}  // namespace tamrisk::testing
