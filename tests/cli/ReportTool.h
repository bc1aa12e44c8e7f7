#pragma once

// The report tool under test, as the tests of tests/cli run it.

#include <stdlib.h>

#include <regex>
#include <string>

namespace tamrisk::testing {

// The tool, as an absolute path (a test may change the current folder).
inline std::string Tool() {
    static const std::string tool = [] {
        const char* path = std::getenv("TAMRISK_REPORT");
        char* real = path ? realpath(path, nullptr) : nullptr;
        std::string result = real ? real : "tamrisk-report";
        std::free(real);
        return result;
    }();
    return tool;
}

// The summary line without its timing, which differs from run to run.
inline std::string Summary(const std::string& out) {
    return std::regex_replace(out, std::regex(" elapsed_ms=[0-9.]+"), "");
}

}  // namespace tamrisk::testing
