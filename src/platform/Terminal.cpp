/*
 * Finds a terminal program by searching a PATH value and starts programs detached in a given
 * folder. The two halves share no state: the path found can serve as argv[0] for the spawn, which
 * does no PATH search itself.
 */
#include "platform/Terminal.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace tamrisk {

namespace {

bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    // Folders usually carry execute permission too, so access alone would accept them; hence the
    // regular file test.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// `name` in the folders of `searchPath`, in order; an empty entry is the current folder, as the
// shell takes it.
std::optional<std::string> OnPath(std::string_view searchPath, const std::string& name) {
    std::size_t start = 0;
    // The comparison includes the end so that a trailing colon still yields its empty entry: for
    // "/usr/bin:" start becomes 9, equal to the size, and "./name" is tried last.
    while (start <= searchPath.size()) {
        std::size_t end = searchPath.find(':', start);
        if (end == std::string_view::npos) {
            end = searchPath.size();
        }
        std::string dir(searchPath.substr(start, end - start));
        const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        if (IsExecutableFile(candidate)) {
            return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> FindDesktopTerminal(std::string_view searchPath) {
    if (searchPath.empty()) {
        return std::nullopt;
    }
    for (const char* name : {"xdg-terminal-exec", "x-terminal-emulator"}) {
        if (auto found = OnPath(searchPath, name)) {
            return found;
        }
    }
    return std::nullopt;
}

SpawnResult SpawnInFolder(const std::vector<std::string>& argv, const std::string& folder) {
    SpawnResult result;
    if (argv.empty()) {
        result.error = EINVAL;
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> args;
    for (const std::string& a : argv) {
        // The pointers lead into argv's own strings, which must stay unchanged until posix_spawn
        // returns.
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn returns the error number instead of setting errno.
    const int error = posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        result.error = error;
        return result;
    }
    result.pid = pid;
    return result;
}

}  // namespace tamrisk
