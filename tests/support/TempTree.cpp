/*
 * Builds a throwaway folder tree for a test and removes it with the object. Names are given
 * relative to a fresh root under TMPDIR, or /tmp when that is unset or empty. Steps that create
 * something throw std::runtime_error on failure, whereas removal runs chmod and rm as child
 * processes and reports nothing.
 */
#include "support/TempTree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "support/Process.h"

namespace tamrisk::testing {

namespace {

void Check(bool ok, const std::string& what) {
    if (!ok) {
        throw std::runtime_error(what);
    }
}

// The result is dropped: RemoveTree looks at whether the path still exists instead.
void Run(const std::vector<std::string>& argv) {
    RunProcess(argv);
}

}  // namespace

TempTree::TempTree() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tamrisk-test-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable, null-terminated buffer.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    Check(mkdtemp(buf.data()) != nullptr, "mkdtemp");
    m_root = buf.data();
}

TempTree::~TempTree() {
    RemoveTree(m_root);
}

// Creates each level in turn and accepts those that exist: "a/b" makes a (pos 0, end 1), then a/b
// (pos 2, end 3), and stops at pos 4.
void TempTree::Folder(const std::string& relative) const {
    std::string path = m_root;
    std::size_t pos = 0;
    while (pos <= relative.size()) {
        std::size_t end = relative.find('/', pos);
        if (end == std::string::npos) {
            end = relative.size();
        }
        path += '/';
        path.append(relative, pos, end - pos);
        if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
            Check(false, "mkdir " + path);
        }
        pos = end + 1;
    }
}

void TempTree::File(const std::string& relative, std::uint64_t size, bool sparse) const {
    if (std::size_t slash = relative.rfind('/'); slash != std::string::npos) {
        Folder(relative.substr(0, slash));
    }
    std::string path = Path(relative);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    Check(fd >= 0, "create " + path);
    if (sparse) {
        // Sets the length without writing data, so a huge file costs next to no disk space.
        Check(ftruncate(fd, static_cast<off_t>(size)) == 0, "ftruncate " + path);
    } else {
        std::vector<char> chunk(64 * 1024, 'x');
        std::uint64_t left = size;
        // Writes in pieces of at most 64 KiB: 150000 bytes go out as 65536, 65536 and 18928. Size
        // 0 writes nothing.
        while (left > 0) {
            std::size_t n = left < chunk.size() ? static_cast<std::size_t>(left) : chunk.size();
            Check(write(fd, chunk.data(), n) == static_cast<ssize_t>(n), "write " + path);
            left -= n;
        }
    }
    close(fd);
}

// The target is stored as given and need not exist. Unlike File, this does not create the parent
// folder.
void TempTree::Symlink(const std::string& relative, const std::string& target) const {
    Check(symlink(target.c_str(), Path(relative).c_str()) == 0, "symlink " + relative);
}

// A file that cannot be opened reads as an empty string.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

void RemoveTree(const std::string& path) {
    // chmod and rm walk relative to open folders, so trees deeper than PATH_MAX go too.
    // Never into a file system a test left mounted inside the tree.
    Run({"rm", "-rf", "--one-file-system", "--", path});
    struct stat st;
    // lstat does not follow links, so a dangling symlink left at the path still counts as present.
    if (lstat(path.c_str(), &st) == 0) {
        // A folder a test locked stops rm when not run as root.
        Run({"chmod", "-R", "u+rwx", "--", path});
        Run({"rm", "-rf", "--one-file-system", "--", path});
    }
}

}  // namespace tamrisk::testing
