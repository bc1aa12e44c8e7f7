#pragma once

#include <string>
#include <string_view>

namespace tamrisk {

struct FileWriteResult {
    bool ok = false;
    int error = 0;        // errno of the failure; 0 on success
    std::string message;  // "PATH: reason", for the user
};

// Writes `bytes` as the whole content of the file at `path`, so that a failure never leaves half a
// file: the bytes go to a temporary file in the same folder, every write is checked for its full
// length (a short write on a full disk sets no error by itself), the file is synced and then
// renamed over the target, keeping an existing target's permissions. A failed write leaves the
// previous file byte for byte as it was. A target that exists but is not a regular file (a
// folder, a FIFO, a device) is refused and left untouched; a symbolic link is written through to
// the file it names. Where the folder is not writable but the file is, the file is rewritten in
// place, which cannot be atomic.
FileWriteResult WriteFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace tamrisk
