#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace tamrisk {

struct FileWriteResult {
    bool ok = false;
    int error = 0;        // errno of the failure; 0 on success
    std::string message;  // "PATH: reason", for the user
};

// Writes a file so that a failure never costs the previous content: the bytes go to a temporary
// file in the same folder, every write is checked for its full length (a short write on a full
// disk sets no error by itself), and Commit syncs it and renames it over the target, keeping an
// existing target's permissions. A failed or abandoned write leaves the previous file byte for
// byte as it was and no temporary file behind. A target that exists but is not a regular file (a
// folder, a FIFO, a device) is refused and left untouched; a symbolic link is written through to
// the file it names (a dangling one is refused). Where the folder is not writable but the file
// is, the new bytes are gathered in an unnamed temporary file and the file is rewritten in place
// only once its whole new size is reserved on the disk: if the file system refuses or cannot
// reserve it, the save is refused and the old file kept. From its first overwriting write until
// the old tail is cut off, SIGINT, SIGTERM and SIGHUP are held in the calling thread and act
// after it; a program with other threads keeps them blocked there, or the kernel hands such a
// signal to one of those.
class AtomicFileWriter {
  public:
    explicit AtomicFileWriter(const std::string& path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Whether a write to `path` can be attempted at all: the folder exists, the target is a
    // regular file or missing, and either the folder takes the temporary file (made there and
    // removed again) or, where it refuses it for want of permission, the file is writable. For a
    // program that wants to refuse a hopeless output before the work that produces it.
    static FileWriteResult CheckTarget(const std::string& path);

    // From now on, SIGINT, SIGTERM and SIGHUP remove the temporary file of the writer that is
    // under way before they end the process as they would have. For a program without a signal
    // handling of its own; the handlers stay for the rest of the process.
    static void RemoveTemporaryOnSignals();

    // For tests, a slow disk: called after every write of an in-place rewrite with the bytes
    // written so far. The programs set none.
    static void SetInPlaceWriteHook(void (*hook)(std::uint64_t written));

    // False once anything failed; the failure is kept for Commit.
    bool Write(std::string_view bytes);
    // Makes the written bytes the file's content, or says why not.
    FileWriteResult Commit();

  private:
    void Fail(int error, const std::string& reason = {});
    FileWriteResult RewriteInPlace();
    bool ReserveInPlace(off_t oldSize);
    bool CopyInPlace(off_t oldSize);
    bool WriteInPlaceAt(const char* bytes, std::size_t size, std::uint64_t at);
    void Discard();

    std::string m_path;   // as given, for messages
    std::string m_name;   // the target's name in its folder
    std::string m_temp;   // the temporary file's name in the folder; empty when rewriting in place
    int m_dirFd = -1;     // the target's folder
    int m_fd = -1;        // where Write goes: the temporary file, or the unnamed spool
    int m_targetFd = -1;  // the target itself, when rewriting in place
    std::uint64_t m_written = 0;
    FileWriteResult m_failure;
    bool m_failed = false;
    bool m_committed = false;
};

// The whole content at once.
FileWriteResult WriteFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace tamrisk
