#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamrisk {

// The desktop's terminal: xdg-terminal-exec where it is on `searchPath` (a PATH value), else
// Debian's x-terminal-emulator alternative; the full path of the first that is an executable
// file, none when neither is.
std::optional<std::string> FindDesktopTerminal(std::string_view searchPath);

struct SpawnResult {
    pid_t pid = -1;
    int error = 0;  // errno of the failure (the program could not run, or not in that folder)
};

// Starts `argv` (argv[0] a path) with `folder` as its working directory, the path's bytes handed
// to chdir as they are, no shell in between. It runs in a session of its own, with the default
// signal dispositions and nothing blocked, so that a signal meant for this program's terminal
// (Ctrl+C) or process group does not reach it. The caller reaps it.
SpawnResult SpawnInFolder(const std::vector<std::string>& argv, const std::string& folder);

}  // namespace tamrisk
