#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tamrisk::testing {

struct ProcessResult {
    int exitCode = -1;  // -1: did not exit normally (a signal, or the time limit)
    bool timedOut = false;
    std::string out;
    std::string err;
};

struct ProcessOptions {
    // Drop CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH from the bounding set before exec, so that a
    // program run by root meets permissions like any user.
    bool dropDacCapabilities = false;
    // Run with the kernel refusing the program any thread beyond its first, as a process limit
    // for an unprivileged user does (root only; file access stays root's).
    bool refuseThreads = false;
    std::string input;       // written to the program's standard input
    std::string stdoutPath;  // when set, standard output goes to this file instead
    // The program and everything it started are killed after this long: a program that waits on
    // something stuck (a grabbed X server, a bus) fails the test instead of hanging the run.
    int timeoutMs = 120000;
};

// Runs argv[0] (looked up on PATH) in a process group of its own and waits until it ends or
// its time runs out.
ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// Waits for a child started by the test itself: its exit status as waitpid gives it, or -1 when
// it had not ended within timeoutMs and was killed.
int WaitForChild(pid_t pid, int timeoutMs);

}  // namespace tamrisk::testing
