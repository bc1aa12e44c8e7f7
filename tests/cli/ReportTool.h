#pragma once

// The report tool under test, as the tests of tests/cli run it.

#include <stdlib.h>

#include <fstream>
#include <iterator>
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

// The whole of a file, empty when it cannot be read.
inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The summary line without its timing, which differs from run to run.
inline std::string Summary(const std::string& out) {
    return std::regex_replace(out, std::regex(" elapsed_ms=[0-9.]+"), "");
}

}  // namespace tamrisk::testing
