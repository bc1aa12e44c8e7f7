/*
 * Sorts shell patterns once into those matched against an entry's name and those matched against
 * its path, then tests entries against both. The cheaper name patterns go first, and the path is
 * only put together when some pattern needs it.
 */
#include "scan/ExcludeRules.h"

#include <fnmatch.h>

namespace tamrisk {

ExcludeRules::ExcludeRules(std::vector<std::string> patterns) : m_patterns(std::move(patterns)) {
    // Works on copies, so that Patterns() still returns the text as given. Trailing slashes go
    // before the sorting: "build/" becomes the name pattern "build". A lone "/" is kept.
    for (std::string p : m_patterns) {
        while (p.size() > 1 && p.back() == '/') {
            p.pop_back();
        }
        if (p.empty()) {
            continue;
        }
        (p.find('/') == std::string::npos ? m_names : m_paths).push_back(std::move(p));
    }
}

bool ExcludeRules::Excludes(const char* name, std::string_view folderPath) const {
    for (const std::string& p : m_names) {
        if (fnmatch(p.c_str(), name, 0) == 0) {
            return true;
        }
    }
    if (m_paths.empty()) {
        return false;
    }
    std::string path(folderPath);
    path += '/';
    path += name;
    for (const std::string& p : m_paths) {
        if (p.front() == '/') {
            if (fnmatch(p.c_str(), path.c_str(), FNM_PATHNAME) == 0) {
                return true;
            }
            continue;
        }
        // Unanchored: the pattern may start at any name of the path.
        for (std::size_t at = 0; at != std::string::npos; at = path.find('/', at + 1)) {
            if (fnmatch(p.c_str(), path.c_str() + at + 1, FNM_PATHNAME) == 0) {
                return true;
            }
        }
    }
    return false;
}

std::vector<std::string> ParsePatternLines(std::string_view text) {
    std::vector<std::string> patterns;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // The CR goes before the test for emptiness, so a blank line ending in CR LF is left out
        // too.
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (!line.empty() && line.front() != '#') {
            patterns.emplace_back(line);
        }
    }
    return patterns;
}

}  // namespace tamrisk
