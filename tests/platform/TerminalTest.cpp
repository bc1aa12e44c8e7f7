// The desktop's terminal: which program is taken from PATH, and that it starts in the folder
// named, byte for byte and without a shell, in a session of its own.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/Terminal.h"
#include "support/Process.h"
#include "support/TempTree.h"

namespace tamrisk {
namespace {

using testing::ReadWholeFile;
using testing::TempTree;
using testing::WaitForChild;

// The tests write small shell scripts into a temporary tree and use them as terminals.
// FindDesktopTerminal gets its search path as an argument, so the real PATH plays no part.
// SpawnInFolder is checked from outside: the script logs its working folder and argument count,
// the test waits for that log, looks at the child's session, then ends and reaps it. A failed
// start shows as pid -1 with an errno value.
void Program(const TempTree& t, const std::string& relative, const std::string& script,
             mode_t mode = 0755) {
    t.File(relative, 0);
    std::ofstream(t.Path(relative)) << script;
    chmod(t.Path(relative).c_str(), mode);
}

TEST(FindDesktopTerminal, PrefersXdgTerminalExecAndTakesOnlyExecutableFiles) {
    TempTree t;
    Program(t, "a/x-terminal-emulator", "#!/bin/sh\n");
    Program(t, "b/xdg-terminal-exec", "#!/bin/sh\n");
    Program(t, "c/xdg-terminal-exec", "#!/bin/sh\n", 0644);  // not executable
    t.Folder("d/xdg-terminal-exec");                         // a folder of that name
    t.Folder("empty");
    const struct {
        std::string path;
        std::string found;  // relative to the tree; empty: none
    } cases[] = {
        {t.Path("a") + ":" + t.Path("b"), "b/xdg-terminal-exec"},  // whatever the order
        {t.Path("c") + ":" + t.Path("d") + ":" + t.Path("a"), "a/x-terminal-emulator"},
        {t.Path("empty"), ""},
        {t.Path("c") + ":" + t.Path("d"), ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        const auto found = FindDesktopTerminal(c.path);
        if (c.found.empty()) {
            EXPECT_FALSE(found) << c.path << ": " << found.value_or("");
        } else {
            EXPECT_EQ(found.value_or(""), t.Path(c.found)) << c.path;
        }
    }
}

// The program's log once it has written it (at most 10 s).
std::string WaitForLog(const std::string& log) {
    // The script writes to a ".new" file and renames it, so once the log exists it is complete.
    for (int i = 0; i < 1000 && !std::filesystem::exists(log); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ReadWholeFile(log);
}

TEST(SpawnInFolder, StartsInTheFolderByteForByteWithoutAShellInASessionOfItsOwn) {
    TempTree t;
    const std::string log = t.Path("log");
    // Its working folder and arguments, then it waits to be looked at.
    Program(t, "bin/term",
            "#!/bin/sh\n{ pwd -P; echo \"$#\"; } > '" + log + ".new' && mv '" + log + ".new' '" +
                log + "'\nsleep 5\n");
    // The second name would run touch, redirect or split into words if a shell ever parsed it.
    // "-n" would pass for an option if it were given as an argument.
    const std::string names[] = {
        "plain",
        "a b 'c' \"d\"; $(touch injected) `touch injected` & | * ~",
        "caf\xff"
        "e",  // not UTF-8
        "-n",
    };
    for (const std::string& name : names) {
        t.Folder("dirs/" + name);
        // Otherwise the wait would end at once on the log of the previous round.
        std::filesystem::remove(log);
        const SpawnResult started = SpawnInFolder({t.Path("bin/term")}, t.Path("dirs/" + name));
        // Must stop the test on failure: kill with pid -1 further down would signal every process
        // the user may signal.
        ASSERT_GT(started.pid, 0) << name << ": " << started.error;
        char real[PATH_MAX];
        // The script's pwd -P prints a path free of symbolic links, so the expected path has to be
        // resolved as well.
        ASSERT_NE(realpath(t.Path("dirs/" + name).c_str(), real), nullptr);
        // The "0" is the script's argument count: the folder arrives as the working folder, not as
        // an argument.
        EXPECT_EQ(WaitForLog(log), std::string(real) + "\n0\n") << name;
        // A session leader's session id equals its pid. The script's sleep keeps the child alive
        // for this look.
        EXPECT_EQ(getsid(started.pid), started.pid) << name << ": a session of its own";
        kill(started.pid, SIGTERM);
        EXPECT_NE(WaitForChild(started.pid, 10000), -1);
    }
    // A touch run by a shell would leave its file in the working folder, and only the second name
    // holds one.
    EXPECT_FALSE(std::filesystem::exists(t.Path("dirs/" + names[1] + "/injected")));
    EXPECT_FALSE(std::filesystem::exists(t.Path("bin/injected")));
}

TEST(SpawnInFolder, AFolderThatIsGoneOrAProgramThatIsMissingStartsNothing) {
    TempTree t;
    Program(t, "bin/term", "#!/bin/sh\ntouch ran\n");
    t.File("file", 1);
    const struct {
        std::string program, folder;
        int error;
    } cases[] = {
        {t.Path("bin/term"), t.Path("gone"), ENOENT},
        {t.Path("bin/term"), t.Path("file"), ENOTDIR},
        {t.Path("bin/missing"), t.Path("bin"), ENOENT},
    };
    // A missing folder and a missing program both give ENOENT, so the error alone does not tell
    // which was absent; a plain file as the folder gives ENOTDIR.
    for (const auto& c : cases) {
        const SpawnResult started = SpawnInFolder({c.program}, c.folder);
        EXPECT_EQ(started.pid, -1) << c.folder;
        EXPECT_EQ(started.error, c.error) << c.folder;
    }
    EXPECT_FALSE(std::filesystem::exists(t.Path("bin/ran")));
}

}  // namespace
}  // namespace tamrisk
