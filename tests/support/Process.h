#pragma once

#include <string>
#include <vector>

namespace tamrisk::testing {

struct ProcessResult {
    int exitCode = -1;  // -1: did not exit normally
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
};

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

}  // namespace tamrisk::testing
