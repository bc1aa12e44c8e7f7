#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace tamrisk {

// Where the user's own trash lives, and who the user is.
struct TrashHome {
    // $XDG_DATA_HOME, else $HOME/.local/share; the home trash is its "Trash" folder.
    std::string dataHome;
    uid_t uid = 0;

    static TrashHome FromEnvironment();
};

struct TrashResult {
    bool ok = false;
    int error = 0;          // errno of the failure
    bool noTrash = false;   // the file system has no trash this user may use
    std::string trashDir;   // the trash it went to (its "files" and "info" folders are in it)
    std::string trashedAs;  // where the entry now is
};

// Moves a file or a folder (`path`, bytes as the file system has them, never followed if it is a
// symbolic link) into the trash of the freedesktop.org Trash specification, where file managers
// list it and can put it back: the home trash when the entry lies on the same mount as it, else
// the trash at the top of the entry's own mount ($topdir/.Trash/$uid when an administrator made a
// sticky $topdir/.Trash, else $topdir/.Trash-$uid). A trash directory is used only when it is a
// real directory of this user (never through a symbolic link). Nothing is ever copied or deleted:
// when no trash on the entry's mount can be had, the move is refused (noTrash) and the entry
// stays. The entry is renamed, so the move is whole or not at all; on failure the trash is left
// as it was.
TrashResult MoveToTrash(const std::string& path, const TrashHome& home);

// Percent-encodes bytes as the trash's info files want them (RFC 2396, '/' kept), so that a
// name that is not UTF-8 keeps its bytes.
std::string PercentEncodePath(std::string_view bytes);

}  // namespace tamrisk
