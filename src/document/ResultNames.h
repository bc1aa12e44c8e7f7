#pragma once

// What a name read from a result file may be: the bytes of one directory entry, as a listing
// gives them, or for the root the scanned path.

#include <string_view>

namespace tamrisk {

// Why `name` cannot be an entry's name (nullptr when it can): empty, "." or "..", or holding a
// '/' or a NUL.
inline const char* EntryNameFault(std::string_view name) {
    if (name.empty()) {
        return "an empty name";
    }
    if (name == "." || name == "..") {
        return "a name that stands for a folder itself or its parent";
    }
    if (name.find('/') != std::string_view::npos) {
        return "a name with a '/' in it";
    }
    if (name.find('\0') != std::string_view::npos) {
        return "a name with a NUL in it";
    }
    return nullptr;
}

// The same for the root, a path: not empty, no NUL.
inline const char* RootNameFault(std::string_view name) {
    if (name.empty()) {
        return "an empty root path";
    }
    if (name.find('\0') != std::string_view::npos) {
        return "a root path with a NUL in it";
    }
    return nullptr;
}

}  // namespace tamrisk
