#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tamrisk {

struct FileWriteResult {
    bool ok = false;
    int error = 0;        // errno of the failure; 0 on success
    std::string message;  // "PATH: reason", for the user
};

// Writes a file so that a failure never leaves half a file: the bytes go to a temporary file in
// the same folder, every write is checked for its full length (a short write on a full disk sets
// no error by itself), and Commit syncs it and renames it over the target, keeping an existing
// target's permissions. A failed or abandoned write leaves the previous file byte for byte as it
// was and no temporary file behind. A target that exists but is not a regular file (a folder, a
// FIFO, a device) is refused and left untouched; a symbolic link is written through to the file
// it names. Where the folder is not writable but the file is, the file is rewritten in place,
// which cannot be atomic.
class AtomicFileWriter {
  public:
    explicit AtomicFileWriter(const std::string& path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // False once anything failed; the failure is kept for Commit.
    bool Write(std::string_view bytes);
    // Makes the written bytes the file's content, or says why not.
    FileWriteResult Commit();

  private:
    void Fail(int error, const char* reason = nullptr);

    std::string m_path;    // as given, for messages
    std::string m_target;  // the file that is replaced
    std::string m_temp;    // empty when rewriting in place
    int m_fd = -1;
    std::uint64_t m_written = 0;
    FileWriteResult m_failure;
    bool m_failed = false;
    bool m_committed = false;
};

// The whole content at once.
FileWriteResult WriteFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace tamrisk
