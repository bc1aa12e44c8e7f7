// The program itself, started with a folder on its command line, on a real X server: the folder it
// selects is the one named, byte for byte (a name that is not UTF-8) and through a symbolic link.
// The window's title names the selected folder; xdotool reads it.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QTest>
#include <cstdlib>
#include <string>

#include "support/Process.h"
#include "support/TempTree.h"

namespace tamrisk {
namespace {

using testing::ProcessOptions;
using testing::RunProcess;
using testing::TempTree;
using testing::WaitForChild;

// Starts the window on `folder` with its settings in `config`; returns its process id.
pid_t StartWindow(const std::string& program, const std::string& folder,
                  const std::string& config) {
    pid_t pid = fork();
    if (pid == 0) {
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        execl(program.c_str(), program.c_str(), folder.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Whether a window whose title matches `pattern` (a regular expression) shows within 10 s. A
// server that does not answer (held by a grab) stops xdotool by its own time limit.
bool WindowShows(const std::string& pattern) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
        ProcessOptions limited;
        limited.timeoutMs = 5000;
        if (RunProcess({"xdotool", "search", "--name", pattern}, limited).exitCode == 0) {
            return true;
        }
        QTest::qWait(100);
    }
    return false;
}

TEST(StartFolder, TheNamedFolderIsSelectedByteForByteAndThroughALink) {
    const char* program = std::getenv("TAMRISK_BIN");
    if (!program) {
        GTEST_SKIP() << "TAMRISK_BIN names no program";
    }
    ProcessOptions limited;
    limited.timeoutMs = 5000;
    if (RunProcess({"xdotool", "version"}, limited).exitCode != 0) {
        GTEST_SKIP() << "xdotool is not installed (Debian package xdotool)";
    }
    TempTree t;
    t.Folder("config");
    t.Folder(
        "caf\xff"
        "e/inner");  // not UTF-8
    t.Folder("data/real");
    t.Symlink("link", t.Path("data/real"));
    const struct {
        std::string argument;
        std::string title;  // the title's end when that folder is selected
    } cases[] = {
        {t.Path("caf\xff"
                "e"),
         "caf.*e$"},
        {t.Path("link"), "/data/real$"},
    };
    for (const auto& c : cases) {
        pid_t pid = StartWindow(program, c.argument, t.Path("config"));
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(WindowShows("^Tamrisk - .*" + c.title)) << c.argument;
        kill(pid, SIGTERM);
        WaitForChild(pid, 10000);
    }
}

}  // namespace
}  // namespace tamrisk
